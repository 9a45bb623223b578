// The solver against the truth: breadth-first distances on small boards, Korf's instances of known length,
// damaged table files, and big boards whose hints must end solved.
#include "solver/anytime.h"
#include "solver/nearshortest.h"
#include "solver/reduction.h"
#include "solver/solver.h"
#include "support/solver/solved.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <future>
#include <memory>
#include <fstream>
#include <thread>
#include <queue>
#include <random>
#include <sstream>
#include <tuple>
#include <unordered_map>

#include <sys/stat.h>

namespace zertanki {
namespace {

namespace fs = std::filesystem;

// Tables built once for the whole run of the tests: each test is a process of its own.
Solver& sharedSolver()
{
    static Solver solver(ZERTANKI_TABLE_CACHE);
    return solver;
}

std::string key(const Position& position)
{
    return std::string(position.cells.begin(), position.cells.end());
}

// Every position's distance from the goal, up to a depth, by breadth-first search.
std::unordered_map<std::string, int> distances(int cols, int rows, int maxDepth)
{
    std::unordered_map<std::string, int> found;
    std::queue<Position> queue;
    const Position goal = solvedPosition(cols, rows);
    found.emplace(key(goal), 0);
    queue.push(goal);
    while (!queue.empty()) {
        const Position position = queue.front();
        queue.pop();
        const int depth = found.at(key(position));
        if (depth == maxDepth)
            continue;
        for (const Slide slide : {Slide::Left, Slide::Right, Slide::Up, Slide::Down}) {
            const int cell = tileToSlide(position, slide);
            if (cell < 0)
                continue;
            Position next = slid(position, cell);
            if (found.emplace(key(next), depth + 1).second)
                queue.push(std::move(next));
        }
    }
    return found;
}

// Plays the moves; they must all be legal and end solved.
::testing::AssertionResult solves(Position position, const Moves& moves)
{
    for (std::size_t i = 0; i < moves.size(); ++i) {
        if (!canSlide(position, moves[i]))
            return ::testing::AssertionFailure() << "move " << i << " slides cell " << moves[i] << " of "
                                                 << positionText(position);
        slideInPlace(position, moves[i]);
    }
    if (!isSolved(position))
        return ::testing::AssertionFailure() << "ends in " << positionText(position);
    return ::testing::AssertionSuccess();
}

Position randomWalk(int cols, int rows, int steps, std::mt19937& random)
{
    Position position = solvedPosition(cols, rows);
    for (int i = 0; i < steps; ++i) {
        const int cell = tileToSlide(position, static_cast<Slide>(random() % 4));
        if (cell >= 0)
            slideInPlace(position, cell);
    }
    return position;
}

// count random moves made from at, which ends where they lead.
Moves wander(Position& at, std::size_t count, std::mt19937& random)
{
    Moves moves;
    while (moves.size() < count) {
        const int cell = tileToSlide(at, static_cast<Slide>(random() % 4));
        if (cell >= 0) {
            moves.push_back(cell);
            slideInPlace(at, cell);
        }
    }
    return moves;
}

// A way home that first wanders off: sixty random moves, then the solver's first answer from there.
Moves wanderedHome(const Position& position, std::mt19937& random)
{
    Position at = position;
    Moves moves = wander(at, 60, random);
    const std::optional<Answer> home = sharedSolver().solve(at, nullptr, std::chrono::milliseconds(0));
    EXPECT_TRUE(home);
    if (home)
        moves.insert(moves.end(), home->moves.begin(), home->moves.end());
    return moves;
}

TEST(PlacementIndex, NumbersEveryPlacementOnceAndReadsItBack)
{
    const PlacementIndex index(6, 3);
    ASSERT_EQ(index.size(), 120u);
    std::vector<bool> used(index.size());
    for (std::uint8_t a = 0; a < 6; ++a)
        for (std::uint8_t b = 0; b < 6; ++b)
            for (std::uint8_t c = 0; c < 6; ++c) {
                if (a == b || b == c || a == c)
                    continue;
                const std::uint8_t cells[] = {a, b, c};
                const std::size_t rank = index.rank(cells);
                ASSERT_LT(rank, index.size());
                EXPECT_FALSE(used[rank]);
                used[rank] = true;
                std::uint8_t back[3];
                index.unrank(rank, back);
                EXPECT_TRUE(std::equal(back, back + 3, cells));
            }
}

TEST(ExactSolver, EveryThreeByThreePositionSampledTakesItsBreadthFirstDistance)
{
    const auto truth = distances(3, 3, 40);
    ASSERT_EQ(truth.size(), 181440u);
    const auto solver = sharedSolver().exactSolver(3, 3);
    ASSERT_TRUE(solver);
    std::mt19937 random(3);
    int checked = 0;
    for (const auto& [cells, depth] : truth) {
        if (random() % 400 != 0)
            continue;
        const Position position = *positionFromCells(3, 3, std::vector<std::uint8_t>(cells.begin(), cells.end()));
        const std::optional<Moves> moves = solver->solve(position);
        ASSERT_TRUE(moves);
        EXPECT_EQ(static_cast<int>(moves->size()), depth) << positionText(position);
        EXPECT_TRUE(solves(position, *moves));
        EXPECT_LE(solver->lowerBound(position), depth);
        ++checked;
    }
    EXPECT_GT(checked, 300);
}

TEST(ExactSolver, ShortPositionsOfNarrowBoardsTakeTheirBreadthFirstDistance)
{
    for (const auto& [cols, rows] : {std::pair{4, 3}, std::pair{3, 4}, std::pair{3, 5}, std::pair{5, 3}}) {
        const auto truth = distances(cols, rows, 16);
        const auto solver = sharedSolver().exactSolver(cols, rows);
        ASSERT_TRUE(solver);
        std::mt19937 random(static_cast<unsigned>(cols * 10 + rows));
        for (const auto& [cells, depth] : truth) {
            if (depth < 12 || random() % 500 != 0)
                continue;
            const auto position = *positionFromCells(cols, rows, std::vector<std::uint8_t>(cells.begin(), cells.end()));
            const std::optional<Moves> moves = solver->solve(position);
            ASSERT_TRUE(moves);
            EXPECT_EQ(static_cast<int>(moves->size()), depth) << cols << "x" << rows << ": " << positionText(position);
            EXPECT_TRUE(solves(position, *moves));
        }
    }
}

// 3x5's own tables take long to build: a solver with none in its cache answers at once on quicker tables, as
// short, and builds its own meanwhile.
TEST(Solver, ANarrowBoardWithoutItsTablesIsAnsweredShortestOnQuickerOnes)
{
    Solver solver("");
    for (const auto& [cols, rows] : {std::pair{3, 5}, std::pair{5, 3}}) {
        const auto truth = distances(cols, rows, 14);
        const auto exact = solver.exactSolver(cols, rows);
        ASSERT_TRUE(exact);
        std::mt19937 random(static_cast<unsigned>(cols * 100 + rows));
        for (const auto& [cells, depth] : truth) {
            if (depth < 10 || random() % 300 != 0)
                continue;
            const auto position = *positionFromCells(cols, rows, std::vector<std::uint8_t>(cells.begin(), cells.end()));
            EXPECT_LE(exact->lowerBound(position), depth);
            const std::optional<Moves> moves = exact->solve(position);
            ASSERT_TRUE(moves);
            EXPECT_EQ(static_cast<int>(moves->size()), depth) << cols << "x" << rows << ": " << positionText(position);
            EXPECT_TRUE(solves(position, *moves));
        }
    }
}

TEST(Solver, ANarrowBoardsOwnTablesAreBuiltMeanwhileThenUsedAndCached)
{
    const fs::path folder = fs::temp_directory_path() / ("zertanki-long-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    {
        Solver solver(folder.string());
        const auto quick = solver.exactSolver(5, 3);
        ASSERT_TRUE(quick);
        // Not a measure of how soon: a build that never ends hangs here.
        for (int i = 0; i < 3000 && !solver.hasTables(3, 5); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ASSERT_TRUE(solver.hasTables(3, 5));
        const auto own = solver.exactSolver(3, 5);
        ASSERT_TRUE(own);
        EXPECT_GT(own->memoryBytes(), quick->memoryBytes());
        const Position position = *parsePosition("5 4 8 3 1/10 0 2 7 6/14 9 13 12 11");
        const std::optional<Answer> answer = solver.solve(position);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->length(), 78);
    }
    Solver later(folder.string());
    EXPECT_TRUE(later.exactSolver(3, 5));
    EXPECT_TRUE(later.hasTables(5, 3)) << "read from the cache, not built again";
    fs::remove_all(folder);
}

TEST(Solver, AStopEndsTheBuildOfANarrowBoardsOwnTables)
{
    auto solver = std::make_unique<Solver>("");
    ASSERT_TRUE(solver->exactSolver(3, 5));
    // Destroyed while its own tables build: the build stops, or this never returns.
    solver.reset();
    SUCCEED();
}

TEST(ExactSolver, AWideBoardTakesAsManyMovesAsItsTallTranspose)
{
    // Long positions of the 3x5 board (their lengths from its tables), and the same turned into 5x3 ones, which
    // are searched through the 3x5 tables and must be answered on their own board.
    const std::pair<const char*, int> cases[] = {
        {"14 11 12/13 10 9/8 5 7/6 2 4/0 3 1", 74},
        {"12 13 10/11 14 8/7 9 1/2 5 6/0 3 4", 72},
        {"0 7 8/11 6 13/12 14 10/9 5 1/2 3 4", 60},
    };
    for (const auto& [text, length] : cases) {
        const Position tall = *parsePosition(text);
        const Position wide = transposed(tall);
        for (const Position& position : {tall, wide}) {
            const auto solver = sharedSolver().exactSolver(position.cols, position.rows);
            ASSERT_TRUE(solver);
            const std::optional<Moves> moves = solver->solve(position);
            ASSERT_TRUE(moves);
            EXPECT_EQ(static_cast<int>(moves->size()), length) << position.cols << "x" << position.rows << ": " << text;
            EXPECT_TRUE(solves(position, *moves)) << text;
            EXPECT_LE(solver->lowerBound(position), length);
        }
    }
}

TEST(ExactSolver, ASearchSharedAmongThreadsStopsWhenAsked)
{
    // One of the longest positions of 5x3 (78 moves), searched for seconds here: stopped after a moment, it
    // returns nothing, and soon.
    const Position position = *parsePosition("5 4 8 3 1/10 0 2 7 6/14 9 13 12 11");
    const auto solver = sharedSolver().exactSolver(5, 3);
    ASSERT_TRUE(solver);
    std::atomic<bool> stop{false};
    auto search = std::async(std::launch::async, [&] { return solver->solve(position, StopFlags{&stop}); });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    stop = true;
    ASSERT_EQ(search.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_FALSE(search.get());
}

TEST(ExactSolver, KorfsShorterInstancesTakeTheirPublishedLength)
{
    const auto instances = testing::readKorfInstances(ZERTANKI_KORF100);
    ASSERT_EQ(instances.size(), 100u) << ZERTANKI_KORF100;
    int solved = 0;
    for (const auto& [length, position] : instances) {
        if (length > 46)
            continue;
        const std::optional<Answer> answer = sharedSolver().solve(position);
        ASSERT_TRUE(answer);
        EXPECT_TRUE(answer->exact);
        EXPECT_EQ(answer->length(), length) << positionText(position);
        EXPECT_TRUE(solves(position, answer->moves));
        ++solved;
    }
    EXPECT_EQ(solved, 14);
}

TEST(Solver, ASolvedPositionNeedsNoMove)
{
    const std::optional<Answer> answer = Solver("").solve(solvedPosition(10, 10));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->length(), 0);
}

TEST(Solver, AStopRequestedBeforehandReturnsNothing)
{
    std::atomic<bool> cancel{true};
    Solver solver("");
    EXPECT_FALSE(solver.solve(*parsePosition("0 1 2/3 4 5/6 7 8"), &cancel));
    solver.stop();
    EXPECT_FALSE(solver.solve(*parsePosition("1 2 3/4 5 6/7 0 8")));
}

TEST(PatternDatabase, ABuildStoppedWhileItRunsEndsWithoutATable)
{
    // The 4x4 board's big group takes seconds to build: stopped a moment after it starts, it gives up.
    std::atomic<bool> stop{false};
    std::thread raiser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        stop.store(true);
    });
    const auto table = PatternDatabase::build(4, 4, ExactSolver::tileGroups(4, 4)[0], StopFlags{&stop});
    raiser.join();
    EXPECT_FALSE(table);
}

