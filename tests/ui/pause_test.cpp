// Pause, the automatic pauses, and a game kept when the program ends and taken up again with F3.
#include "core/history.h"
#include "core/notation.h"
#include "core/unfinished.h"
#include "results/resultsfile.h"
#include "solver/solver.h"
#include "ui/kit/accessibility.h"
#include "play/history.h"
#include "ui_fixture.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QFile>

namespace zertanki {
namespace {

using namespace testing;

// Drives the main window through its actions, board clicks and keys, and checks what a pause and a
// kept game do to the board, the clock, the move count and the spoken messages. A game cut short
// by closing or by certain commands goes into one file in workDir, from which F3 reads it back;
// the tests write, inspect or block that file to steer the outcome. Closing form1 and building a
// new one stands in for a restart of the program. Answers to modal dialogs must be queued in
// script before the action that opens them.
class PauseTest : public WindowsTest {
protected:
    bool paused() const { return form1->game().session().paused(); }
    // Lies in workDir, while keepUnfinished() below is given the bare file name: the two mean the
    // same file as long as workDir is the current directory.
    QString unfinishedPath() const { return workDir.filePath(QString::fromLatin1(UnfinishedFileName)); }
    // A pixel of the board's canvas in the middle of cell 0: a tile, or the plain field of a pause.
    QColor firstTileColour() const { return form1->PaintBox1->grab().toImage().pixelColor(CellWidth / 4, CellHeight / 4); }
    // Makes one legal move wherever the gap is: in the first column it clicks the tile to the
    // right of the gap, otherwise the one to the left. With 4 columns, a gap at cell 4 and a gap
    // at cell 6 both give a click on 5. On a board at least 3 wide the gap cannot land in the last
    // column this way, so a press cannot finish the game.
    void press() { clickCell(emptyCell() % Cols == 0 ? emptyCell() + 1 : emptyCell() - 1); }

};

TEST_F(PauseTest, APauseHidesTheBoardStopsTheClockAndIgnoresMovesUntilResumed)
{
    EXPECT_FALSE(form1->pauseAction->isEnabled()) << "no game runs";
    form1->N5->trigger();
    press();
    ASSERT_TRUE(form1->pauseAction->isEnabled());
    const Position board = currentPosition();
    // Sampled before the pause: the colour must differ while the board is hidden and be the same
    // again after resuming.
    const QColor tile = firstTileColour();

    form1->pauseAction->trigger();
    EXPECT_TRUE(paused());
    EXPECT_TRUE(form1->pauseAction->isChecked());
    EXPECT_FALSE(form1->Timer1->isActive());
    // Read once the pause has begun, because the running clock could still change the text before
    // that.
    const QString time = statusText(0);
    EXPECT_NE(firstTileColour(), tile) << "the board is hidden";
    EXPECT_EQ(lastAnnouncement(form1->centralWidget()), QStringLiteral("Пауза"));
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(form1->PaintBox1);
    // The accessible table has to hide what the canvas hides, or a screen reader could still read
    // out the position.
    EXPECT_TRUE(table->text(QAccessible::Description).endsWith(QStringLiteral("пауза: поле скрыто")));
    EXPECT_EQ(table->child(0)->text(QAccessible::Name), QStringLiteral("скрыто"));

    // A gap has at least two neighbours in any position, so at least two of the four arrows would
    // move a tile if the pause let them through.
    for (const Qt::Key key : {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down, Qt::Key_Space})
        QTest::keyClick(form1->PaintBox1, key);
    // A screen reader is told why the arrows moved nothing.
    EXPECT_EQ(lastAnnouncement(form1->centralWidget()), QStringLiteral("Пауза: ход не сделан"));
    // qWait runs the event loop, which gives a clock that still ticked a chance to change the time
    // text.
    QTest::qWait(120);
    EXPECT_EQ(currentPosition(), board);
    EXPECT_EQ(statusText(0), time) << "the time text stays as it was";
    // The one move is the press made before the pause.
    EXPECT_EQ(MoveCount, 1u);

    // A press on the board goes on, and is no move.
    press();
    EXPECT_FALSE(paused());
    EXPECT_TRUE(form1->Timer1->isActive());
    EXPECT_EQ(currentPosition(), board);
    EXPECT_EQ(firstTileColour(), tile);
    EXPECT_EQ(lastAnnouncement(form1->centralWidget()), QStringLiteral("Игра продолжается"));
    EXPECT_EQ(form1->pauseAction->shortcuts(), (QList<QKeySequence>{QKeySequence(Qt::Key_P), QKeySequence(Qt::Key_Pause)}));
}

// About 100 ms are played and 600 ms paused. Counting the pause would give at least 700 ms, so the
// bound of 500 catches it and still leaves some 400 ms for a slow machine.
TEST_F(PauseTest, ThePausedTimeIsNeverCounted)
{
    form1->N5->trigger();
    QTest::qWait(100);
    form1->pauseAction->trigger();
    QTest::qWait(600);
    form1->pauseAction->trigger();
    EXPECT_LT(form1->game().session().elapsed(SteadyClock().now()), std::chrono::milliseconds(500));
    EXPECT_LT(form1->game().elapsed(), std::chrono::milliseconds(500)) << "nor in the time text";
}

TEST_F(PauseTest, ReadingOurWindowsOrMinimizingPausesAGameUntilThePlayerGoesOn)
{
    // Best results and about are modal: their trigger returns after the queued cancel has closed
    // them, so the check that follows also shows that closing the dialog does not resume the game.
    // Help and statistics need no answer in the script.
    const std::vector<std::pair<const char*, std::function<void()>>> ways{
        {"help", [this] { form1->helpAction->trigger(); }},
        {"statistics", [this] { form1->statisticsAction->trigger(); }},
        {"best results", [this] {
             script.thenCancel();
             form1->bestResultsAction->trigger();
         }},
        {"about", [this] {
             script.thenCancel();
             form1->aboutAction->trigger();
         }},
        {"minimized", [this] { form1->setWindowState(Qt::WindowMinimized); }},
    };
    for (const auto& [what, open] : ways) {
        SCOPED_TRACE(what);
        // Undoes a minimized window, so that a pass does not depend on which one ran before it.
        form1->setWindowState(Qt::WindowNoState);
        form1->N5->trigger();
        open();
        EXPECT_TRUE(paused());
        form1->pauseAction->trigger();
        EXPECT_FALSE(paused());
    }
    // The last pass leaves a resumed game running; choosing another layout drops it, and help then
    // finds nothing to pause.
    form1->N5x51->trigger();
    form1->helpAction->trigger();
    EXPECT_FALSE(paused()) << "no game, no pause";
}

TEST_F(PauseTest, ClosingDuringAGameKeepsItAndF3BringsItBackRankedAsBefore)
{
    // A 3x3 board differs from the 4x4 one a new window opens with, so the comparison after F3
    // also covers the layout.
    chooseOther([](TForm2& layout) {
        layout.SpinEdit1->SetValue(3);
        layout.SpinEdit2->SetValue(3);
    });
    form1->N5->trigger();
    press();
    press();
    const Position board = currentPosition();
    // Kept for the next window: the start has to be restored along with the board, since the
    // history entry records it at the end.
    const auto start = form1->game().session().start();
    form1->close();
    // Checked while the old window object still exists, so it is close() that has to write the
    // file, not the destructor.
    ASSERT_TRUE(QFile::exists(unfinishedPath()));

    // The next start: the solved 4x4 board, idle, and F3 on.
    form1 = std::make_unique<TForm1>(results, 768);
    expectIdle();
    EXPECT_TRUE(form1->resumeAction->isEnabled());
    EXPECT_EQ(form1->resumeAction->shortcut(), QKeySequence(Qt::Key_F3));
    form1->resumeAction->trigger();
    EXPECT_EQ(currentPosition(), board);
    EXPECT_EQ(form1->game().session().start(), start);
    EXPECT_EQ(MoveCount, 2u);
    EXPECT_EQ(statusText(1), QStringLiteral("Количество ходов:2"));
    EXPECT_TRUE(form1->Timer1->isActive());
    EXPECT_TRUE(form1->game().session().mayRank());
    EXPECT_FALSE(QFile::exists(unfinishedPath())) << "the game is back: the slot is free";
    EXPECT_FALSE(form1->resumeAction->isEnabled());

    // Both dialogs open during the last move, inside playToTheEnd(), so both answers are queued
    // first and in the order the dialogs appear.
    script.thenOk(); // "Игра ЗАКОНЧЕНА"
    script.then([](QDialog& dialog) {
        EXPECT_EQ(dialog.objectName(), QStringLiteral("Form3")) << "it ranks as it would have";
        return static_cast<int>(QDialog::Rejected);
    });
    playToTheEnd();
    // The writer has to finish its pending work before the file is read, or the game could be
    // absent from it.
    form1->history().writer().flush();
    const HistoryRead history = readHistory(HistoryFileName);
    ASSERT_EQ(history.games.size(), 1u);
    EXPECT_EQ(history.games[0].start, positionText(*start));
    EXPECT_EQ(history.games[0].moves, static_cast<int>(MoveCount)) << "all its moves, before and after";
}

TEST_F(PauseTest, EndingWithoutAGameOrStartingANewOneLeavesTheKeptGameAlone)
{
    // The content is no valid game, so rewriting or deleting the file, even with a proper game,
    // would show in the final comparison.
    QFile file(unfinishedPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("kept\n");
    file.close();
    form1->N5->trigger();
    // Replaces a running game by a new one, which, unlike the commands tested further below, does
    // not keep the old one.
    form1->N5->trigger();
    form1->N5x51->trigger();
    form1->close();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "kept\n");
}

TEST_F(PauseTest, ADamagedKeptGameIsReportedAndLeftWhereItIs)
{
    struct Case {
        QByteArray bytes;
        QString message;
    };
    // The second case is well formed up to its moves: in 1 2 3/4 5 6/7 0 8 the gap is in the
    // bottom row, and U needs a tile below the gap to move up, so the first move already fails.
    for (const Case& c : {
             Case{"version\t9\n", QStringLiteral("Прерванную игру продолжить нельзя: версия «9», а игра читает версию 1.")},
             Case{"version\t1\nboard\t3x3\ntiles\tnumbers\ntime_ms\t5\nranked\tyes\nstart\t1 2 3/4 5 6/7 0 8\nsolution\tU\n",
                  QStringLiteral("Прерванную игру продолжить нельзя: ходы не ведут от начальной позиции: один из них "
                                 "упирается в край поля.")},
         }) {
        QFile file(unfinishedPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.bytes);
        file.close();
        script.thenOk();
        // The file was written after the window was built, so the action is enabled by hand;
        // triggering a disabled QAction does nothing.
        form1->resumeAction->setEnabled(true);
        form1->resumeAction->trigger();
        EXPECT_EQ(script.log.back().text.toStdString(), c.message.toStdString());
        expectIdle();
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), c.bytes) << "left where it is";
        file.close();
    }
    QFile::remove(unfinishedPath());
    // A directory takes the name of the file, which must be removed first because mkdir fails on
    // an existing name.
    ASSERT_TRUE(QDir(workDir.path()).mkdir(QString::fromLatin1(UnfinishedFileName)));
    script.thenOk();
    form1->resumeAction->setEnabled(true);
    form1->resumeAction->trigger();
    EXPECT_EQ(script.log.back().text, QStringLiteral("Прерванную игру продолжить нельзя: unfinished.tsv — не обычный файл."));
}

