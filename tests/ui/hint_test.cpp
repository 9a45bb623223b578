// The hint window as a player meets it: when the command opens it, what it says, the outline on the board, and
// a game played with it left out of the results.
#include "ui/Unit2.h"
#include "ui/Unit3.h"
#include "ui/kit/accessibility.h"
#include "ui/hint.h"
#include "ui_fixture.h"

#include <QSignalSpy>

namespace zertanki {
namespace {

using namespace testing;

class HintTest : public WindowsTest {
protected:
    HintWindow& hint() const { return form1->hintWindow(); }
    QString count() const { return hint().countLabel->text(); }

    // H in a game that may rank: the question comes first, answered "Да" (or "Нет").
    void askForHint(bool yes = true)
    {
        script.then([yes](QDialog& dialog) {
            auto& box = static_cast<QMessageBox&>(dialog);
            EXPECT_EQ(box.text(), QStringLiteral("Игра с подсказкой в таблицу результатов не попадает. Показать подсказку?"));
            EXPECT_EQ(box.button(QMessageBox::Yes)->text(), QStringLiteral("Да"));
            EXPECT_EQ(box.button(QMessageBox::No)->text(), QStringLiteral("Нет"));
            EXPECT_EQ(box.defaultButton(), box.button(QMessageBox::Yes)) << "Return is Да";
            EXPECT_EQ(box.escapeButton(), box.button(QMessageBox::No)) << "Escape is Нет";
            return static_cast<int>(yes ? QMessageBox::Yes : QMessageBox::No);
        });
        form1->hintAction->trigger();
    }

    void chooseLayout(int cols, int rows)
    {
        chooseOther([cols, rows](TForm2& layout) {
            layout.SpinEdit1->SetValue(cols);
            layout.SpinEdit2->SetValue(rows);
        });
    }

    // Waits for the worker's answer to show.
    ::testing::AssertionResult answered() const
    {
        // Tables being built first show their progress instead: that is no answer yet.
        const auto shown = [this] {
            return count().startsWith(QStringLiteral("Ходов до решения: ")) && !count().endsWith(QStringLiteral("считаю…"));
        };
        if (QTest::qWaitFor(shown, 60000))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "no answer: " << count().toStdString();
    }

