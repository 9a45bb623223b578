// The game session as a value, and game play recording into it.
#include "support/core/board_fixture.h"
#include "core/gameplay.h"
#include "core/notation.h"
#include "core/session.h"
#include "core/shuffle.h"

#include <map>
#include <queue>

namespace zertanki {
namespace {

using namespace std::chrono_literals;
using testing::BoardFixture;

// Drives a game session through its life, first directly with times passed in as arguments, then
// through GamePlay with a clock moved by hand. A session is begun or restored, takes moves while
// it runs, and ends by finish, which yields the finished value, or by stop, which yields none.
// Times come out relative to the game's own start, with pauses taken off. The GamePlay tests
// shuffle a real board, solve it by search and check that the recorded moves lead from the
// recorded start to the solved board.
Position at(const char* text)
{
    // The result is dereferenced unchecked, so the text must be a position that the parser
    // accepts.
    return *parsePosition(text);
}

TEST(GameSession, APlayedGameYieldsItsFinishedValue)
{
    GameSession session;
    EXPECT_EQ(session.phase(), Phase::Idle);
    // Before the first begin there is no start to give, which is distinct from the state after
    // stop, where the last start remains.
    EXPECT_FALSE(session.start());
    session.begin(at("1 2 3/4 5 6/0 7 8"), Tiles::Picture, 10'000ms);
    EXPECT_TRUE(session.running());
    // The session is given clock readings, not durations: begun at 10'000, a move at 11'200 is
    // stored as 1'200 ms.
    session.record(Slide::Left, 11'200ms);
    session.record(Slide::Left, 12'345ms);
    const FinishedGame& game = session.finish(12'345ms);

    // The empty cell is at the lower left, so two left slides bring 7 and then 8 home. The last
    // move's time, 12'345 - 10'000 = 2'345 ms, is also the time of the whole game.
    const FinishedGame expected{3, 3, Tiles::Picture, 2'345ms, 2, Ranking::Ranked, at("1 2 3/4 5 6/0 7 8"),
                                {Slide::Left, Slide::Left}, {1'200ms, 2'345ms}};
    EXPECT_EQ(game, expected);
    EXPECT_EQ(session.phase(), Phase::Finished);
    EXPECT_EQ(session.moves().back(), (TimedMove{Slide::Left, 2'345ms}));
    EXPECT_TRUE(isSolved(*played(game.start, game.solution)));
}

// A hint lowers Ranked to Hint, but must not turn Given into Hint, and has no effect once the game
// is stopped. The stopped case also shows that stop leaves the ranking as it was.
TEST(GameSession, TheHintCostsTheRankingOfARunningGameOnly)
{
    struct Case {
        const char* what;
        Ranking startedAs;
        bool running;
        Ranking after;
    };
    for (const Case& c : {Case{"a shuffled game", Ranking::Ranked, true, Ranking::Hint},
                          Case{"a given start stays given", Ranking::Given, true, Ranking::Given},
                          Case{"no game runs", Ranking::Ranked, false, Ranking::Ranked}}) {
        GameSession session;
        session.begin(at("1 2 3/4 5 6/7 0 8"), Tiles::Numbers, 0ms, c.startedAs);
        if (!c.running)
            session.stop();
        session.markHinted();
        EXPECT_EQ(session.ranking(), c.after) << c.what;
        EXPECT_EQ(session.mayRank(), c.after == Ranking::Ranked) << c.what;
    }
}

TEST(GameSession, ANewGameStartsAfreshAndRankedButTheFinishedOneIsKept)
{
    GameSession session;
    session.begin(at("1 2 3/4 5 6/7 0 8"), Tiles::Numbers, 0ms);
    session.markHinted();
    session.record(Slide::Left, 500ms);
    // Kept as a value and not a reference, so that the comparison after the second begin is
    // against an independent copy.
    const FinishedGame first = session.finish(500ms);

    session.begin(at("1 2 3/4 0 6/7 5 8"), Tiles::Numbers, 9'000ms);
    EXPECT_TRUE(session.mayRank());
    EXPECT_TRUE(session.moves().empty());
    // The second game began at 9'000, so 9'250 reads as 250 ms; nothing of the first game's 500 ms
    // carries over.
    EXPECT_EQ(session.elapsed(9'250ms), 250ms);
    EXPECT_EQ(session.start(), at("1 2 3/4 0 6/7 5 8"));
    // Beginning another game does not clear the last finished one; the assertion guards the
    // dereference below.
    ASSERT_TRUE(session.finished());
    EXPECT_EQ(*session.finished(), first);
    EXPECT_EQ(first.ranking, Ranking::Hint);

    session.stop();
    EXPECT_FALSE(session.running());
    EXPECT_EQ(session.start(), at("1 2 3/4 0 6/7 5 8")) << "the start of the last game stays known";
    session.record(Slide::Up, 9'500ms);
    EXPECT_TRUE(session.moves().empty()) << "no move is recorded while no game runs";
}

TEST(GameSession, MovesAreTimedOnTheGamesClockUnlessTheGameWasResumed)
{
    struct Case {
        const char* what;
        bool resumed;
        std::vector<std::chrono::milliseconds> times;
    };
    // Played through, the second move comes at 15'500 - 9'000 - 5'000 paused = 1'500 ms. For the
    // resumed game the list stays empty even though the last move is made after the restore,
    // because a partial list would not match the moves.
    for (const Case& c : {Case{"played through, a pause not counted", false, {1'000ms, 1'500ms}},
                          Case{"resumed after an interruption: its earlier moves' times are lost", true, {}}}) {
        GameSession session;
        const Position start = at("1 2 3/4 5 6/7 0 8");
        if (c.resumed) {
            session.restore(start, Tiles::Numbers, {Slide::Right}, 700ms, Ranking::Ranked, 10'000ms);
        } else {
            session.begin(start, Tiles::Numbers, 9'000ms);
            session.record(Slide::Right, 10'000ms);
        }
        session.pause(10'100ms);
        session.resume(15'100ms);
        session.record(Slide::Left, 15'500ms);
        // Right and then Left leave the board as it began, unsolved, so finish relies on its
        // caller to decide when the game is over.
        EXPECT_EQ(session.finish(15'500ms).times, c.times) << c.what;
    }
    GameSession session;
    // Restoring first puts the session in the state without move times, which the following begin
    // must reset.
    session.restore(at("1 2 3/4 5 6/7 0 8"), Tiles::Numbers, {}, 700ms, Ranking::Ranked, 10'000ms);
    session.begin(at("1 2 3/4 5 6/7 0 8"), Tiles::Numbers, 20'000ms);
    session.record(Slide::Left, 20'300ms);
    EXPECT_EQ(session.finish(20'300ms).times, std::vector{300ms}) << "the next game is timed again";
}

// Time stands still until a test adds to it. The nonzero initial value makes a clock reading
// differ from a time counted from the game's start, so a forgotten subtraction would show.
class FakeClock : public MonotonicClock {
public:
    std::chrono::milliseconds now() const override { return time; }
    std::chrono::milliseconds time{50'000};
};

// Discards the drawing and texts and counts the finishes, so a test can tell one finish from none
// or a repeated one.
class SilentView : public GameView {
public:
    void redrawBoard() override {}
    void redrawCells(std::int16_t, std::int16_t) override {}
    void showTimeText(const std::string&) override {}
    void showMoveText(const std::string&) override {}
    void setClockInterval(int) override {}
    void finishGame() override { ++finishes; }
    int finishes = 0;
};

// The fewest moves from a 3x3 position, as cells to press, by a breadth-first search back from it.
std::vector<int> shortestPresses(const Position& from)
{
    // Maps the cells of each position reached to the cells it was reached from and the cell
    // pressed to get there.
    std::map<std::vector<std::uint8_t>, std::pair<std::vector<std::uint8_t>, int>> cameFrom;
    std::queue<Position> open;
    open.push(from);
    // The press of -1 marks the origin and ends the walk back. If the origin is already solved,
    // the result is empty.
    cameFrom[from.cells] = {{}, -1};
    while (!open.empty()) {
        const Position here = open.front();
        open.pop();
        if (isSolved(here)) {
            std::vector<int> presses;
            // The walk runs from the solved board to the origin, so each press goes in at the
            // front. From 1 2 3/4 5 6/0 7 8 the result is 7, 8.
            for (auto cells = here.cells; cameFrom[cells].second >= 0; cells = cameFrom[cells].first)
                presses.insert(presses.begin(), cameFrom[cells].second);
            return presses;
        }
        for (const Slide direction : {Slide::Left, Slide::Right, Slide::Up, Slide::Down}) {
            const int cell = tileToSlide(here, direction);
            // A negative cell means that no tile can slide in this direction, as when the empty
            // cell is at the edge.
            if (cell < 0)
                continue;
            const Position next = slid(here, cell);
            // Insertion succeeds just for a position not met before. As the queue yields positions
            // by distance, the first way found is a shortest one, and no position is queued twice.
            if (cameFrom.emplace(next.cells, std::make_pair(here.cells, cell)).second)
                open.push(next);
        }
    }
    return {};
}

TEST(GamePlaySession, TheRecordedMovesReplayFromTheStartToTheBoardAndTheFinish)
{
    BoardFixture fixture;
    SilentView view;
    FakeClock clock;
    // Declared after the view and the clock it works with, so that it is destroyed before them.
    GamePlay game(view, clock);
    // A fixed seed makes the shuffled start repeatable.
    seedRandom(7u);
    setBoardLayout(3, 3);
    game.setTiles(Tiles::Numbers);
    game.NewGame();
    ASSERT_TRUE(game.session().running());
    EXPECT_EQ(game.session().start(), currentPosition());

    // A press beside no empty cell is no move and is not recorded.
    const int empty = currentPosition().empty;
    // Corner 0 serves unless it is the empty cell itself. With the empty cell at 1 or 3 the corner
    // is beside it, and the check below skips the press, which would be a real move.
    const int far = empty == 0 ? 8 : 0;
    if (!canSlide(currentPosition(), far))
        game.TryMove(static_cast<std::int16_t>(far));
    EXPECT_TRUE(game.session().moves().empty());

    const std::vector<int> presses = shortestPresses(currentPosition());
    for (std::size_t i = 0; i < presses.size(); ++i) {
        // Advancing before each press puts press i at 400 * (i + 1) ms, the figure expected of its
        // recorded time below.
        clock.time += 400ms;
        game.TryMove(static_cast<std::int16_t>(presses[i]));
        // The last press finishes the game, so the running position is compared just for the
        // presses before it.
        if (i + 1 < presses.size()) {
            EXPECT_EQ(game.session().current(), currentPosition());
        }
    }
    ASSERT_EQ(view.finishes, 1);
    ASSERT_TRUE(game.session().finished());
    const FinishedGame& finished = *game.session().finished();
    EXPECT_EQ(finished.moves, static_cast<int>(presses.size()));
    EXPECT_EQ(finished.time, 400ms * static_cast<int>(presses.size()));
    EXPECT_EQ(played(finished.start, finished.solution), solvedPosition(3, 3));
    ASSERT_EQ(finished.times.size(), presses.size());
    for (std::size_t i = 0; i < presses.size(); ++i)
        EXPECT_EQ(finished.times[i], 400ms * static_cast<int>(i + 1)) << "move " << i;
    EXPECT_FALSE(game.session().running());
}

// Stopping returns the session to Idle and not Finished, and leaves no finished value behind.
TEST(GamePlaySession, StoppingAbandonsTheGame)
{
    BoardFixture fixture;
    SilentView view;
    FakeClock clock;
    GamePlay game(view, clock);
    setBoardLayout(4, 4);
    game.NewGame();
    game.StopGame();
    EXPECT_EQ(game.session().phase(), Phase::Idle);
    EXPECT_FALSE(game.session().finished());
}

} // namespace
} // namespace zertanki
