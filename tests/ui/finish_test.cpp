// The game finish and the victory dialog: the message, the qualification, the entry, the save.
#include "results/resultsfile.h"
#include "results/scoring.h"
#include "results/results_fixture.h"
#include "support/fault_shim.h"
#include "ui/kit/accessibility.h"
#include "core/history.h"
#include "play/history.h"
#include "ui_fixture.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <string_view>

namespace zertanki {
namespace {

using namespace testing;

// Plays games that stand one move from solved and checks what the last move sets off: the end
// message, the ranking, the victory dialog, and the bytes of the results file. The boxes open
// inside the final click, so a test queues its answers first, through script or thenVictory, and
// only then calls solveWithTheLastMove. The results file, the table behind form3 and the script's
// log carry over from one game to the next within a test, so loops clear what would disturb the
// next round.
class FinishTest : public WindowsTest {
protected:
    // A game one move from solved: the tile 15 sits right of the empty cell.
    void playToTheLastMove()
    {
        newGameOneMoveFromTheEnd();
    }

    // Returns after every box of the finish has been answered. A failed assertion in here leaves
    // only this helper; the calling test goes on.
    void solveWithTheLastMove()
    {
        clickCell(15);
        ASSERT_TRUE(IsSolved());
    }

    // Runs the victory dialog as a player: shown, then whatever the player does in it.
    void thenVictory(std::function<void(TForm3&)> play)
    {
        script.thenOk(); // "Игра ЗАКОНЧЕНА"
        // play is copied because it runs later, during the last move; whatever it captured by
        // reference must still exist then.
        script.then([play](QDialog& dialog) {
            auto& victory = static_cast<TForm3&>(dialog);
            victory.show();
            play(victory);
            // A dialog still visible after play was not left by the player's actions and counts as
            // rejected; otherwise its own result is passed on. It is hidden either way, so a test
            // that wants to know whether it stayed open must look from within play.
            const int result = victory.isVisible() ? QDialog::Rejected : victory.result();
            victory.hide();
            return result;
        });
    }

    // Typed as an input method would: QTest can only type ASCII keys.
    static void typeName(TForm3& victory, const QString& name) { victory.Edit1->insert(name); }

    // Types a name and presses "Добавить".
    static void add(TForm3& victory, const QString& name)
    {
        typeName(victory, name);
        victory.Button1->click();
    }