TEST(Solver, ABuildTellsHowFarItIs)
{
    Solver solver("");
    EXPECT_FALSE(solver.buildPercent()) << "no build runs";
    std::thread build([&] { solver.exactSolver(4, 4); });
    std::optional<int> seen;
    for (int i = 0; i < 2000 && !seen; ++i) {
        seen = solver.buildPercent();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    solver.stop();
    build.join();
    ASSERT_TRUE(seen);
    EXPECT_GE(*seen, 0);
    EXPECT_LE(*seen, 99);
    EXPECT_FALSE(solver.buildPercent()) << "nothing builds once it has ended";
}

// A big board searched for `time`: its answer and every one told before it replay to the solved board, each told
// one shorter than the one before, the last the answer.
void expectAnswersSolvedEachShorter(const Position& position, std::chrono::milliseconds time)
{
    const std::string board = std::to_string(position.cols) + "x" + std::to_string(position.rows);
    std::vector<Answer> told;
    const std::optional<Answer> answer =
        sharedSolver().solve(position, nullptr, time, [&](const Answer& better) { told.push_back(better); });
    ASSERT_TRUE(answer) << board;
    EXPECT_FALSE(answer->exact);
    EXPECT_TRUE(solves(position, answer->moves)) << board;
    ASSERT_FALSE(told.empty()) << board;
    EXPECT_EQ(told.back().moves, answer->moves);
    for (std::size_t i = 0; i < told.size(); ++i) {
        EXPECT_TRUE(solves(position, told[i].moves)) << board << ", answer " << i;
        if (i > 0) {
            EXPECT_LT(told[i].length(), told[i - 1].length());
        }
    }
}

// Every answer a big board is given, the first and each shorter one after it, replays to the solved board.
TEST(Solver, BigBoardsAnswersAllEndSolvedEachShorterThanTheOneBefore)
{
    std::mt19937 random(17);
    for (const auto& [cols, rows] :
         {std::pair{3, 6}, std::pair{6, 3}, std::pair{5, 4}, std::pair{4, 5}, std::pair{5, 5}, std::pair{3, 10},
          std::pair{10, 3}, std::pair{4, 10}, std::pair{10, 4}, std::pair{6, 5}, std::pair{6, 6}, std::pair{7, 7},
          std::pair{8, 6}, std::pair{6, 9}, std::pair{9, 6}, std::pair{7, 9}, std::pair{8, 8}, std::pair{9, 9},
          std::pair{5, 10}, std::pair{10, 9}, std::pair{10, 10}}) {
        for (int round = 0; round < 2; ++round)
            expectAnswersSolvedEachShorter(randomWalk(cols, rows, cols * rows * 100, random),
                                           std::chrono::milliseconds(300));
    }
}

// Every shape from 3x6 to 10x10 is reduced to its last part and solved, by the narrowest beam (a single board,
// which must never be left without a way on), the first answer's, and two beams at once weighing the later steps
// otherwise: the moves replay to the solved board.
TEST(Reduction, EveryShapeFromThreeBySixToTenByTenEndsSolvedWhateverTheBeam)
{
    std::mt19937 random(29);
    std::shared_ptr<const ExactSolver> small;
    const auto smallSolver = [&](int c, int r) {
        small = sharedSolver().exactSolver(c, r);
        return small.get();
    };
    for (int cols = 3; cols <= 10; ++cols) {
        for (int rows = 3; rows <= 10; ++rows) {
            if (cols * rows <= MaxExactCells)
                continue;
            const Position position = randomWalk(cols, rows, cols * rows * 100, random);
            for (const std::vector<BeamSettings>& beams :
                 {std::vector{BeamSettings{1, 3}}, std::vector{BeamSettings{FirstReductionWidth, 3}},
                  std::vector{BeamSettings{64, 2}, BeamSettings{64, 5}}}) {
                const std::optional<Moves> moves = reduceAndSolve(position, smallSolver, {}, beams);
                ASSERT_TRUE(moves) << cols << "x" << rows;
                EXPECT_TRUE(solves(position, *moves)) << cols << "x" << rows << ", width " << beams.front().width;
            }
        }
    }
}

// A reduction stopped at a part of a given shape leaves every tile outside it home and the part as the board
// the moves reach, its tiles numbered by their homes in it; a part the reduction never passes is not asked for.
TEST(Reduction, APartLeftHasEveryOtherTileHome)
{
    std::mt19937 random(31);
    for (const auto& [cols, rows] : {std::pair{10, 10}, std::pair{6, 9}, std::pair{9, 6}, std::pair{5, 7}, std::pair{8, 5}}) {
        const Position position = randomWalk(cols, rows, cols * rows * 100, random);
        for (const std::size_t width : {std::size_t{1}, std::size_t{200}}) {
            const std::optional<std::vector<ReducedBoard>> reduced = reduceTo(position, 5, 5, {}, {BeamSettings{width, 3}});
            ASSERT_TRUE(reduced);
            ASSERT_FALSE(reduced->empty());
            for (const ReducedBoard& board : *reduced) {
                Position at = position;
                for (const int cell : board.moves) {
                    ASSERT_TRUE(canSlide(at, cell));
                    slideInPlace(at, cell);
                }
                ASSERT_EQ(board.part.cols, 5);
                ASSERT_EQ(board.part.rows, 5);
                EXPECT_EQ(board.left, cols - 5);
                EXPECT_EQ(board.top, rows - 5);
                for (int cell = 0; cell < at.cellCount(); ++cell) {
                    const int x = cell % cols;
                    const int y = cell / cols;
                    if (x < board.left || y < board.top) {
                        EXPECT_EQ(at.tileAt(cell), cell + 1) << cols << "x" << rows << ", cell " << cell;
                    } else {
                        const int tile = at.tileAt(cell);
                        const int local = (y - board.top) * 5 + x - board.left;
                        const int expected =
                            tile == 0 ? 0 : ((tile - 1) / cols - board.top) * 5 + (tile - 1) % cols - board.left + 1;
                        EXPECT_EQ(board.part.tileAt(local), expected) << cols << "x" << rows << ", cell " << cell;
                    }
                }
            }
        }
    }
}

// A stop raised before a reduction starts ends it, and its tables' build, without an answer; the tables of the
// biggest board stay within the memory allowed for a shape.
TEST(Reduction, AStopRaisedBeforehandEndsItAndTheTablesStayWithinTheirMemory)
{
    std::mt19937 random(37);
    const Position position = randomWalk(9, 8, 7200, random);
    const std::atomic<bool> stopped{true};
    EXPECT_FALSE(reduceTo(position, 5, 5, StopFlags{&stopped}));
    EXPECT_FALSE(reduceAndSolve(position, [](int, int) { return nullptr; }, StopFlags{&stopped}));
    ASSERT_TRUE(reduceTo(randomWalk(10, 10, 10000, random), 5, 5));
    EXPECT_GT(reductionTableBytes(10, 10), std::size_t{0});
    EXPECT_LE(reductionTableBytes(10, 10), std::size_t{64} << 20);
}

// The 5x5 board's answers never fall below its tables' bound, which is a bound: the shortest solutions of
// positions a few moves from solved are known by breadth-first search.
TEST(NearShortest, TheBoundNeverExceedsTheShortestAndNearPositionsGetTheirShortest)
{
    const auto truth = distances(5, 5, 10);
    const auto near = sharedSolver().nearShortest(NearShortest::Clock::now() + std::chrono::minutes(5));
    ASSERT_TRUE(near);
    std::mt19937 random(55);
    int checked = 0;
    for (const auto& [cells, depth] : truth) {
        if (depth < 6 || random() % 300 != 0)
            continue;
        const auto position = *positionFromCells(5, 5, std::vector<std::uint8_t>(cells.begin(), cells.end()));
        EXPECT_LE(near->lowerBound(position), depth) << positionText(position);
        const std::optional<Moves> moves =
            near->improve(position, {}, NearShortest::Clock::now() + std::chrono::seconds(5), {});
        ASSERT_TRUE(moves);
        EXPECT_TRUE(solves(position, *moves));
        EXPECT_EQ(static_cast<int>(moves->size()), depth) << positionText(position);
        ++checked;
    }
    EXPECT_GT(checked, 20);
}

// Every stretch tried, and long ones tried only every few moves (the last one reaching the answer's end).
TEST(NearShortest, StretchesSolvedShortestKeepTheWayAndNeverLengthenIt)
{
    std::mt19937 random(7);
    for (const auto& [window, step] : {std::pair{24, 1}, std::pair{40, 8}}) {
        for (const auto& [cols, rows] : {std::pair{5, 5}, std::pair{10, 10}, std::pair{3, 8}}) {
            const Position position = randomWalk(cols, rows, 400, random);
            const Moves moves = wanderedHome(position, random);
            ASSERT_TRUE(solves(position, moves));
            const Moves shorter = shortenStretches(position, moves, window, {},
                                                   NearShortest::Clock::now() + std::chrono::seconds(30), step);
            EXPECT_TRUE(solves(position, shorter)) << cols << "x" << rows << " step " << step;
            EXPECT_LT(shorter.size(), moves.size()) << cols << "x" << rows << " step " << step;
        }
    }
}

// A stretch between two boards solved on the tables, its end board's empty cell anywhere: as short as the search
// on the Manhattan distance finds it, which is shortest too.
TEST(NearShortest, AStretchSolvedOnTheTablesIsAsShortAsOnTheManhattanDistance)
{
    const auto near = sharedSolver().nearShortest(NearShortest::Clock::now() + std::chrono::minutes(5));
    ASSERT_TRUE(near);
    std::mt19937 random(61);
    int shortened = 0;
    for (int round = 0; round < 40; ++round) {
        const Position start = randomWalk(5, 5, 300, random);
        Position at = start;
        const Moves wandered = wander(at, 18, random);
        const auto later = NearShortest::Clock::now() + std::chrono::seconds(30);
        const Moves onTables = near->shortenWindows(start, wandered, 18, 50000000, {}, later);
        const Moves onManhattan = shortenStretches(start, wandered, 18, {}, later);
        Position end = start;
        for (const int cell : onTables) {
            ASSERT_TRUE(canSlide(end, cell));
            slideInPlace(end, cell);
        }
        EXPECT_EQ(end.cells, at.cells);
        EXPECT_EQ(onTables.size(), onManhattan.size()) << positionText(start);
        shortened += onTables.size() < wandered.size() ? 1 : 0;
    }
    EXPECT_GT(shortened, 10) << "random wanders have shorter ways";
}

TEST(NearShortest, WindowsSolvedOnTheTablesKeepTheWayAndShortenIt)
{
    std::mt19937 random(67);
    const auto near = sharedSolver().nearShortest(NearShortest::Clock::now() + std::chrono::minutes(5));
    ASSERT_TRUE(near);
    for (int round = 0; round < 3; ++round) {
        const Position position = randomWalk(5, 5, 400, random);
        const Moves moves = wanderedHome(position, random);
        const Moves shorter =
            near->shortenWindows(position, moves, 60, 2000000, {}, NearShortest::Clock::now() + std::chrono::seconds(30));
        EXPECT_TRUE(solves(position, shorter));
        EXPECT_LT(shorter.size(), moves.size());
    }
}

TEST(Solver, AStopReachesABigBoardsSearchSoon)
{
    std::mt19937 random(31);
    for (const auto& [cols, rows] : {std::pair{5, 5}, std::pair{10, 10}}) {
        const Position position = randomWalk(cols, rows, 10000, random);
        std::atomic<bool> cancel{false};
        std::atomic<bool> answered{false};
        auto search = std::async(std::launch::async, [&] {
            return sharedSolver().solve(position, &cancel, std::chrono::minutes(10),
                                        [&](const Answer&) { answered.store(true); });
        });
        while (!answered.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        cancel.store(true);
        // Not a measure of how soon (the benchmarks measure that): a stop that never arrives hangs here.
        ASSERT_EQ(search.wait_for(std::chrono::minutes(2)), std::future_status::ready) << cols << "x" << rows;
        const std::optional<Answer> answer = search.get();
        ASSERT_TRUE(answer) << "a stop after an answer keeps it";
        EXPECT_TRUE(solves(position, answer->moves));
    }
}

TEST(Solver, AStopReachesABigBoardsSearchWaitingForTheFiveByFiveTables)
{
    std::mt19937 random(37);
    const Position position = randomWalk(6, 6, 10000, random);
    Solver solver("");
    std::atomic<bool> cancel{false};
    std::atomic<bool> answered{false};
    auto search = std::async(std::launch::async, [&] {
        return solver.solve(position, &cancel, std::chrono::minutes(10), [&](const Answer&) { answered.store(true); });
    });
    // The tables' build starts only once the first answer is told, so the stop waits for both.
    while (!answered.load() || !solver.buildPercent())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    cancel.store(true);
    ASSERT_EQ(search.wait_for(std::chrono::minutes(2)), std::future_status::ready);
    const std::optional<Answer> answer = search.get();
    EXPECT_TRUE(solver.buildPercent()) << "the search ended while the tables it waited for were still building";
    ASSERT_TRUE(answer);
    EXPECT_TRUE(solves(position, answer->moves));
}

// With the 5x5 tables ready a big board's answers come from its reduced boards' parts, the moves before a part
// (its head) and the rest shortened stretch by stretch on two threads at once, then joined: each answer told still
// replays to the solved board, each shorter than the one before.
TEST(Solver, BigBoardsAnswersWithTheFiveByFiveTablesReadyAllEndSolved)
{
    ASSERT_TRUE(sharedSolver().nearShortest(NearShortest::Clock::now() + std::chrono::minutes(5)));
    std::mt19937 random(29);
    for (const auto& [cols, rows] : {std::pair{10, 10}, std::pair{7, 7}, std::pair{8, 6}, std::pair{6, 5}}) {
        expectAnswersSolvedEachShorter(randomWalk(cols, rows, cols * rows * 100, random),
                                       std::chrono::milliseconds(800));
    }
}

// A player a few dozen moves from done must not be told over a hundred: placing tiles by their fewest moves
// alone, blind to the other tiles already near their homes, scattered those and answered up to nine times the
// moves that scrambled the board.
TEST(Solver, ABigBoardAFewMovesFromSolvedGetsABoundNearThoseMoves)
{
    std::mt19937 random(23);
    for (const auto& [cols, rows, steps] : {std::tuple{10, 10, 40}, std::tuple{7, 6, 40}, std::tuple{4, 10, 30}}) {
        for (int round = 0; round < 8; ++round) {
            const Position position = randomWalk(cols, rows, steps, random);
            const std::optional<Answer> answer = sharedSolver().solve(position);
            ASSERT_TRUE(answer);
            EXPECT_TRUE(solves(position, answer->moves));
            EXPECT_LE(answer->length(), 2 * steps)
                << cols << "x" << rows << ": " << positionText(position);
        }
    }
}

// What a window reading an anytime search sees: each answer it is shown replays to the solved board and is
// shorter than the one before, the count grows by one each time, and the last one shown is the search's end.
struct AnytimeCase {
    const char* board;
    int walk;
    bool exact;
};

class AnytimeSearches : public ::testing::TestWithParam<AnytimeCase> {};

TEST_P(AnytimeSearches, ShowEachShorterAnswerThatEndsSolved)
{
    std::mt19937 random(41);
    int cols = 0;
    int rows = 0;
    ASSERT_EQ(std::sscanf(GetParam().board, "%dx%d", &cols, &rows), 2);
    const Position position = randomWalk(cols, rows, GetParam().walk, random);
    AnytimeSearch search(sharedSolver(), position, std::chrono::milliseconds(700));
    std::vector<Answer> shown;
    int seen = 0;
    for (;;) {
        const AnytimeSearch::Progress progress = search.waitBeyond(seen, std::chrono::minutes(2));
        if (progress.answers > seen) {
            ASSERT_TRUE(progress.best);
            shown.push_back(*progress.best);
            EXPECT_GE(progress.answers, seen + 1);
            seen = progress.answers;
        }
        if (progress.finished)
            break;
    }
    ASSERT_FALSE(shown.empty()) << GetParam().board;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        EXPECT_TRUE(solves(position, shown[i].moves)) << GetParam().board << ", answer " << i;
        EXPECT_EQ(shown[i].exact, GetParam().exact);
        if (i > 0) {
            EXPECT_LT(shown[i].length(), shown[i - 1].length());
        }
    }
    const AnytimeSearch::Progress end = search.progress();
    EXPECT_TRUE(end.finished);
    EXPECT_EQ(end.best->moves, shown.back().moves);
}

INSTANTIATE_TEST_SUITE_P(Boards, AnytimeSearches, ::testing::Values(
    AnytimeCase{"3x3", 0, true}, AnytimeCase{"4x4", 60, true}, AnytimeCase{"5x5", 2500, false},
    AnytimeCase{"4x6", 2400, false}, AnytimeCase{"10x10", 10000, false}));

TEST(AnytimeSearch, AStopEndsItWithTheAnswersFound)
{
    std::mt19937 random(43);
    for (const auto& [cols, rows] : {std::pair{5, 5}, std::pair{8, 8}}) {
        const Position position = randomWalk(cols, rows, 10000, random);
        AnytimeSearch search(sharedSolver(), position, std::chrono::minutes(10));
        ASSERT_GE(search.waitBeyond(0, std::chrono::minutes(2)).answers, 1);
        search.stop();
        AnytimeSearch::Progress progress;
        // Not a measure of how soon (the benchmarks measure that): a stop that never arrives hangs here.
        for (int i = 0; i < 120 && !progress.finished; ++i)
            progress = search.waitBeyond(1 << 30, std::chrono::seconds(1));
        ASSERT_TRUE(progress.finished) << cols << "x" << rows;
        ASSERT_TRUE(progress.best);
        EXPECT_TRUE(solves(position, progress.best->moves));
    }
}

struct Damage {
    const char* name;
    void (*apply)(const std::string& path);
};

void PrintTo(const Damage& damage, std::ostream* os)
{
    *os << damage.name;
}

std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void writeAll(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

class DamagedTable : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedTable, IsRebuiltAndNeverTrusted)
{
    const fs::path folder = fs::temp_directory_path() / ("zertanki-tables-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    const Position position = *parsePosition("8 7 6/5 4 3/2 1 0");
    {
        Solver solver(folder.string());
        ASSERT_TRUE(solver.exactSolver(3, 3));
    }
    const std::string path = Solver(folder.string()).tablePath(3, 3, 0);
    const std::string good = readAll(path);
    ASSERT_FALSE(good.empty());
    GetParam().apply(path);

    Solver solver(folder.string());
    const std::optional<Answer> answer = solver.solve(position);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->length(), 30);
    if (fs::is_regular_file(fs::symlink_status(path))) {
        EXPECT_EQ(readAll(path), good);
    }
    fs::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedTable, ::testing::Values(
    Damage{"Truncated", [](const std::string& p) { fs::resize_file(p, fs::file_size(p) / 2); }},
    Damage{"Empty", [](const std::string& p) { fs::resize_file(p, 0); }},
    Damage{"OneByteFlipped", [](const std::string& p) {
        std::string bytes = readAll(p);
        bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 1);
        writeAll(p, bytes);
    }},
    Damage{"AnotherVersion", [](const std::string& p) {
        std::string bytes = readAll(p);
        bytes[8] = 99;
        writeAll(p, bytes);
    }},
    Damage{"AnotherShapesTable", [](const std::string& p) {
        const fs::path folder = fs::path(p).parent_path();
        Solver(folder.string()).exactSolver(4, 3);
        fs::copy_file(Solver(folder.string()).tablePath(4, 3, 1), p, fs::copy_options::overwrite_existing);
    }},
    Damage{"Oversized", [](const std::string& p) { writeAll(p, readAll(p) + std::string(1 << 20, '\0')); }},
    Damage{"AFolder", [](const std::string& p) {
        fs::remove(p);
        fs::create_directory(p);
    }},
    Damage{"AFifo", [](const std::string& p) {
        fs::remove(p);
        ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0);
    }}));

