// The replay of a finished game: which game it shows, its steps, its pace and what a screen reader hears of them.
#include "core/notation.h"
#include "ui/kit/accessibility.h"
#include "play/history.h"
#include "ui/replay.h"
#include "ui/statistics.h"
#include "ui_fixture.h"

#include <QComboBox>

namespace zertanki {
namespace {

using namespace testing;

// A game of the history as its line would hold it; the times, when given, end at the game's time.
HistoryEntry historyGame(const char* start, const char* solution, std::vector<std::int64_t> times = {})
{
    HistoryEntry entry;
    entry.date = "2026-12-15T21:04:05+03:00";
    // The parse results are used unchecked, so callers must pass a start and moves that can be
    // read; a test that wants bad ones overwrites the fields afterwards.
    const Position position = *parsePosition(start);
    entry.cols = position.cols;
    entry.rows = position.rows;
    // Counts the expanded moves, not the characters: L2 is two moves.
    entry.moves = static_cast<int>(parseMoves(solution).moves->size());
    // Has to come before times is moved into the entry, since back() needs the list intact.
    entry.timeMs = times.empty() ? 2345 : times.back();
    entry.start = start;
    entry.solution = solution;
    entry.times = std::move(times);
    return entry;
}

// Eight moves that lead a tile round and round: enough steps to hear which are told.
const char* const EightStart = "1 2 3/4 5 6/7 8 0";
// The gap starts in the corner, cell 8, and DRUL takes it through cells 5, 4 and 7 and back to 8.
// One circuit shifts tiles 5, 6 and 8 round by one place, so after two the board is not solved;
// the replay accepts such a game too.
const char* const EightMoves = "DRULDRUL";
// Milliseconds from the start of the game, one per move, so the waits between moves are their
// differences. The gaps are uneven to tell the game's own pace from a steady one.
const std::vector<std::int64_t> EightTimes{300, 600, 2000, 2100, 2200, 3500, 3600, 3700};

using ReplayTest = WindowsTest;

TEST_F(ReplayTest, TheReplayStepsPlaysAndJumpsWithoutTouchingTheGame)
{
    // A game runs in the main window meanwhile; its board and move count are compared at the end.
    form1->N5->trigger();
    const Position game = currentPosition();
    const unsigned moves = MoveCount;

    ReplayWindow replay(historyGame("1 2 3/4 5 6/0 7 8", "L2"));
    EXPECT_EQ(replay.stepLabel->text(), QStringLiteral("Ход 0 из 2"));
    QTest::keyClick(replay.board, Qt::Key_End);
    EXPECT_EQ(replay.shown(), solvedPosition(3, 3));
    EXPECT_EQ(replay.stepLabel->text(), QStringLiteral("Ход 2 из 2"));
    QTest::keyClick(replay.board, Qt::Key_Left);
    EXPECT_EQ(replay.shown(), *parsePosition("1 2 3/4 5 6/7 0 8"));
    QTest::keyClick(replay.board, Qt::Key_Home);
    EXPECT_EQ(replay.shown(), *parsePosition("1 2 3/4 5 6/0 7 8"));
    QTest::keyClick(replay.board, Qt::Key_Right);
    EXPECT_EQ(replay.step(), 1);

    // This history has no times, so the list starts with 2 a second and index 3 is the fastest.
    // With times the same index would mean 10 a second.
    replay.speedChoice->setCurrentIndex(3); // 25 a second
    QTest::keyClick(replay.board, Qt::Key_Space);
    EXPECT_TRUE(replay.playing());
    // One move is left from step 1, and the real timer makes it. Waiting for the end of playing as
    // well shows that the replay stops by itself.
    ASSERT_TRUE(QTest::qWaitFor([&] { return replay.step() == 2 && !replay.playing(); }, 2000));
    EXPECT_EQ(replay.shown(), solvedPosition(3, 3));

    EXPECT_EQ(currentPosition(), game);
    EXPECT_EQ(MoveCount, moves);
}

TEST_F(ReplayTest, AGameWhoseMovesDoNotReplayIsRefused)
{
    // The first solution needs a tile to the left of a gap in the first column, the second start
    // has 7 twice, and the third solution holds a letter that is no move.
    for (const auto& [start, solution] : {std::pair{"1 2 3/4 5 6/0 7 8", "R"}, std::pair{"1 2 3/4 5 6/0 7 7", "L"},
                                          std::pair{"1 2 3/4 5 6/0 7 8", "Q"}}) {
        // Built from a readable game and then spoiled, because historyGame() could not parse these
        // values itself.
        HistoryEntry entry = historyGame("1 2 3/4 5 6/0 7 8", "L");
        entry.start = start;
        entry.solution = solution;
        try {
            ReplayWindow replay(entry);
            // Reached when the constructor did not throw; an exception of another type than
            // HistoryError also fails the test.
            ADD_FAILURE() << start << " " << solution;
        } catch (const HistoryError& error) {
            EXPECT_EQ(std::string(error.what()), "Эту игру показать нельзя: её ходы не ведут от начальной позиции к концу.");
        }
    }
}

TEST_F(ReplayTest, TheTitleAndTheFirstLineNameTheGame)
{
    struct Case {
        const char* start;
        const char* solution;
        std::int64_t timeMs;
        const char* about;
    };
    // The times check rounding and the hour: 2345 ms becomes 0:02.35, and 3723450 ms is 1 h, 2 min
    // and 3.45 s. The counts 1, 2 and 8 need three different Russian plural forms.
    for (const Case& c : {
             Case{"1 2 3/4 5 6/7 0 8", "L", 900, "2026-12-15 21:04:05, поле 3 на 3, время 0:00.90, 1 ход"},
             Case{"1 2 3/4 5 6/0 7 8", "L2", 2345, "2026-12-15 21:04:05, поле 3 на 3, время 0:02.35, 2 хода"},
             Case{EightStart, EightMoves, 3'723'450, "2026-12-15 21:04:05, поле 3 на 3, время 1:02:03.45, 8 ходов"},
             Case{"1 2 3 4/5 6 7 8/9 10 11 12/13 14 0 15", "L", 61'000,
                  "2026-12-15 21:04:05, поле 4 на 4, время 1:01.00, 1 ход"},
         }) {
        HistoryEntry entry = historyGame(c.start, c.solution);
        // Replaces the time historyGame() filled in, which is the same for every game without
        // times.
        entry.timeMs = c.timeMs;
        const ReplayWindow replay(entry);
        EXPECT_EQ(replay.windowTitle(), QStringLiteral("Просмотр игры: ") + QString::fromUtf8(c.about));
        EXPECT_EQ(replay.gameLabel->text(), QStringLiteral("Игра ") + QString::fromUtf8(c.about));
    }
}

TEST_F(ReplayTest, EachStepTheKeysMakeIsToldAsItsNumber)
{
    ReplayWindow replay(historyGame("1 2 3/4 5 6/0 7 8", "LRL"));
    struct Case {
        Qt::Key key;
        const char* told;
        bool cellTold; // a single move: the cell the tile moved into becomes the board's current one
    };
    // The rows share one replay and continue from each other, so their order matters.
    for (const Case& c : {
             Case{Qt::Key_Right, "Ход 1 из 3", true},
             Case{Qt::Key_End, "Ход 3 из 3", false}, // two moves at once: the board is told as a whole
             Case{Qt::Key_Right, "Ход 3 из 3", false}, // at the end: where it stands is told again
             Case{Qt::Key_Left, "Ход 2 из 3", true},
             Case{Qt::Key_Home, "Ход 0 из 3", false},
             Case{Qt::Key_Left, "Ход 0 из 3", false},
         }) {
        // The gap before the key is where a single step puts a tile, forward or back. The first
        // Right moves tile 7 from cell 7 into the gap at 6, so 6 is expected; the later Left moves
        // it back into the gap at 7.
        const int emptied = replay.shown().empty;
        QTest::keyClick(replay.board, c.key);
        EXPECT_EQ(lastAnnouncement(&replay), QString::fromUtf8(c.told));
        EXPECT_EQ(replay.stepLabel->text(), QString::fromUtf8(c.told));
        EXPECT_EQ(currentCell(replay.board), c.cellTold ? emptied : -1) << c.told;
    }
}

TEST_F(ReplayTest, PlayingTellsTheStepAboutOnceASecondAndWhereItStopsButNoCells)
{
    struct Case {
        int speedIndex; // in the choice of a game whose times are known: 0 is its own pace
        // Element i is the step last announced after move i + 1, so a repeated number means that
        // this move was not told.
        std::vector<int> toldAfterEachMove;
    };
    // The first move is told, then the first one at least a second later, and the last. At 2 a
    // second the moves are 500 ms apart, which gives 1, 3, 5, 7 and 8. At the game's own pace move
    // 1 is at 300 ms, move 3 at 2000 is the next at least a second on, then move 6 at 3500, and
    // move 8 because the replay stops there.
    for (const Case& c : {
             Case{1, {1, 1, 3, 3, 5, 5, 7, 8}},       // 2 a second: every other move
             Case{2, {1, 1, 1, 1, 1, 6, 6, 8}},       // 5 a second: every fifth
             Case{4, {1, 1, 1, 1, 1, 1, 1, 8}},       // 25 a second: the first and where it stops
             Case{0, {1, 1, 3, 3, 3, 6, 6, 8}},       // as played: a second of the game's own time
         }) {
        SCOPED_TRACE(c.speedIndex);
        ReplayWindow replay(historyGame(EightStart, EightMoves, EightTimes));
        replay.speedChoice->setCurrentIndex(c.speedIndex);
        QTest::keyClick(replay.board, Qt::Key_Space);
        ASSERT_TRUE(replay.playing());
        // The moves are made here one by one, not by the timer: no event loop runs between them.
        for (std::size_t i = 0; i < c.toldAfterEachMove.size(); ++i) {
            replay.advance();
            EXPECT_EQ(replay.step(), static_cast<int>(i) + 1);
            EXPECT_EQ(lastAnnouncement(&replay), QStringLiteral("Ход %1 из 8").arg(c.toldAfterEachMove[i])) << i;
            EXPECT_EQ(currentCell(replay.board), -1) << "no cell is told while it plays";
        }
        EXPECT_FALSE(replay.playing()) << "it stops at the end";
    }
}

TEST_F(ReplayTest, PausingTellsWhereItStands)
{
    ReplayWindow replay(historyGame(EightStart, EightMoves));
    QTest::keyClick(replay.board, Qt::Key_Space);
    // At the default of 5 a second the second move comes too soon after the first to be told, so
    // it is the pause that has to announce step 2.
    replay.advance();
    replay.advance();
    QTest::keyClick(replay.board, Qt::Key_Space);
    EXPECT_FALSE(replay.playing());
    EXPECT_EQ(lastAnnouncement(&replay), QStringLiteral("Ход 2 из 8"));
}

TEST_F(ReplayTest, TheGamesOwnPaceIsOfferedFirstWhenItsTimesAreKnown)
{
    struct Case {
        const char* what;
        std::vector<std::int64_t> times;
        QStringList speeds;
        QString chosen;
    };
    const QStringList steady{QStringLiteral("2 хода в секунду"), QStringLiteral("5 ходов в секунду"),
                             QStringLiteral("10 ходов в секунду"), QStringLiteral("25 ходов в секунду")};
    // Two times cannot belong to eight moves, so the third case is treated as if no times were
    // known: no own pace is offered and 5 a second is chosen.
    for (const Case& c : {
             Case{"times known", EightTimes, QStringList{QStringLiteral("как игралась")} + steady,
                  QStringLiteral("как игралась")},
             Case{"times not known", {}, steady, QStringLiteral("5 ходов в секунду")},
             Case{"times that do not fit the moves", {300, 600}, steady, QStringLiteral("5 ходов в секунду")},
         }) {
        SCOPED_TRACE(c.what);
        HistoryEntry entry = historyGame(EightStart, EightMoves, c.times);
        const ReplayWindow replay(entry);
        QStringList speeds;
        for (int i = 0; i < replay.speedChoice->count(); ++i)
            speeds << replay.speedChoice->itemText(i);
        EXPECT_EQ(speeds, c.speeds);
        EXPECT_EQ(replay.speedChoice->currentText(), c.chosen);
    }
}

TEST_F(ReplayTest, EachPaceWaitsItsOwnTimeBeforeTheNextMove)
{
    ReplayWindow replay(historyGame(EightStart, EightMoves, EightTimes));
    // The differences between neighbouring times: the first move waits 300 ms from the start, the
    // third 2000 - 600 = 1400.
    const std::vector<int> ownWaits{300, 300, 1400, 100, 100, 1300, 100, 100};
    // Stops before the last step, after which there is no move left to wait for.
    for (int step = 0; step < replay.moveCount(); ++step) {
        replay.goTo(step);
        // The inner loop leaves the fastest speed chosen, so the own pace has to be selected again
        // for this step.
        replay.speedChoice->setCurrentIndex(0);
        EXPECT_TRUE(replay.ownPace());
        EXPECT_EQ(replay.nextDelay(), ownWaits[static_cast<std::size_t>(step)]) << step;
        // The wait is 1000 ms divided by the moves per second: 500, 200, 100 and 40.
        for (const auto& [index, wait] : {std::pair{1, 500}, std::pair{2, 200}, std::pair{3, 100}, std::pair{4, 40}}) {
            replay.speedChoice->setCurrentIndex(index);
            EXPECT_FALSE(replay.ownPace());
            EXPECT_EQ(replay.nextDelay(), wait);
        }
    }
}

TEST_F(ReplayTest, TheSpeedIsSetFromTheKeyboardAndTold)
{
    ReplayWindow replay(historyGame(EightStart, EightMoves, EightTimes));
    struct Case {
        Qt::Key key;
        const char* speed;
    };
    // The keys act on one replay in turn, starting from the game's own pace. At either end of the
    // list a further key changes nothing but the speed is still told.
    for (const Case& c : {
             Case{Qt::Key_Plus, "2 хода в секунду"},
             Case{Qt::Key_Plus, "5 ходов в секунду"},
             Case{Qt::Key_Equal, "10 ходов в секунду"}, // + without Shift
             Case{Qt::Key_Plus, "25 ходов в секунду"},
             Case{Qt::Key_Plus, "25 ходов в секунду"}, // the fastest stays
             Case{Qt::Key_Minus, "10 ходов в секунду"},
             Case{Qt::Key_Minus, "5 ходов в секунду"},
             Case{Qt::Key_Minus, "2 хода в секунду"},
             Case{Qt::Key_Minus, "как игралась"},
             Case{Qt::Key_Minus, "как игралась"},
         }) {
        QTest::keyClick(replay.board, c.key);
        EXPECT_EQ(replay.speedChoice->currentText(), QString::fromUtf8(c.speed));
        EXPECT_EQ(lastAnnouncement(&replay), QStringLiteral("Скорость: ") + QString::fromUtf8(c.speed));
    }

    // While it plays, a new speed takes effect at the next move.
    QTest::keyClick(replay.board, Qt::Key_Space);
    QTest::keyClick(replay.board, Qt::Key_Plus);
    // The keys above ended at the game's own pace, so one plus gives 2 moves a second, a wait of
    // 500 ms, and the next gives 5 a second, 200 ms. Playing is not restarted in between.
    EXPECT_EQ(replay.player->interval(), 500);
    QTest::keyClick(replay.board, Qt::Key_Plus);
    EXPECT_EQ(replay.player->interval(), 200);
}

TEST_F(ReplayTest, TabReachesTheLabelledSpeedAndComesBackToTheBoard)
{
    ReplayWindow replay(historyGame(EightStart, EightMoves));
    replay.show();
    // Tab skips widgets that are not visible, so the window has to be on screen before the focus
    // order is tried.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&replay));
    replay.board->setFocus();
    // Asks the window for its own focus widget, which does not require it to be the active window.
    ASSERT_EQ(replay.focusWidget(), replay.board);
    QTest::keyClick(replay.board, Qt::Key_Tab);
    EXPECT_EQ(replay.focusWidget(), replay.speedChoice);
    QTest::keyClick(replay.speedChoice, Qt::Key_Down);
    EXPECT_EQ(replay.speedChoice->currentText(), QStringLiteral("10 ходов в секунду")) << "its own keys choose";
    QTest::keyClick(replay.speedChoice, Qt::Key_Tab);
    EXPECT_EQ(replay.focusWidget(), replay.board);
    // Qt delivers Shift+Tab as Key_Backtab.
    QTest::keyClick(replay.board, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(replay.focusWidget(), replay.speedChoice);

    // The buddy is what lets the mnemonic of the label move the focus to the list.
    EXPECT_EQ(replay.speedLabel->buddy(), replay.speedChoice);
    EXPECT_EQ(replay.speedLabel->text(), QStringLiteral("&Скорость:")) << "Alt+С reaches it";
    EXPECT_EQ(replay.speedChoice->accessibleName(), QStringLiteral("Скорость"));
    replay.hide();
}

TEST_F(ReplayTest, AGamePlayedInTheWindowIsKeptWithItsTimesAndReplaysAtItsPace)
{
    chooseOther([](TForm2& layout) {
        layout.SpinEdit1->SetValue(3);
        layout.SpinEdit2->SetValue(3);
    });
    form1->N5->trigger();
    script.thenOk();     // "Игра ЗАКОНЧЕНА"
    script.thenCancel(); // the victory dialog
    playToTheEnd();
    form1->history().writer().flush();

    const HistoryRead read = readHistory(HistoryFileName);
    ASSERT_EQ(read.games.size(), 1u);
    const HistoryEntry& game = read.games.front();
    ASSERT_EQ(game.times.size(), static_cast<std::size_t>(game.moves)) << "a new history keeps the times";
    // The last move ends the game, so its time and the game's time must be the same number.
    EXPECT_EQ(game.times.back(), game.timeMs);
    const ReplayWindow replay(game);
    EXPECT_TRUE(replay.ownPace());

    // The statistics read the history without its times; "Просмотреть" reads the game's own.
    form1->statisticsAction->trigger();
    auto* statistics = form1->findChild<StatisticsWindow*>();
    ASSERT_TRUE(statistics);
    // The statistics read the history while the event loop runs, so the button is clicked after
    // that has finished.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !statistics->reading(); }, 10000));
    statistics->replayButton->click();
    auto* opened = statistics->findChild<ReplayWindow*>();
    ASSERT_TRUE(opened);
    EXPECT_TRUE(opened->ownPace());
    // At step 0 the wait is the time of the first move itself; it can match only if the times were
    // read for this replay.
    EXPECT_EQ(opened->nextDelay(), static_cast<int>(game.times.front()));
    opened->close();
}

TEST_F(ReplayTest, ItPlaysToTheEndAtTheGamesOwnPace)
{
    // The waits are 10 and 20 ms, run by the real timer. The second move comes well within a
    // second of the first, so it is told because the replay ends there.
    ReplayWindow replay(historyGame("1 2 3/4 5 6/0 7 8", "L2", {10, 30}));
    ASSERT_TRUE(replay.ownPace());
    QTest::keyClick(replay.board, Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !replay.playing(); }, 2000));
    EXPECT_EQ(replay.shown(), solvedPosition(3, 3));
    EXPECT_EQ(lastAnnouncement(&replay), QStringLiteral("Ход 2 из 2"));
}

} // namespace
} // namespace zertanki
