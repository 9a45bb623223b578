// The solver's targets: Korf's 100 instances, building and loading the tables, hints on the game's own shuffles,
// big boards' answers against the optimum or a bound of it as time goes, and the window answering while a hint
// is searched.
#include "core/board.h"
#include "core/shuffle.h"
#include "render/geometry.h"
#include "solver/reduction.h"
#include "solver/solver.h"
#include "tests/support/solver/solved.h"
#include "ui/Unit1.h"
#include "ui/kit/shell.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QMessageBox>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <thread>

#include <sys/resource.h>

namespace zertanki {
namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Tables kept in memory across the benchmarks that only search.
Solver& memorySolver()
{
    static Solver solver("");
    return solver;
}

int manhattan(const Position& position)
{
    int sum = 0;
    for (int cell = 0; cell < position.cellCount(); ++cell) {
        const int tile = position.tileAt(cell);
        if (tile != 0)
            sum += std::abs(position.column(cell) - (tile - 1) % position.cols) +
                   std::abs(position.row(cell) - (tile - 1) / position.cols);
    }
    return sum;
}

Position gameShuffle(int side)
{
    setBoardLayout(static_cast<std::uint8_t>(side), static_cast<std::uint8_t>(side));
    Shuffle();
    return currentPosition();
}

// One iteration solves all 100, so its time is the total; every length must be the published one.
void BM_Korf100(benchmark::State& state)
{
    const auto instances = testing::readKorfInstances(ZERTANKI_KORF100);
    if (instances.size() != 100 || !memorySolver().exactSolver(4, 4)) {
        state.SkipWithError("Korf's instances or the tables are missing");
        return;
    }
    double hardest = 0;
    for (auto _ : state) {
        for (const auto& instance : instances) {
            const auto start = Clock::now();
            const std::optional<Answer> answer = memorySolver().solve(instance.position);
            hardest = std::max(hardest, secondsSince(start));
            if (!answer || answer->length() != instance.length) {
                state.SkipWithError("a length differs from the published one");
                return;
            }
        }
    }
    state.counters["hardest_s"] = hardest;
}
BENCHMARK(BM_Korf100)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// A board's tables built from nothing, the first hint's wait on it (columns and rows by the arguments): 4x4's
// three of 6, 6 and 3 tiles.
void BM_BuildTables(benchmark::State& state)
{
    std::size_t bytes = 0;
    for (auto _ : state) {
        Solver solver("");
        const auto exact = solver.exactSolver(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
        bytes = exact ? exact->memoryBytes() : 0;
    }
    state.counters["table_MB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(BM_BuildTables)->Args({4, 4})->Unit(benchmark::kSecond)->Iterations(2)->UseRealTime();

Position randomBoard(int cols, int rows, std::mt19937& random);

double peakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// The first 3x5 hint with nothing in the cache, on ten of the game's shuffles, each with a solver of its own:
// the slowest wait for the answer; then, on the last solver, how long its own tables (two of seven tiles, built
// meanwhile) take to be ready. The process's peak memory is the build's only when this runs alone
// (--benchmark_filter=FirstNarrowHint).
void BM_FirstNarrowHint(benchmark::State& state)
{
    seedRandom(35u);
    double slowest = 0;
    double longTables = 0;
    for (auto _ : state) {
        for (int i = 0; i < 10; ++i) {
            setBoardLayout(3, 5);
            Shuffle();
            const Position position = currentPosition();
            Solver solver("");
            const auto start = Clock::now();
            const std::optional<Answer> answer = solver.solve(position);
            slowest = std::max(slowest, secondsSince(start));
            if (!answer || !answer->exact) {
                state.SkipWithError("no shortest answer");
                return;
            }
            if (i == 9) {
                while (!solver.hasTables(3, 5))
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                longTables = secondsSince(start);
            }
        }
    }
    state.counters["first_hint_s"] = slowest;
    state.counters["own_tables_ready_s"] = longTables;
    state.counters["peak_MB"] = peakMegabytes();
}
BENCHMARK(BM_FirstNarrowHint)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// How soon a stop reaches a search: each board's search is stopped a moment after its first answer (or, for
// 3x5 with nothing in the cache, while its own tables build), and the time until every thread of it has ended is
// the figure, the slowest of five.
void BM_StopReaches(benchmark::State& state)
{
    const auto cols = static_cast<int>(state.range(0));
    const auto rows = static_cast<int>(state.range(1));
    std::mt19937 random(static_cast<unsigned>(cols * rows + 7));
    double slowest = 0;
    for (auto _ : state) {
        for (int i = 0; i < 5; ++i) {
            const Position position = randomBoard(cols, rows, random);
            if (cols * rows <= MaxExactCells) {
                auto solver = std::make_unique<Solver>("");
                solver->solve(position);
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                const auto start = Clock::now();
                solver.reset();
                slowest = std::max(slowest, secondsSince(start));
                continue;
            }
            std::atomic<bool> cancel{false};
            std::atomic<bool> answered{false};
            std::thread search([&] {
                memorySolver().solve(position, &cancel, std::chrono::minutes(10),
                                     [&](const Answer&) { answered.store(true); });
            });
            while (!answered.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            const auto start = Clock::now();
            cancel.store(true);
            search.join();
            slowest = std::max(slowest, secondsSince(start));
        }
    }
    state.counters["slowest_ms"] = slowest * 1e3;
}
BENCHMARK(BM_StopReaches)->Args({3, 5})->Args({5, 5})->Args({10, 10})->Unit(benchmark::kSecond)->Iterations(1)
    ->UseRealTime();

void BM_LoadTables4x4(benchmark::State& state)
{
    const auto folder = std::filesystem::temp_directory_path() / "zertanki-bench-tables";
    Solver(folder.string()).exactSolver(4, 4);
    for (auto _ : state) {
        Solver solver(folder.string());
        benchmark::DoNotOptimize(solver.exactSolver(4, 4));
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_LoadTables4x4)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// Hints on the slowest near-longest positions found for a board of 15 cells (3x5 or 5x3, by its arguments): one
// iteration answers each of them; its slowest answer is the figure.
void BM_HintNarrowHardest(benchmark::State& state)
{
    const int cols = static_cast<int>(state.range(0));
    const int rows = static_cast<int>(state.range(1));
    std::vector<testing::SolvedPosition> sample;
    for (testing::SolvedPosition& kept : testing::readSolvedPositions(ZERTANKI_NARROW_HARDEST)) {
        if (kept.position.cols == cols && kept.position.rows == rows)
            sample.push_back(std::move(kept));
    }
    // The shape's own tables, not the quicker ones it answers on while they build.
    memorySolver().exactSolver(cols, rows);
    while (!memorySolver().hasTables(cols, rows))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const auto exact = memorySolver().exactSolver(cols, rows);
    if (sample.empty() || !exact) {
        state.SkipWithError("the positions or the tables are missing");
        return;
    }
    double slowest = 0;
    for (auto _ : state) {
        for (const auto& [length, position] : sample) {
            const auto start = Clock::now();
            const std::optional<Answer> answer = memorySolver().solve(position);
            slowest = std::max(slowest, secondsSince(start));
            if (!answer || answer->length() != length) {
                state.SkipWithError("a length differs from the one found");
                return;
            }
        }
    }
    state.counters["slowest_s"] = slowest;
    state.counters["positions"] = static_cast<double>(sample.size());
    state.counters["table_MB"] = static_cast<double>(exact->memoryBytes()) / 1e6;
}
BENCHMARK(BM_HintNarrowHardest)->Args({3, 5})->Args({5, 3})->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// The median hint on the game's own 4x4 shuffles: one iteration answers 101 of them.
void BM_Hint4x4Shuffles(benchmark::State& state)
{
    seedRandom(4u);
    memorySolver().exactSolver(4, 4);
    std::vector<double> times;
    for (auto _ : state) {
        for (int i = 0; i < 101; ++i) {
            const Position position = gameShuffle(4);
            const auto start = Clock::now();
            benchmark::DoNotOptimize(memorySolver().solve(position));
            times.push_back(secondsSince(start));
        }
    }
    std::nth_element(times.begin(), times.begin() + static_cast<std::ptrdiff_t>(times.size() / 2), times.end());
    state.counters["median_ms"] = times[times.size() / 2] * 1e3;
    state.counters["slowest_ms"] = *std::max_element(times.begin(), times.end()) * 1e3;
}
BENCHMARK(BM_Hint4x4Shuffles)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// The first answer on a 10x10 board, and the bound after the hint's second against the Manhattan distance, over
// 100 of the game's own shuffles.
void BM_Hint10x10Shuffles(benchmark::State& state)
{
    seedRandom(10u);
    double slowest = 0;
    double ratios = 0;
    int count = 0;
    for (auto _ : state) {
        for (int i = 0; i < 100; ++i) {
            const Position position = gameShuffle(10);
            const auto start = Clock::now();
            double first = -1;
            const std::optional<Answer> answer = memorySolver().solve(position, nullptr, Solver::DefaultTime,
                                                                      [&](const Answer&) {
                                                                          if (first < 0)
                                                                              first = secondsSince(start);
                                                                      });
            slowest = std::max(slowest, first);
            ratios += static_cast<double>(answer->length()) / manhattan(position);
            ++count;
        }
    }
    state.counters["slowest_s"] = slowest;
    state.counters["bound_over_manhattan"] = ratios / count;
}
BENCHMARK(BM_Hint10x10Shuffles)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// A random solvable board: the cells shuffled, two tiles swapped back when the parity is wrong.
Position randomBoard(int cols, int rows, std::mt19937& random)
{
    std::vector<std::uint8_t> cells(static_cast<std::size_t>(cols * rows));
    for (std::size_t i = 0; i < cells.size(); ++i)
        cells[i] = static_cast<std::uint8_t>(i);
    std::shuffle(cells.begin(), cells.end(), random);
    Position position = *positionFromCells(cols, rows, cells);
    if (!isSolvable(position)) {
        const auto first = std::find_if(cells.begin(), cells.end(), [](std::uint8_t t) { return t != 0; });
        const auto second = std::find_if(first + 1, cells.end(), [](std::uint8_t t) { return t != 0; });
        std::iter_swap(first, second);
        position = *positionFromCells(cols, rows, cells);
    }
    return position;
}

// 5x5 answers over random boards (the first argument: how many) searched for the second argument's seconds:
// their mean over the published mean optimum of random boards (100.78), the worst over each board's bound from
// the tables (an overestimate of the worst over the optimum), and the first answer's time.
void BM_FiveByFive(benchmark::State& state)
{
    const auto count = static_cast<int>(state.range(0));
    const auto time = std::chrono::seconds(state.range(1));
    const auto near = memorySolver().nearShortest(Clock::now() + std::chrono::minutes(5));
    if (!near) {
        state.SkipWithError("the tables are missing");
        return;
    }
    std::mt19937 random(25);
    double lengths = 0;
    double bounds = 0;
    double worst = 0;
    double slowestFirst = 0;
    for (auto _ : state) {
        for (int i = 0; i < count; ++i) {
            const Position position = randomBoard(5, 5, random);
            const auto start = Clock::now();
            double first = -1;
            const std::optional<Answer> answer = memorySolver().solve(position, nullptr, time, [&](const Answer&) {
                if (first < 0)
                    first = secondsSince(start);
            });
            const int bound = near->lowerBound(position);
            lengths += answer->length();
            bounds += bound;
            worst = std::max(worst, static_cast<double>(answer->length()) / bound);
            slowestFirst = std::max(slowestFirst, first);
        }
    }
    state.counters["mean_length"] = lengths / count;
    state.counters["over_optimum"] = lengths / count / 100.78;
    state.counters["mean_bound"] = bounds / count;
    state.counters["worst_over_bound"] = worst;
    state.counters["first_answer_s"] = slowestFirst;
    state.counters["table_MB"] = static_cast<double>(near->memoryBytes()) / 1e6;
}
BENCHMARK(BM_FiveByFive)->Args({100, 1})->Args({20, 3})->Args({10, 10})->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// Ten random 5x5 boards whose shortest solutions are published (Korf and Taylor, 1996: their goal has the empty
// cell first, so each board is turned half a turn and its tiles numbered from the other end, which keeps every
// solution's length), searched for the argument's seconds: the mean and the worst length over the optimum.
void BM_FiveByFivePublished(benchmark::State& state)
{
    struct Published {
        std::array<std::uint8_t, 25> cells;
        int optimum;
    };
    static constexpr std::array<Published, 10> boards{{
        {{17, 1, 20, 9, 16, 2, 22, 19, 14, 5, 15, 21, 0, 3, 24, 23, 18, 13, 12, 7, 10, 8, 6, 4, 11}, 100},
        {{14, 5, 9, 2, 18, 8, 23, 19, 12, 17, 15, 0, 10, 20, 4, 6, 11, 21, 1, 7, 24, 3, 16, 22, 13}, 95},
        {{7, 13, 11, 22, 12, 20, 1, 18, 21, 5, 0, 8, 14, 24, 19, 9, 4, 17, 16, 10, 23, 15, 3, 2, 6}, 108},
        {{18, 14, 0, 9, 8, 3, 7, 19, 2, 15, 5, 12, 1, 13, 24, 23, 4, 21, 10, 20, 16, 22, 11, 6, 17}, 98},
        {{2, 0, 10, 19, 1, 4, 16, 3, 15, 20, 22, 9, 6, 18, 5, 13, 12, 21, 8, 17, 23, 11, 24, 7, 14}, 101},
        {{16, 5, 1, 12, 6, 24, 17, 9, 2, 22, 4, 10, 13, 18, 19, 20, 0, 23, 7, 21, 15, 11, 8, 3, 14}, 96},
        {{21, 22, 15, 9, 24, 12, 16, 23, 2, 8, 5, 18, 17, 7, 10, 14, 13, 4, 0, 6, 20, 11, 3, 1, 19}, 104},
        {{6, 0, 24, 14, 8, 5, 21, 19, 9, 17, 16, 20, 10, 13, 2, 15, 11, 22, 1, 3, 7, 23, 4, 18, 12}, 97},
        {{3, 2, 17, 0, 14, 18, 22, 19, 15, 20, 9, 7, 10, 21, 16, 6, 24, 23, 8, 5, 1, 4, 11, 12, 13}, 113},
        {{23, 14, 0, 24, 17, 9, 20, 21, 2, 18, 10, 13, 22, 1, 3, 11, 4, 16, 6, 5, 7, 12, 8, 15, 19}, 114},
    }};
    const auto time = std::chrono::seconds(state.range(0));
    if (!memorySolver().nearShortest(Clock::now() + std::chrono::minutes(5))) {
        state.SkipWithError("the tables are missing");
        return;
    }
    double overOptimum = 0;
    double worst = 0;
    for (auto _ : state) {
        for (const Published& board : boards) {
            std::vector<std::uint8_t> cells(25);
            for (std::size_t cell = 0; cell < 25; ++cell) {
                const std::uint8_t tile = board.cells[24 - cell];
                cells[cell] = tile == 0 ? 0 : static_cast<std::uint8_t>(25 - tile);
            }
            const Position position = *positionFromCells(5, 5, cells);
            if (!isSolvable(position)) {
                state.SkipWithError("a board was copied wrong");
                return;
            }
            const std::optional<Answer> answer = memorySolver().solve(position, nullptr, time);
            const double over = static_cast<double>(answer->length()) / board.optimum;
            overOptimum += over;
            worst = std::max(worst, over);
        }
    }
    state.counters["mean_over_optimum"] = overOptimum / static_cast<double>(boards.size());
    state.counters["worst_over_optimum"] = worst;
}
BENCHMARK(BM_FiveByFivePublished)->Arg(1)->Arg(3)->Arg(10)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// Other big boards' answers (columns and rows by the first two arguments) over the Manhattan distance, after
// the third argument's seconds, over the fourth's random boards, with the 5x5 tables ready as they are once cached;
// the slowest first answer, and the memory the reduction's tables of the shape take. The boards are none of those
// the reduction's weights were chosen on (BM_Reduction10x10's).
void BM_BigBoard(benchmark::State& state)
{
    const auto cols = static_cast<int>(state.range(0));
    const auto rows = static_cast<int>(state.range(1));
    const auto time = std::chrono::seconds(state.range(2));
    if (!memorySolver().nearShortest(Clock::now() + std::chrono::minutes(5))) {
        state.SkipWithError("the tables are missing");
        return;
    }
    std::mt19937 random(static_cast<unsigned>(1000 + cols * rows));
    double ratios = 0;
    double slowestFirst = 0;
    const auto count = static_cast<int>(state.range(3));
    for (auto _ : state) {
        for (int i = 0; i < count; ++i) {
            const Position position = randomBoard(cols, rows, random);
            const auto start = Clock::now();
            double first = -1;
            const std::optional<Answer> answer = memorySolver().solve(position, nullptr, time, [&](const Answer&) {
                if (first < 0)
                    first = secondsSince(start);
            });
            ratios += static_cast<double>(answer->length()) / manhattan(position);
            slowestFirst = std::max(slowestFirst, first);
        }
    }
    state.counters["over_manhattan"] = ratios / count;
    state.counters["first_answer_s"] = slowestFirst;
    state.counters["table_MB"] = static_cast<double>(reductionTableBytes(cols, rows)) / 1e6;
}
BENCHMARK(BM_BigBoard)->Args({10, 10, 1, 100})->Args({10, 10, 3, 20})->Args({10, 10, 10, 10})->Args({7, 7, 1, 20})
    ->Args({6, 6, 1, 20})->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// The reduction of 10x10 boards to a 5x5 part, by one beam of the first argument's width weighing the nearest
// later steps by the second, on the boards its weights were chosen on: the time a beam takes; its moves plus the
// part's Manhattan distance, and plus the part's best answer in 50 ms for each of the three most promising reduced
// boards, over the whole board's Manhattan distance.
void BM_Reduction10x10(benchmark::State& state)
{
    const auto width = static_cast<std::size_t>(state.range(0));
    const auto weight = static_cast<int>(state.range(1));
    const std::shared_ptr<const NearShortest> near =
        memorySolver().nearShortest(Clock::now() + std::chrono::minutes(5));
    if (!near) {
        state.SkipWithError("the tables are missing");
        return;
    }
    std::mt19937 random(100u);
    std::vector<Position> boards;
    for (int i = 0; i < 20; ++i)
        boards.push_back(randomBoard(10, 10, random));
    reduceTo(boards.front(), 5, 5); // the tables, built once for the shape
    double reduced = 0;
    double solved = 0;
    double beamTime = 0;
    for (auto _ : state) {
        for (const Position& position : boards) {
            const auto start = Clock::now();
            std::optional<std::vector<ReducedBoard>> found = reduceTo(position, 5, 5, {}, {{width, weight}});
            beamTime += secondsSince(start);
            const auto promise = [&](const ReducedBoard& board) {
                return static_cast<int>(board.moves.size()) + near->lowerBound(board.part);
            };
            std::stable_sort(found->begin(), found->end(),
                             [&](const ReducedBoard& a, const ReducedBoard& b) { return promise(a) < promise(b); });
            int best = 1 << 20;
            int bestReduced = 1 << 20;
            for (std::size_t i = 0; i < std::min<std::size_t>(3, found->size()); ++i) {
                const ReducedBoard& board = (*found)[i];
                bestReduced = std::min(bestReduced, static_cast<int>(board.moves.size()) + manhattan(board.part));
                near->improve(board.part, {}, Clock::now() + std::chrono::milliseconds(50), [&](const Moves& moves) {
                    best = std::min(best, static_cast<int>(board.moves.size() + moves.size()));
                });
            }
            reduced += static_cast<double>(bestReduced) / manhattan(position);
            solved += static_cast<double>(best) / manhattan(position);
        }
    }
    const auto count = static_cast<double>(boards.size());
    state.counters["beam_s"] = beamTime / count;
    state.counters["reduced_over_manhattan"] = reduced / count;
    state.counters["over_manhattan"] = solved / count;
}
BENCHMARK(BM_Reduction10x10)->Args({1000, 3})->Args({1000, 4})->Args({1000, 2})->Args({4000, 3})->Args({16000, 3})
    ->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// One pass of an answer's stretches solved shortest, of as many moves as the first argument, the next tried after
// one left as it is starting as many moves later as the second, on the reduction's answers (one beam of 1,000
// boards) of the boards the reduction's weights were chosen on: the time a pass takes on an answer, and the share
// of its moves it takes off.
void BM_Stretches10x10(benchmark::State& state)
{
    const auto window = static_cast<int>(state.range(0));
    const auto step = static_cast<int>(state.range(1));
    std::mt19937 random(100u);
    std::vector<std::pair<Position, Moves>> answers;
    std::shared_ptr<const ExactSolver> small;
    for (int i = 0; i < 10; ++i) {
        const Position position = randomBoard(10, 10, random);
        const std::optional<Moves> moves = reduceAndSolve(position, [&](int cols, int rows) {
            small = memorySolver().exactSolver(cols, rows);
            return small.get();
        });
        answers.emplace_back(position, *moves);
    }
    double took = 0;
    double shorter = 0;
    for (auto _ : state) {
        for (const auto& [position, moves] : answers) {
            const auto start = Clock::now();
            const Moves stretched =
                shortenStretches(position, moves, window, {}, Clock::now() + std::chrono::minutes(1), step);
            took += secondsSince(start);
            shorter += 1 - static_cast<double>(stretched.size()) / static_cast<double>(moves.size());
        }
    }
    const auto count = static_cast<double>(answers.size());
    state.counters["pass_s"] = took / count;
    state.counters["taken_off"] = shorter / count;
}
BENCHMARK(BM_Stretches10x10)->Args({32, 1})->Args({40, 1})->Args({40, 4})->Args({48, 8})->Args({56, 16})
    ->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// The 5x5 board's five tables built from nothing on two threads; the process's peak memory is the build's when
// this runs alone.
void BM_BuildNearTables(benchmark::State& state)
{
    std::size_t bytes = 0;
    for (auto _ : state) {
        Solver solver("");
        const auto near = solver.nearShortest(Clock::now() + std::chrono::minutes(5));
        bytes = near ? near->memoryBytes() : 0;
    }
    state.counters["table_MB"] = static_cast<double>(bytes) / 1e6;
    state.counters["peak_MB"] = peakMegabytes();
}
BENCHMARK(BM_BuildNearTables)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// A player's press while the hint searches: the worker builds the tables from scratch, then searches the
// hardest of Korf's instances, and each press abandons the search and starts another. The press, its drawing and
// its presentation to the (offscreen) screen must fit in one frame of 16.7 ms.
void BM_PressWhileTheHintSearches(benchmark::State& state)
{
    const auto cache = std::filesystem::temp_directory_path() / "zertanki-bench-press";
    std::filesystem::remove_all(cache);
    qputenv("XDG_CACHE_HOME", QByteArray::fromStdString(cache.string()));
    ResultsTable results;
    TForm1 form(results, 1080);
    form.show();
    QCoreApplication::processEvents();
    const auto instances = testing::readKorfInstances(ZERTANKI_KORF100);
    const auto hardest = std::max_element(instances.begin(), instances.end(),
                                          [](const auto& a, const auto& b) { return a.length < b.length; });
    form.controller().setShuffle([start = hardest->position] { return start; });
    form.N5->trigger();
    // The question before the first hint of a ranked game is answered "Да".
    setModalHook([](QDialog&) -> std::optional<int> { return QMessageBox::Yes; });
    form.hintAction->trigger();
    setModalHook({});
    double slowest = 0;
    for (auto _ : state) {
        const Position now = currentPosition();
        const int cell = tileToSlide(now, now.column(now.empty) > 0 ? Slide::Right : Slide::Left);
        const QPoint at = tileRect(mainBoardGeometry(), cell).center();
        const auto start = Clock::now();
        form.PaintBox1MouseDown(at);
        QCoreApplication::processEvents();
        slowest = std::max(slowest, secondsSince(start));
    }
    state.counters["slowest_ms"] = slowest * 1e3;
    form.hintAction->trigger();
    std::filesystem::remove_all(cache);
}
BENCHMARK(BM_PressWhileTheHintSearches)->Unit(benchmark::kMicrosecond)->Iterations(2000)->UseRealTime();

} // namespace
} // namespace zertanki