TEST_F(PauseTest, ACommandReplacingARunningGameKeepsItForF3)
{
    struct Case {
        const char* name;
        std::function<void(TForm1&)> replace;
    };
    // Each command starts a different game over the running one: the kept game, a pasted position,
    // and the same start again.
    const Case cases[] = {
        {"F3", [](TForm1& form) { form.resumeAction->trigger(); }},
        {"Ctrl+V",
         [](TForm1& form) {
             QGuiApplication::clipboard()->setText(QStringLiteral("1 2 3/4 5 6/0 7 8"));
             form.pastePositionAction->trigger();
         }},
        {"Ctrl+Shift+N", [](TForm1& form) { form.playAgainAction->trigger(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(unfinishedPath());
        // Another game kept before, for F3 to bring back.
        UnfinishedGame other;
        other.start = *parsePosition("1 2 3/4 5 6/0 7 8");
        // One move to the left turns the start into 1 2 3/4 5 6/7 0 8, the board expected when
        // this game comes back.
        other.solution = {Slide::Left};
        other.time = std::chrono::milliseconds(4000);
        keepUnfinished(UnfinishedFileName, other);
        form1->resumeAction->setEnabled(true);

        chooseOther([](TForm2& layout) {
            layout.SpinEdit1->SetValue(3);
            layout.SpinEdit2->SetValue(3);
        });
        form1->N5->trigger();
        press();
        const Position board = currentPosition();
        const auto start = form1->game().session().start();
        c.replace(*form1);
        ASSERT_TRUE(form1->game().session().running());

        // The replaced game is the most recently kept: F3 brings it back, as it was.
        form1->resumeAction->trigger();
        EXPECT_EQ(currentPosition(), board);
        EXPECT_EQ(form1->game().session().start(), start);
        EXPECT_EQ(MoveCount, 1u);
        // Compared as a string_view, since == on two const char* would compare addresses. By now
        // the first game runs and the other one is in the file: the next F3 exchanges them, and
        // the one after that exchanges them back.
        if (std::string_view(c.name) == "F3") {
            // F3 twice swaps the two games.
            form1->resumeAction->trigger();
            EXPECT_EQ(currentPosition(), played(other.start, other.solution));
            form1->resumeAction->trigger();
            EXPECT_EQ(currentPosition(), board);
        }
        form1->N5->trigger();
    }
}

TEST_F(PauseTest, AGameClosedWhilePausedComesBackPausedAndTheNextStartSaysItIsKept)
{
    chooseOther([](TForm2& layout) {
        layout.SpinEdit1->SetValue(3);
        layout.SpinEdit2->SetValue(3);
    });
    form1->N5->trigger();
    press();
    form1->pauseAction->trigger();
    form1->close();

    // The new window is built before the assignment destroys the old one, so the file must be
    // complete by the time close() returns.
    form1 = std::make_unique<TForm1>(results, 768);
    // Called directly, so the announcement does not depend on the window system activating the
    // window.
    form1->FormActivate();
    EXPECT_EQ(lastAnnouncement(form1->centralWidget()), QStringLiteral("Есть прерванная игра: F3"));
    form1->resumeAction->trigger();
    // The pause is kept with the game: resuming from the file restores the board but leaves the
    // clock stopped until the pause action is triggered.
    EXPECT_TRUE(paused());
    EXPECT_FALSE(form1->Timer1->isActive());
    EXPECT_EQ(MoveCount, 1u);
    form1->pauseAction->trigger();
    EXPECT_FALSE(paused());
    EXPECT_TRUE(form1->Timer1->isActive());
}

} // namespace
} // namespace zertanki