    int movesLeft() const { return count().section(u' ', -1).toInt(); }
};

TEST_F(HintTest, TheCommandOpensTheWindowOnlyWhileAGameRunsAndClosesItAtAnyTime)
{
    EXPECT_FALSE(form1->hintAction->isEnabled());
    form1->hintAction->trigger();
    EXPECT_FALSE(hint().isVisible());

    form1->N5->trigger();
    EXPECT_TRUE(form1->hintAction->isEnabled());
    askForHint();
    EXPECT_TRUE(hint().isVisible());
    EXPECT_TRUE(form1->hintAction->isChecked());
    form1->hintAction->trigger();
    EXPECT_FALSE(hint().isVisible());
    EXPECT_FALSE(form1->hintAction->isChecked());

    form1->hintAction->trigger();
    // Another layout ends the game: the window stays, says so, and the command can still close it.
    form1->N5x51->trigger();
    EXPECT_TRUE(hint().isVisible());
    EXPECT_EQ(count(), QStringLiteral("Игра не идёт."));
    EXPECT_TRUE(form1->hintAction->isEnabled());
    QTest::keyClick(&hint(), Qt::Key_Escape);
    EXPECT_FALSE(hint().isVisible());
    EXPECT_FALSE(form1->hintAction->isChecked());
    EXPECT_FALSE(form1->hintAction->isEnabled());
}

TEST_F(HintTest, FollowingTheHintsSolvesASmallBoardOneMoveAtATimeAndTheGameIsNotRanked)
{
    chooseLayout(3, 3);
    form1->N5->trigger();
    askForHint();
    ASSERT_TRUE(answered());
    EXPECT_EQ(hint().noteLabel->text(), QStringLiteral("Игра с подсказкой в таблицу результатов не попадает."));
    int left = movesLeft();
    ASSERT_GT(left, 0);
    EXPECT_EQ(count(), QStringLiteral("Ходов до решения: %1").arg(left));

    script.thenOk(); // "Игра ЗАКОНЧЕНА", and no victory dialog after it
    while (!IsSolved()) {
        const int cell = hint().hintedCell();
        ASSERT_GE(cell, 0);
        EXPECT_EQ(hint().nextLabel->text(), QStringLiteral("Следующий ход: %1").arg(Board[static_cast<std::size_t>(cell)]));
        // The hinted tile is outlined, and only it.
        EXPECT_EQ(form1->PaintBox1->outline(), tileRect(mainBoardGeometry(), cell));
        clickCell(cell);
        if (IsSolved())
            break;
        EXPECT_EQ(movesLeft(), left - 1);
        left = movesLeft();
    }
    EXPECT_EQ(left, 1);
    ASSERT_EQ(script.log.size(), 3u); // the layout dialog, the question, then the end of the game alone
    EXPECT_EQ(script.log[2].text, QStringLiteral("Игра ЗАКОНЧЕНА\nВ таблицу результатов не попадает: была подсказка."));
    EXPECT_TRUE(hint().isVisible());
    EXPECT_EQ(count(), QStringLiteral("Игра не идёт."));
    EXPECT_EQ(form1->PaintBox1->outline(), std::nullopt);
}

TEST_F(HintTest, LeavingTheHintedWayAsksAgainAndTheOutlineNeverLingers)
{
    chooseLayout(3, 3);
    form1->N5->trigger();
    askForHint();
    ASSERT_TRUE(answered());
    const int hinted = hint().hintedCell();
    const int empty = emptyCell();
    int other = -1;
    for (const Slide slide : {Slide::Left, Slide::Right, Slide::Up, Slide::Down}) {
        const int cell = tileToSlide(currentPosition(), slide);
        if (cell >= 0 && cell != hinted)
            other = cell;
    }
    ASSERT_GE(other, 0);
    clickCell(other);
    ASSERT_EQ(emptyCell(), other);
    ASSERT_NE(empty, other);
    // Until the new answer comes (it is handed over by the event loop), nothing is outlined; then the new first
    // move is.
    EXPECT_EQ(count(), QStringLiteral("Ходов до решения: считаю…"));
    EXPECT_EQ(form1->PaintBox1->outline(), std::nullopt);
    ASSERT_TRUE(answered());
    EXPECT_EQ(form1->PaintBox1->outline(), tileRect(mainBoardGeometry(), hint().hintedCell()));
    form1->hintAction->trigger();
    EXPECT_EQ(form1->PaintBox1->outline(), std::nullopt);
}

TEST_F(HintTest, ABigBoardGetsABoundThatFollowingLowers)
{
    form1->N5x51->trigger();
    form1->N5->trigger();
    askForHint();
    ASSERT_TRUE(answered());
    EXPECT_TRUE(count().startsWith(QStringLiteral("Ходов до решения: не больше "))) << count().toStdString();
    const int before = movesLeft();
    clickCell(hint().hintedCell());
    EXPECT_LE(movesLeft(), before - 1);
}

TEST_F(HintTest, AGameAfterOneWithTheHintIsRankedAgain)
{
    chooseLayout(3, 3);
    // Shown at any moment of the game, even closed again at once: not ranked, and the end box says why.
    newGameOneMoveFromTheEnd();
    askForHint();
    form1->hintAction->trigger();
    ASSERT_FALSE(hint().isVisible()) << "once shown, H closes it without asking";
    script.thenOk();
    clickCell(8);
    ASSERT_EQ(script.log.size(), 3u); // the layout dialog, the question and the end box
    EXPECT_EQ(script.log[2].text, QStringLiteral("Игра ЗАКОНЧЕНА\nВ таблицу результатов не попадает: была подсказка."));

    // The next game, played without it, is, and its end box is as it always was.
    newGameOneMoveFromTheEnd();
    script.thenOk();
    script.then([](QDialog& dialog) {
        EXPECT_EQ(dialog.objectName(), QStringLiteral("Form3"));
        return static_cast<int>(QDialog::Rejected);
    });
    clickCell(8);
    ASSERT_EQ(script.log.size(), 5u);
    EXPECT_EQ(script.log[3].text, QStringLiteral("Игра ЗАКОНЧЕНА"));
}

TEST_F(HintTest, NoLeavesTheGameRankedAndOpensNothing)
{
    chooseLayout(3, 3);
    form1->N5->trigger();
    askForHint(false);
    EXPECT_FALSE(hint().isVisible());
    EXPECT_TRUE(form1->game().session().mayRank());
    EXPECT_EQ(form1->PaintBox1->outline(), std::nullopt);
}

TEST_F(HintTest, AWindowOpenWhenANewGameStartsShowsNoCountUntilThePlayerAsksAgain)
{
    chooseLayout(3, 3);
    form1->N5->trigger();
    askForHint();
    ASSERT_TRUE(answered());
    form1->N5->trigger();
    ASSERT_TRUE(hint().isVisible());
    EXPECT_TRUE(form1->game().session().mayRank()) << "a new game starts ranked";
    EXPECT_EQ(count(), QStringLiteral("Подсказка не показана."));
    EXPECT_TRUE(hint().showButton->isVisible());
    EXPECT_EQ(form1->PaintBox1->outline(), std::nullopt);

    // The window's button asks as H does; "Нет" keeps it so.
    script.then([](QDialog&) { return static_cast<int>(QMessageBox::No); });
    hint().showButton->click();
    EXPECT_TRUE(form1->game().session().mayRank());
    EXPECT_EQ(count(), QStringLiteral("Подсказка не показана."));
    // H asks too (and does not close the window); "Да" shows the count.
    askForHint();
    EXPECT_FALSE(form1->game().session().mayRank());
    ASSERT_TRUE(answered());
    EXPECT_FALSE(hint().showButton->isVisible());
    EXPECT_TRUE(count().startsWith(QStringLiteral("Ходов до решения: ")));
}

TEST_F(HintTest, InPictureModeTheNextTileIsNamedByItsPlaceToo)
{
    chooseLayout(3, 3);
    form1->N8->setChecked(false);
    form1->N5->trigger();
    askForHint();
    ASSERT_TRUE(answered());
    const int cell = hint().hintedCell();
    EXPECT_EQ(hint().nextLabel->text(), QStringLiteral("Следующий ход: %1 (строка %2, столбец %3)")
                                            .arg(Board[static_cast<std::size_t>(cell)])
                                            .arg(cell / 3 + 1)
                                            .arg(cell % 3 + 1));
    EXPECT_TRUE(lastAnnouncement(form1.get()).startsWith(QStringLiteral("Ходов до решения: "))) << "each answer is heard";
}

TEST_F(HintTest, TheWindowStaysInsideTheScreenAndFollowsTheMainWindow)
{
    chooseLayout(3, 3);
    form1->show();
    form1->move(20, 20);
    form1->N5->trigger();
    askForHint();
    const QRect screen = form1->screen()->availableGeometry();
    EXPECT_TRUE(screen.contains(hint().frameGeometry())) << "inside the screen's available area";
    const QPoint before = hint().pos();
    form1->move(60, 50);
    ASSERT_TRUE(QTest::qWaitFor([&] { return hint().pos() != before; }, 2000));
    EXPECT_TRUE(screen.contains(hint().frameGeometry()));
    EXPECT_FALSE(hint().frameGeometry().intersects(form1->frameGeometry()) &&
                 screen.width() > form1->frameGeometry().width() + hint().frameGeometry().width())
        << "beside the main window where the screen has room";
}

TEST(SolverCacheFolder, FollowsTheXdgRules)
{
    const QByteArray cache = qgetenv("XDG_CACHE_HOME");
    const QByteArray home = qgetenv("HOME");
    struct Case {
        const char* cache;
        const char* home;
        std::string folder;
    };
    for (const Case& c : {Case{"/var/cache/me", "/home/me", "/var/cache/me/zertanki"},
                          Case{"relative/cache", "/home/me", "/home/me/.cache/zertanki"},
                          Case{nullptr, "/home/me", "/home/me/.cache/zertanki"}, Case{nullptr, nullptr, ""}}) {
        c.cache ? qputenv("XDG_CACHE_HOME", c.cache) : qunsetenv("XDG_CACHE_HOME");
        c.home ? qputenv("HOME", c.home) : qunsetenv("HOME");
        EXPECT_EQ(solverCacheFolder(), c.folder) << (c.cache ? c.cache : "unset");
    }
    qputenv("XDG_CACHE_HOME", cache);
    qputenv("HOME", home);
}

TEST_F(HintTest, AnAnswerArrivingDuringAPeekDrawsNoOutlineOverTheGoal)
{
    chooseLayout(3, 3);
    form1->N5->trigger();
    askForHint();
    ASSERT_TRUE(answered());
    ASSERT_TRUE(form1->PaintBox1->outline());
    form1->peek(true);
    EXPECT_FALSE(form1->PaintBox1->outline());
    emit hint().hintedCellChanged(hint().hintedCell());
    EXPECT_FALSE(form1->PaintBox1->outline()) << "an answer during the peek";
    form1->peek(false);
    EXPECT_TRUE(form1->PaintBox1->outline()) << "back on the position";
}

TEST_F(HintTest, ACommandRunDuringTheEndBoxCannotRankAHintedGame)
{
    chooseLayout(3, 3);
    newGameOneMoveFromTheEnd();
    askForHint();
    form1->hintAction->trigger();
    // Inside the end box's loop a new game starts (as the accessibility bus can make it): the finished game
    // stays unranked, so no victory dialog follows.
    script.then([this](QDialog&) {
        form1->N5->trigger();
        return static_cast<int>(QMessageBox::Ok);
    });
    clickCell(8);
    EXPECT_EQ(script.log.size(), 3u) << "the layout dialog, the question and the end box only";
}

TEST_F(HintTest, TheOutlineShowsOnAnyPicture)
{
    // Its own colour, black and white: a dark and a light frame side by side show on every colour under them.
    for (const QColor& under : {QColor(255, 0, 160), QColor(Qt::black), QColor(Qt::white), QColor(255, 180, 200)}) {
        TPaintBox box;
        box.resize(100, 100);
        box.canvas().fill(under);
        box.setOutline(QRect(10, 10, 60, 60));
        const QImage shown = box.grab().toImage();
        QSet<QRgb> frame;
        for (int x = 10; x < 17; ++x)
            frame.insert(shown.pixel(x, 40));
        EXPECT_TRUE(frame.contains(QColor(Qt::black).rgb()) && frame.contains(QColor(Qt::white).rgb()))
            << under.name().toStdString();
    }
}

TEST_F(HintTest, TheOutlineChangesNothingOutsideItsTile)
{
    chooseLayout(3, 3);
    form1->N5->trigger();
    // After a move the board's frame is drawn in the background colour: the outline must leave it so.
    for (const Slide slide : {Slide::Left, Slide::Right, Slide::Up, Slide::Down}) {
        if (const int cell = tileToSlide(currentPosition(), slide); cell >= 0) {
            clickCell(cell);
            break;
        }
    }
    ASSERT_EQ(MoveCount, 1u);
    TPaintBox& box = *form1->PaintBox1;
    box.setOutline(std::nullopt);
    // Drawn as the screen shows it: what the move drew, then the whole board again.
    form1->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form1.get()));
    QCoreApplication::processEvents();
    const QImage plain = box.grab().toImage();
    for (int cell = 0; cell < 9; ++cell) {
        SCOPED_TRACE(cell);
        const QRect tile = tileRect(mainBoardGeometry(), cell);
        box.setOutline(tile);
        const QImage outlined = box.grab().toImage();
        ASSERT_EQ(outlined.size(), plain.size());
        // On a scaled screen the images hold device pixels: the tile's are those its logical rectangle covers.
        const qreal ratio = outlined.devicePixelRatio();
        const QRect deviceTile = QRectF(tile.x() * ratio, tile.y() * ratio, tile.width() * ratio, tile.height() * ratio)
                                     .toAlignedRect();
        int changedInside = 0;
        for (int y = 0; y < plain.height(); ++y)
            for (int x = 0; x < plain.width(); ++x) {
                if (deviceTile.contains(x, y))
                    changedInside += outlined.pixel(x, y) != plain.pixel(x, y);
                else
                    ASSERT_EQ(outlined.pixel(x, y), plain.pixel(x, y)) << x << "," << y;
            }
        EXPECT_GT(changedInside, 0) << "the outline shows";
        box.setOutline(std::nullopt);
    }
}

TEST_F(HintTest, TheClockStandsAndTheBoardIsHiddenWhileTheQuestionIsUp)
{
    form1->N5->trigger();
    bool stoodStill = false;
    bool hidden = false;
    std::chrono::milliseconds before{0};
    script.then([&](QDialog&) {
        before = form1->game().elapsed();
        QTest::qWait(300);
        stoodStill = form1->game().elapsed() == before && !form1->Timer1->isActive();
        hidden = form1->game().session().paused();
        return static_cast<int>(QMessageBox::No);
    });
    form1->hintAction->trigger();
    EXPECT_TRUE(stoodStill);
    EXPECT_TRUE(hidden);
    EXPECT_FALSE(form1->game().session().paused()) << "the game goes on after the answer";
    EXPECT_TRUE(form1->Timer1->isActive());
}

} // namespace
} // namespace zertanki