    // A missing file and an empty one both read as an empty array, so comparing with "" shows that
    // nothing was saved, not that a file exists.
    QByteArray resultsFile() const
    {
        QFile file(workDir.filePath(ResultsFileName));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Replaces the whole file, since WriteOnly truncates it, and writes the bytes untranslated:
    // callers supply each "\r\n" themselves.
    void writeResultsFile(const QByteArray& bytes)
    {
        QFile file(workDir.filePath(ResultsFileName));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // Fills the table: nine entries P1 to P9 and Last, four lines each, with the name first and
    // the moves and time at the end. The tests count on a one-move game ranking above them all,
    // which pushes Last out as the eleventh.
    static QByteArray tenEntriesScoringUpTo20()
    {
        QByteArray text;
        for (int i = 1; i <= 9; ++i)
            text += "P" + QByteArray::number(i) + "\r\n1\r\n" + QByteArray::number(i) + "\r\n0:01:00\r\n";
        return text + "Last\r\n15\r\n120\r\n0:02:30\r\n";
    }
};

TEST_F(FinishTest, TheFirstVictoryShowsTheResultTakesANameAndSavesIt)
{
    form1->FormActivate();
    playToTheLastMove();
    // Starts as the opposite of what is expected, so the test also fails if the dialog never ran.
    // The similar flags in the tests below do the same.
    bool addEnabledAtOpen = true;
    thenVictory([&](TForm3& victory) {
        addEnabledAtOpen = victory.Button1->isEnabled();
        EXPECT_EQ(victory.Label8->text(), "15");
        EXPECT_EQ(victory.Label9->text(), "1");
        EXPECT_EQ(victory.table().rowCount(), 1) << "the empty table lends its single row";
        EXPECT_EQ(victory.StringGrid1->columnWidth(1), 150);
        EXPECT_EQ(victory.focusWidget(), victory.Edit1);
        typeName(victory, QStringLiteral("Аня"));
        EXPECT_TRUE(victory.Button1->isEnabled());
        victory.Button1->click();
        EXPECT_FALSE(victory.Button1->isEnabled());
        victory.Button2->click();
    });
    solveWithTheLastMove();

    ASSERT_EQ(script.log.size(), 2u);
    EXPECT_EQ(script.log[0].text, QStringLiteral("Игра ЗАКОНЧЕНА"));
    EXPECT_EQ(script.log[0].title, applicationTitle());
    EXPECT_EQ(script.log[0].icon, QMessageBox::NoIcon);
    EXPECT_FALSE(addEnabledAtOpen);
    EXPECT_FALSE(form1->Timer1->isActive());
    EXPECT_EQ(statusText(0), QStringLiteral("Время:") + form3->Label10->text());
    EXPECT_EQ(statusText(1), QStringLiteral("Количество ходов:1"));
    // The file is in code page 1251, one byte a letter: the three bytes are the name typed above.
    // An entry is four lines, each ended by "\r\n".
    EXPECT_EQ(resultsFile(), "\xc0\xed\xff\r\n15\r\n1\r\n" + encodeCp1251(form3->Label10->text()) + "\r\n");
}

TEST_F(FinishTest, AtTheSecondVictoryAddIsEnabledWithAnEmptyFieldAndNothingIsOverwritten)
{
    form1->FormActivate();
    playToTheLastMove();
    thenVictory([](TForm3& victory) {
        add(victory, QStringLiteral("First"));
        victory.Edit1->clear();
        // Left in the field when the dialog closes; it must neither rename First nor be saved.
        typeName(victory, QStringLiteral("typed, never added"));
        victory.Button2->click();
    });
    solveWithTheLastMove();
    EXPECT_EQ(column(form3->table(), NameColumn), QStringList({"First"}));

    playToTheLastMove();
    bool enabledAtOpen = false;
    thenVictory([&](TForm3& victory) {
        enabledAtOpen = victory.Button1->isEnabled();
        EXPECT_EQ(victory.Edit1->text(), "");
        EXPECT_EQ(victory.table().rowCount(), 2) << "a row is added for the new entry";
        add(victory, QStringLiteral("Second"));
        victory.Button2->click();
    });
    solveWithTheLastMove();
    EXPECT_TRUE(enabledAtOpen);
    // Only the count is checked, because two one-move games differ in nothing but their measured
    // time and so have no fixed order.
    EXPECT_EQ(column(form3->table(), NameColumn).size(), 2);
    EXPECT_TRUE(resultsFile().contains("First\r\n") && resultsFile().contains("Second\r\n"));
}

TEST_F(FinishTest, AnEntryWithoutANameTakesNoPlace)
{
    form1->FormActivate();
    playToTheLastMove();
    thenVictory([](TForm3& victory) {
        // Typing and clearing gets the button enabled with an empty field, the state in which a
        // nameless entry could be added.
        typeName(victory, QStringLiteral("x"));
        victory.Edit1->clear();
        victory.Button1->click();
        victory.Button2->click();
    });
    solveWithTheLastMove();
    EXPECT_EQ(resultsFile(), "");
    // An empty table still has one row, a blank one.
    EXPECT_EQ(form3->table().rowCount(), 1);
    EXPECT_TRUE(form3->table().allRowsBlank()) << "the table shows what the file holds";
}

TEST_F(FinishTest, ASecondAddRenamesTheEntryJustAddedWhereverItWasRanked)
{
    writeResultsFile(tenEntriesScoringUpTo20());
    form1->FormActivate();
    playToTheLastMove();
    thenVictory([](TForm3& victory) {
        // The new row is prepared at the bottom, but adding it ranks it first at once. The second
        // add therefore has to follow the entry to its new place instead of writing to the row
        // where it began.
        add(victory, QStringLiteral("Fsat"));
        victory.Edit1->clear();
        typeName(victory, QStringLiteral("Fast"));
        EXPECT_TRUE(victory.Button1->isEnabled());
        victory.Button1->click();
        victory.Button2->click();
    });
    solveWithTheLastMove();
    // Still ten names: the second add made no further entry, and Last has dropped out.
    EXPECT_EQ(column(form3->table(), NameColumn),
              QStringList({"Fast", "P1", "P2", "P3", "P4", "P5", "P6", "P7", "P8", "P9"}));
    EXPECT_FALSE(resultsFile().contains("Fsat"));
}

struct LeaveCase {
    const char* name;
    std::function<void(TForm3&)> leave;
};

// The order matters: the failed save test below takes these by index.
const LeaveCase LeaveWays[] = {
    {"Escape", [](TForm3& victory) { QTest::keyClick(&victory, Qt::Key_Escape); }},
    {"title bar", [](TForm3& victory) { victory.close(); }},
};

TEST_F(FinishTest, LeavingAfterAnAdditionSavesItLeavingWithoutOneSavesNothing)
{
    form1->FormActivate();
    for (const LeaveCase& way : LeaveWays) {
        SCOPED_TRACE(way.name);
        // Both the file and the table are cleared, since rows left in the table would be saved
        // again with the next entry.
        QFile::remove(workDir.filePath(ResultsFileName));
        form3->table().replaceRows({});
        playToTheLastMove();
        bool closed = false;
        thenVictory([&](TForm3& victory) {
            add(victory, QStringLiteral("Kept"));
            way.leave(victory);
            closed = !victory.isVisible();
        });
        solveWithTheLastMove();
        EXPECT_TRUE(closed);
        EXPECT_TRUE(resultsFile().startsWith("Kept\r\n"));

        playToTheLastMove();
        thenVictory([&](TForm3& victory) {
            typeName(victory, QStringLiteral("Never added"));
            way.leave(victory);
            closed = !victory.isVisible();
        });
        solveWithTheLastMove();
        EXPECT_TRUE(closed);
        // Four line ends are one entry: the one kept from the game before, with nothing from this
        // one.
        EXPECT_EQ(resultsFile().count("\r\n"), 4);
    }
}

TEST_F(FinishTest, AResultThatDoesNotRankEndsAfterTheMessage)
{
    // Ten results that took no time at all: a game of a few milliseconds only ties with them.
    QByteArray text;
    for (int i = 1; i <= 10; ++i)
        text += "P\r\n15\r\n" + QByteArray::number(i) + "\r\n0:00:00\r\n";
    writeResultsFile(text);
    form1->FormActivate();
    ASSERT_EQ(form3->table().rowCount(), 10);
    playToTheLastMove();
    // Only the end message gets an answer, because no victory dialog is to follow it.
    script.thenOk();
    solveWithTheLastMove();
    EXPECT_EQ(script.log.size(), 1u);
    EXPECT_EQ(form3->table().rowCount(), 10);
}

TEST_F(FinishTest, ARankingResultOnAFullTableShowsElevenRowsAndSavesTheBestTen)
{
    // Written before FormActivate, which reads the file on the first activation only.
    writeResultsFile(tenEntriesScoringUpTo20());
    form1->FormActivate();
    playToTheLastMove();
    thenVictory([](TForm3& victory) {
        EXPECT_EQ(victory.table().rowCount(), 11);
        // Rows count from 0, so 10 is the eleventh.
        EXPECT_EQ(victory.StringGrid1->currentIndex().row(), 10) << "the new row is selected";
        add(victory, QStringLiteral("Fast"));
        EXPECT_EQ(victory.table().cell(NameColumn, 0), "Fast");
        victory.Button2->click();
    });
    solveWithTheLastMove();
    // The eleventh row exists only while the dialog is open; the table is cut along with the file.
    EXPECT_EQ(form3->table().rowCount(), 10);
    const QByteArray file = resultsFile();
    EXPECT_TRUE(file.startsWith("Fast\r\n15\r\n1\r\n"));
    EXPECT_FALSE(file.contains("Last")) << "the eleventh is cut off";
}

TEST_F(FinishTest, LeavingWithoutAddingKeepsThePreparedRowOutOfTheFile)
{
    writeResultsFile("A\r\n15\r\n40\r\n0:00:50\r\n");
    form1->FormActivate();
    playToTheLastMove();
    thenVictory([](TForm3& victory) { victory.Button2->click(); });
    solveWithTheLastMove();
    // The prepared row is gone from the table as well, so a later save cannot bring it in.
    EXPECT_EQ(column(form3->table(), NameColumn), QStringList({"A"}));
    EXPECT_EQ(resultsFile(), "A\r\n15\r\n40\r\n0:00:50\r\n");

    // A second game shows that a row left unused does not hinder the next entry. B made 1 move
    // against A's 40 and goes first.
    playToTheLastMove();
    thenVictory([](TForm3& victory) {
        add(victory, QStringLiteral("B"));
        victory.Button2->click();
    });
    solveWithTheLastMove();
    EXPECT_EQ(column(form3->table(), NameColumn), QStringList({"B", "A"}));
    // Two boxes for each of the two games; an error report would be a fifth.
    EXPECT_EQ(script.log.size(), 4u) << "no error report";
}

TEST_F(FinishTest, AFailedSaveIsReportedAndTheDialogStaysOpen)
{
    // "Выход" stays open on failure; Escape and the title bar ask whether to leave without saving, "Нет" stays.
    const LeaveCase ways[] = {{"Выход", [](TForm3& victory) { victory.Button2->click(); }}, LeaveWays[0], LeaveWays[1]};
    form1->FormActivate();
    // A folder under the file's name makes opening it for writing fail, whatever the permissions.
    QDir(workDir.path()).mkdir(ResultsFileName);
    for (const LeaveCase& way : ways) {
        SCOPED_TRACE(way.name);
        // Compared as text; comparing the char pointers would depend on where the literals are
        // stored.
        const bool asks = std::string_view(way.name) != "Выход";
        playToTheLastMove();
        bool stillOpen = false;
        thenVictory([&](TForm3& victory) {
            add(victory, QStringLiteral("A"));
            way.leave(victory);
            stillOpen = victory.isVisible();
        });
        // Queued after the victory dialog but used while that dialog's own answer is still
        // running. The order has to be message, dialog, report and then, where it is asked, the
        // question.
        script.thenOk(); // the error report, inside the dialog
        if (asks)
            script.then([](QDialog&) { return static_cast<int>(QMessageBox::No); });
        solveWithTheLastMove();
        EXPECT_TRUE(stillOpen);
        // The log grows over the loop, so the report is found from its end: last after the button,
        // last but one when the question follows it.
        const ModalSeen& report = script.log[script.log.size() - (asks ? 2 : 1)];
        EXPECT_EQ(report.text, QStringLiteral("File access denied"));
        EXPECT_EQ(report.icon, QMessageBox::Critical);
        if (asks) {
            EXPECT_EQ(script.log.back().text, QStringLiteral("Результат не сохранён. Выйти без сохранения?"));
        }
        EXPECT_EQ(form3->table().cell(NameColumn, 0), "A") << "the entry stays in the table";
        // Gives the next way an empty table, so that its entry is in row 0 too.
        form3->table().replaceRows({});
    }
}

TEST_F(FinishTest, AfterAFailedSaveThePlayerCanLeaveWithoutSavingWhateverTheCause)
{
    struct Cause {
        const char* name;
        std::function<void(const QDir&)> make;
    };
    // Each cause blocks the save at a different point: the results file itself, the lock beside
    // it, or the bound on the file's size. The first has to remove the file before it can make a
    // folder of the same name.
    const std::vector<Cause> causes{
        {"a folder named like the file",
         [](const QDir& dir) {
             QFile::remove(dir.filePath(ResultsFileName));
             dir.mkdir(ResultsFileName);
         }},
        {"a folder named like the lock", [](const QDir& dir) { dir.mkdir(ResultsFileName + QStringLiteral(".lock")); }},
        {"a link named like the lock",
         [](const QDir& dir) { QFile::link(dir.filePath("elsewhere"), dir.filePath(ResultsFileName + ".lock")); }},
        {"a file over the size bound",
         [](const QDir& dir) { QFile(dir.filePath(ResultsFileName)).resize(static_cast<qint64>(MaxResultsFileBytes) + 1); }},
    };
    for (const Cause& cause : causes) {
        SCOPED_TRACE(cause.name);
        QTemporaryDir scratch;
        // The game names its results file relative to the working folder, so each cause gets a
        // folder of its own and leaves nothing for the next.
        QDir::setCurrent(scratch.path());
        writeResultsFile("Older\r\n15\r\n9999\r\n9:00:00\r\n");
        QFile::copy(workDir.filePath(ResultsFileName), ResultsFileName);
        // Loaded before the cause is made, while the file can still be read, so the table starts
        // with Older.
        loadResults(results, ResultsFileName);
        cause.make(QDir(scratch.path()));
        const QFileInfo before(ResultsFileName);
        playToTheLastMove();
        bool stillOpen = true;
        thenVictory([&](TForm3& victory) {
            add(victory, QStringLiteral("Lost"));
            QTest::keyClick(&victory, Qt::Key_Escape);
            stillOpen = victory.isVisible();
        });
        // The error report is answered first, then the question whether to leave without saving.
        script.thenOk();
        script.then([](QDialog&) { return static_cast<int>(QMessageBox::Yes); });
        solveWithTheLastMove();
        EXPECT_FALSE(stillOpen) << "\"Да\" leaves";
        EXPECT_EQ(column(results, NameColumn), QStringList({"Older"})) << "only this showing's entry is lost";
        const QFileInfo after(ResultsFileName);
        EXPECT_EQ(after.size(), before.size()) << "the file is as it was";
        EXPECT_EQ(after.lastModified(), before.lastModified());
        // Moves out before scratch is deleted at the end of this round.
        QDir::setCurrent(workDir.path());
    }
}

TEST_F(FinishTest, ADamagedRowInTheQualificationIsReportedAfterTheMessage)
{
    QByteArray text = tenEntriesScoringUpTo20();
    // The row loads without a report; its bad number only shows when the new result is compared
    // with it, after the end message.
    text.replace("Last\r\n15\r\n", "Last\r\nfifteen\r\n");
    writeResultsFile(text);
    form1->FormActivate();
    playToTheLastMove();
    script.thenOk();
    script.thenOk();
    solveWithTheLastMove();
    // The message and the report, with no victory dialog after them. Checked before log[1] is
    // read.
    ASSERT_EQ(script.log.size(), 2u);
    EXPECT_EQ(script.log[1].text, QStringLiteral("'fifteen' is not a valid integer value"));
}

TEST_F(FinishTest, TheResultsFileIsReadOnceOnTheFirstActivation)
{
    writeResultsFile("A\r\n15\r\n40\r\n0:00:50\r\n");
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(form1.get(), &activate);
    EXPECT_EQ(form3->table().cell(NameColumn, 0), "A");
    // A changed file makes a second read visible: had the next activation loaded it, row 0 would
    // say B.
    writeResultsFile("B\r\n15\r\n40\r\n0:00:50\r\n");
    QCoreApplication::sendEvent(form1.get(), &activate);
    EXPECT_EQ(form3->table().cell(NameColumn, 0), "A");
}

TEST_F(FinishTest, EveryCaptionOfTheVictoryDialogFits)
{
    EXPECT_EQ(form3->size(), QSize(572, 329));
    expectEverythingFits(*form3);
    expectEverythingFits(*form3->Panel1);
}

TEST_F(FinishTest, AnotherViewOnTheApplicationsTableSeesTheSameRowsAsTheyChange)
{
    writeResultsFile(tenEntriesScoringUpTo20());
    form1->Igrok();
    // A second grid over the same results object, with no rows of its own to keep in step.
    ResultsGrid other(results);
    const auto rows = [](QTableView* grid) {
        QStringList texts;
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            for (int c = 0; c < grid->model()->columnCount(); ++c)
                texts << grid->model()->index(r, c).data().toString();
        return texts;
    };
    EXPECT_EQ(rows(other.StringGrid1), rows(form3->StringGrid1));
    // Two blank tables would be equal as well, so a known name is checked besides.
    EXPECT_EQ(other.StringGrid1->model()->index(0, NameColumn).data().toString(), QStringLiteral("P1"));

    playToTheLastMove();
    thenVictory([&](TForm3& victory) {
        add(victory, QStringLiteral("Fast"));
        EXPECT_EQ(rows(other.StringGrid1), rows(victory.StringGrid1)) << "the entry shows in both at once";
        victory.Button2->click();
    });
    solveWithTheLastMove();
    EXPECT_EQ(rows(other.StringGrid1), rows(form3->StringGrid1));
    EXPECT_EQ(other.StringGrid1->model()->index(0, NameColumn).data().toString(), QStringLiteral("Fast"));
}

TEST_F(FinishTest, InAFolderThatCannotBeWrittenTheFinishRunsAsEverAndTheHistorySaysSoOnceAfterIt)
{
    form1->FormActivate();
    const QString note = QStringLiteral("История игр games.tsv: нет прав на запись.");
    for (int game = 0; game < 2; ++game) {
        SCOPED_TRACE(game);
        // Cleared for each game, so that the count and the indexes below hold for both rounds.
        script.log.clear();
        playToTheLastMove();
        thenVictory([&](TForm3& victory) {
            add(victory, QStringLiteral("A"));
            victory.Button2->click();
        });
        script.thenOk(); // "File access denied" at "Выход", inside the dialog
        // A folder the player cannot write: no file can be made in it, neither the history nor the results file.
        failEvery(Call::Create, EACCES, "");
        solveWithTheLastMove();
        // Flushed before the note is looked for, because it tells of a failed history write.
        form1->history().writer().flush();
        // Processes events until the note appears or 2000 ms have passed. The second game is
        // expected to use up the whole time, since the note must not come again.
        const bool noted = QTest::qWaitFor([&] { return lastAnnouncement(form1->centralWidget()) == note; }, 2000);
        // The end box, the victory dialog and its report, and no box besides them.
        ASSERT_EQ(script.log.size(), 3u);
        EXPECT_EQ(script.log[0].text, QStringLiteral("Игра ЗАКОНЧЕНА"));
        EXPECT_EQ(script.log[1].objectName, QStringLiteral("Form3"));
        EXPECT_EQ(script.log[2].text, QStringLiteral("File access denied"));
        // Said once a session, after the finish's boxes have closed.
        EXPECT_EQ(noted, game == 0);
        // Also disarms the fault, which would otherwise go on refusing new files in the next
        // round.
        EXPECT_TRUE(faultFired());
        form3->table().replaceRows({});
    }
}

TEST_F(FinishTest, TheResultsAndTheHistoryKeepOneTimeForAGame)
{
    playToTheLastMove();
    QString shown;
    thenVictory([&](TForm3& victory) { shown = victory.Label10->text(); });
    solveWithTheLastMove();
    // The game must be in the file before it is read back.
    form1->history().writer().flush();
    const HistoryRead history = readHistory(HistoryFileName);
    ASSERT_EQ(history.games.size(), 1u);
    // The history keeps milliseconds, the dialog a text: formatting the stored number the game's
    // own way must give what was shown. The next check compares the milliseconds themselves, which
    // the text may round away.
    EXPECT_EQ(shown, QString::fromStdString(form1->game().timeFormat().format(std::chrono::milliseconds(history.games[0].timeMs))));
    EXPECT_EQ(history.games[0].timeMs, form1->game().session().finished()->time.count());
}

TEST_F(FinishTest, AScreenReaderIsToldTheEntryWasAdded)
{
    playToTheLastMove();
    QString heard;
    thenVictory([&](TForm3& victory) {
        add(victory, QStringLiteral("A"));
        // Read while the dialog is still open, from the dialog itself. The table was empty, so the
        // entry takes place 1.
        heard = lastAnnouncement(&victory);
    });
    solveWithTheLastMove();
    EXPECT_EQ(heard, QStringLiteral("Результат добавлен, место 1"));
}

} // namespace
} // namespace zertanki