TEST(Solver, ATableNameThatIsALinkNeverGetsTheFileBehindItWritten)
{
    // A symbolic and a hard link named like tables, both to a file of the player's: the tables are rebuilt and
    // put in their place, and the player's file keeps every byte.
    const fs::path folder = fs::temp_directory_path() / ("zertanki-linked-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder / "zertanki");
    const std::string victim = (folder / "bashrc").string();
    writeAll(victim, "the player's own file\n");
    const Solver names((folder / "zertanki").string());
    fs::create_symlink(victim, names.tablePath(3, 3, 0));
    fs::create_hard_link(victim, names.tablePath(3, 3, 1));

    Solver solver((folder / "zertanki").string());
    const std::optional<Answer> answer = solver.solve(*parsePosition("8 7 6/5 4 3/2 1 0"));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->length(), 30);
    EXPECT_EQ(readAll(victim), "the player's own file\n");
    for (std::size_t group : {0u, 1u}) {
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(names.tablePath(3, 3, group))));
        EXPECT_EQ(fs::hard_link_count(names.tablePath(3, 3, group)), 1u);
    }
    fs::remove_all(folder);
}

TEST(Solver, ACacheThatCannotBeWrittenCostsOnlyTime)
{
    const fs::path blocker = fs::temp_directory_path() / ("zertanki-not-a-folder-" + std::to_string(::getpid()));
    writeAll(blocker.string(), "a file where the cache folder would be");
    Solver solver((blocker / "zertanki").string());
    const std::optional<Answer> answer = solver.solve(*parsePosition("8 7 6/5 4 3/2 1 0"));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->length(), 30);
    fs::remove(blocker);
}

} // namespace
} // namespace zertanki
