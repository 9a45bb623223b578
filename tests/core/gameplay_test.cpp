// Game play against a recording window and a hand-driven clock.
#include "support/core/board_fixture.h"
#include "core/gameplay.h"
#include "core/shuffle.h"

namespace zertanki {
namespace {

using namespace std::chrono_literals;
using testing::BoardFixture;

// Stands in for the window: GamePlay calls it, and it counts the calls or keeps the last value for
// the test to read. "unset" and -1 are values the tests do not expect from the game, so finding
// them shows that a call was not made.
class Recorder : public GameView {
public:
    void redrawBoard() override { ++boardRedraws; }
    void redrawCells(std::int16_t a, std::int16_t b) override { cellRedraws.emplace_back(a, b); }
    void showTimeText(const std::string& text) override { timeText = text; }
    void showMoveText(const std::string& text) override { moveText = text; }
    void setClockInterval(int milliseconds) override { clockInterval = milliseconds; }
    void finishGame() override { ++finishes; }

    int boardRedraws = 0;
    std::vector<std::pair<int, int>> cellRedraws;
    std::string timeText = "unset";
    std::string moveText = "unset";
    int clockInterval = -1;
    int finishes = 0;
};

class FakeClock : public MonotonicClock {
public:
    // Time stands still until a test moves it. It starts away from zero, so a StartTime left at
    // zero cannot pass for one taken from the clock.
    std::chrono::milliseconds now() const override { return time; }
    std::chrono::milliseconds time{1'000'000};
};

class GamePlayTest : public ::testing::Test {
protected:
    // A fixed seed makes each test's shuffle the same on every run.
    GamePlayTest() { seedRandom(42u); }
    // MoveCount is a global, so a count left here would leak into the next test.
    ~GamePlayTest() override { MoveCount = 0; }

    BoardFixture fixture;
    Recorder view;
    FakeClock clock;
    // Declared after view and clock, which it refers to: members are built in this order and
    // destroyed in reverse.
    GamePlay game{view, clock};
};

TEST_F(GamePlayTest, NewGameShufflesRedrawsAndStartsCountAndClock)
{
    setBoardLayout(4, 4);
    game.NewGame();
    EXPECT_FALSE(IsSolved());
    EXPECT_EQ(view.boardRedraws, 1);
    EXPECT_EQ(view.clockInterval, 50);
    EXPECT_EQ(view.moveText, "Количество ходов:0");
    EXPECT_EQ(view.timeText, "unset") << "the first tick writes the time";
    EXPECT_EQ(StartTime, clock.time);
}

TEST_F(GamePlayTest, StopGameClearsTheTextsAndStopsTheClock)
{
    setBoardLayout(4, 4);
    game.NewGame();
    // Set by hand, so the zero expected below proves a reset and not a count that never moved.
    MoveCount = 12;
    game.StopGame();
    EXPECT_EQ(view.clockInterval, 0);
    EXPECT_EQ(view.timeText, "Время:");
    EXPECT_EQ(view.moveText, "Количество ходов:");
    EXPECT_EQ(MoveCount, 0u);
}

TEST_F(GamePlayTest, TickShowsTheElapsedTimeRightAfterTheLabel)
{
    setBoardLayout(4, 4);
    game.NewGame();
    // 83 whole seconds and 999 ms: the display cuts the fraction off, giving 1:23 and not 1:24.
    clock.time += 83'999ms;
    game.Tick();
    EXPECT_EQ(view.timeText, "Время:0:01:23");
    // The US format writes the elapsed time as a time of day, so zero hours read as 12 AM.
    game.setTimeFormat(TimeFormat::usEnglish());
    game.Tick();
    EXPECT_EQ(view.timeText, "Время:12:01:23 AM");
}

TEST_F(GamePlayTest, AGameLongerThanADayShowsItsFullHours)
{
    setBoardLayout(4, 4);
    game.NewGame();
    // The hours must not wrap at 24, which would show 1:00:05.
    clock.time += 25h + 5s;
    game.Tick();
    EXPECT_EQ(view.timeText, "Время:25:00:05");
}

TEST_F(GamePlayTest, PressesThatAreNotMovesChangeNothing)
{
    BoardFixture::load("1 2 3/4 0 6/7 5 8");
    const std::string before = BoardFixture::text();
    // With the empty cell at 4, cells 0, 2, 6 and 8 touch it only diagonally, 4 is the empty cell
    // itself, and -1 and 9 lie off the board.
    for (int p : {0, 2, 4, 6, 8, -1, 9}) {
        const auto pos = static_cast<std::int16_t>(p);
        SCOPED_TRACE(pos);
        game.TryMove(pos);
        EXPECT_EQ(BoardFixture::text(), before);
        EXPECT_EQ(MoveCount, 0u);
        EXPECT_TRUE(view.cellRedraws.empty());
    }
}

TEST_F(GamePlayTest, ASolvedBoardAcceptsNoMove)
{
    setBoardLayout(3, 3);
    ResetBoard();
    // Cell 7 is next to the empty cell, so the solved board is the one reason to refuse.
    game.TryMove(7);
    EXPECT_EQ(BoardFixture::text(), "1 2 3/4 5 6/7 8 0");
    EXPECT_EQ(MoveCount, 0u);
}

TEST_F(GamePlayTest, AMoveSwapsRedrawsTheTwoCellsAndCounts)
{
    BoardFixture::load("1 2 3/4 0 6/7 5 8");
    game.TryMove(1);
    EXPECT_EQ(BoardFixture::text(), "1 0 3/4 2 6/7 5 8");
    ASSERT_EQ(view.cellRedraws.size(), 1u);
    // The pressed cell comes first, then the cell that was empty.
    EXPECT_EQ(view.cellRedraws[0], std::make_pair(1, 4));
    EXPECT_EQ(MoveCount, 1u);
    EXPECT_EQ(view.moveText, "Количество ходов:1");
    EXPECT_EQ(view.finishes, 0);
}

TEST_F(GamePlayTest, TheSolvingMoveRunsTheFinishOnce)
{
    BoardFixture::load("1 2 3/4 5 6/7 0 8");
    game.TryMove(8);
    EXPECT_TRUE(IsSolved());
    EXPECT_EQ(view.finishes, 1);
    // Cells 7 and 5 both adjoin the empty cell 8, so these presses would be moves if the game were
    // not over.
    game.TryMove(7);
    game.TryMove(5);
    EXPECT_EQ(view.finishes, 1);
    EXPECT_EQ(MoveCount, 1u);
    EXPECT_EQ(view.moveText, "Количество ходов:1");
}

TEST_F(GamePlayTest, ANewGameDuringAGameRestartsCountAndClock)
{
    setBoardLayout(4, 4);
    game.NewGame();
    MoveCount = 30;
    // Without this step the old and the new start would be equal and the restart could not be
    // seen.
    clock.time += 10min;
    game.NewGame();
    EXPECT_EQ(MoveCount, 0u);
    EXPECT_EQ(StartTime, clock.time);
    EXPECT_EQ(game.elapsedText(), "0:00:00");
}

TEST_F(GamePlayTest, StopClockLeavesTextsCountAndStartAlone)
{
    BoardFixture::load("1 2 3/4 5 6/7 0 8");
    // load() lays out a board without starting a game, so the running clock is set by hand for
    // stopClock() to stop.
    view.clockInterval = 50;
    game.TryMove(8);
    game.stopClock();
    EXPECT_EQ(view.clockInterval, 0);
    EXPECT_EQ(view.moveText, "Количество ходов:1");
    EXPECT_EQ(MoveCount, 1u);
}

} // namespace
} // namespace zertanki
