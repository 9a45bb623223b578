// The history: the finish's handler on the window's thread (the append runs on the writer's), an append to the
// disk, and the statistics of 100,000 and a million games (mixed boards, 4x4 solutions of about 100 moves, one
// game in twenty a 10x10 one of about 1,500) and of the largest history a whole read took (256 MiB of short 3x3
// games) read, figured and shown, with the window's longest stall and the peak memory that takes; the chart drawn.
#include "core/board.h"
#include "core/history.h"
#include "core/notation.h"
#include "core/shuffle.h"
#include "render/geometry.h"
#include "ui/Unit1.h"
#include "play/history.h"
#include "ui/kit/shell.h"
#include "ui/statistics.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <chrono>
#include <fstream>
#include <random>
#include <thread>

namespace zertanki {
namespace {

constexpr int Games = 100'000;

std::string randomMoves(std::mt19937& random, int count)
{
    std::vector<Slide> moves;
    for (int i = 0; i < count; ++i)
        moves.push_back(static_cast<Slide>(random() % 4));
    return movesText(moves);
}

// With timed, each game keeps its moves' times, as a history the game makes now does; without, as the first
// histories, which keep getting lines of nine columns.
std::string writeBigHistory(const QTemporaryDir& dir, bool timed, int games = Games)
{
    const std::string path = dir.filePath(QStringLiteral("games.tsv")).toStdString();
    std::ofstream out(path, std::ios::binary);
    out << (timed ? HistoryHeader : HistoryHeaderNine) << '\n';
    std::mt19937 random(5);
    const std::pair<int, int> boards[] = {{4, 4}, {4, 4}, {4, 4}, {3, 3}, {5, 5}, {3, 5}};
    for (int i = 0; i < games; ++i) {
        const bool big = i % 20 == 19;
        const auto [cols, rows] = big ? std::pair{10, 10} : boards[static_cast<std::size_t>(i) % std::size(boards)];
        HistoryEntry entry;
        entry.date = "2026-12-15T21:04:05+03:00";
        entry.cols = cols;
        entry.rows = rows;
        entry.moves = big ? 1400 + static_cast<int>(random() % 200) : 80 + static_cast<int>(random() % 40);
        entry.timeMs = entry.moves * 400 + static_cast<int>(random() % 20000);
        entry.ranking = i % 9 == 0 ? Ranking::Hint : Ranking::Ranked;
        if (cols * rows <= 16)
            entry.optimal = entry.moves / 2;
        entry.start = positionText(solvedPosition(cols, rows));
        entry.solution = randomMoves(random, entry.moves);
        if (timed) {
            // Moves at a steady 400 ms, the rest of the game's time spent before the first.
            for (int move = 1; move <= entry.moves; ++move)
                entry.times.push_back(entry.timeMs - (entry.moves - move) * 400);
        }
        out << historyLine(entry, timed ? HistoryColumns::Ten : HistoryColumns::Nine) << '\n';
    }
    return path;
}

long peakResidentKb()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    return 0;
}

void resetPeakResident()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

void BM_StatisticsOf100kGames(benchmark::State& state)
{
    QTemporaryDir dir;
    const std::string path = writeBigHistory(dir, state.range(0) != 0);
    long added = 0;
    for (auto _ : state) {
        resetPeakResident();
        const long before = peakResidentKb();
        {
            StatisticsWindow window;
            window.load(path, 4, 4);
            window.show();
            while (window.reading())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            QCoreApplication::processEvents();
            added = std::max(added, peakResidentKb() - before);
        }
        QCoreApplication::processEvents();
    }
    state.counters["peak_added_MB"] = static_cast<double>(added) / 1024.0;
}
BENCHMARK(BM_StatisticsOf100kGames)->ArgName("timed")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// The largest history a whole read took: short games of one board, the most games the bytes can hold, so that
// the list of the board shown is as long as it can be.
std::string writeLargestHistory(const QTemporaryDir& dir)
{
    const std::string path = dir.filePath(QStringLiteral("games.tsv")).toStdString();
    std::ofstream out(path, std::ios::binary);
    out << HistoryHeaderNine << '\n';
    std::mt19937 random(11);
    std::uint64_t written = 0;
    for (int i = 0; written < MaxHistoryBytes - 200; ++i) {
        const std::string line = "2026-12-15T21:04:05+03:00\t3x3\tnumbers\t" + std::to_string(2000 + random() % 30000) +
                                 "\t2\t" + (i % 9 == 0 ? "hint" : "yes") + "\t2\t1 2 3/4 5 6/0 7 8\tL2\n";
        out << line;
        written += line.size();
    }
    return path;
}

// The statistics window opened over a history and read through, as the player would see it: the longest time
// the window's thread is busy at once (the opening, then each batch of news from the reader and each drawing,
// between which the thread waits), and the memory added at the peak.
void BM_StatisticsWindowStall(benchmark::State& state)
{
    QTemporaryDir dir;
    const std::string path =
        state.range(0) == 0 ? writeLargestHistory(dir) : writeBigHistory(dir, false, static_cast<int>(state.range(0)));
    const int cols = state.range(0) == 0 ? 3 : 4;
    double opening = 0;
    double longest = 0;
    long added = 0;
    QString games;
    for (auto _ : state) {
        resetPeakResident();
        const long before = peakResidentKb();
        {
            using Clock = std::chrono::steady_clock;
            const auto busy = [&](const auto& work) {
                const auto start = Clock::now();
                work();
                longest = std::max(longest, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            };
            StatisticsWindow window;
            busy([&] {
                window.load(path, cols, cols);
                window.show();
                QCoreApplication::processEvents();
            });
            opening = longest;
            while (window.reading()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                busy([] { QCoreApplication::processEvents(); });
            }
            busy([&] { window.repaint(); });
            games = window.figuresTable->item(0, 1)->text();
            added = std::max(added, peakResidentKb() - before);
        }
        QCoreApplication::processEvents();
    }
    state.counters["opening_ms"] = opening;
    state.counters["longest_stall_ms"] = longest;
    state.counters["peak_added_MB"] = static_cast<double>(added) / 1024.0;
    state.counters["board_games"] = games.toDouble();
    state.counters["file_MiB"] = static_cast<double>(QFileInfo(QString::fromStdString(path)).size()) / (1 << 20);
}
BENCHMARK(BM_StatisticsWindowStall)
    ->ArgName("games")
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Arg(0) // the largest
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

// The largest history's list ordered by time with a header click, once it is open: the history is read again
// with each game's time kept until the list is ordered.
void BM_StatisticsOrderedByTime(benchmark::State& state)
{
    QTemporaryDir dir;
    const std::string path = writeLargestHistory(dir);
    double longest = 0;
    long added = 0;
    for (auto _ : state) {
        StatisticsWindow window;
        window.load(path, 3, 3);
        window.show();
        while (window.reading())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QCoreApplication::processEvents();
        resetPeakResident();
        const long before = peakResidentKb();
        using Clock = std::chrono::steady_clock;
        const auto busy = [&](const auto& work) {
            const auto start = Clock::now();
            work();
            longest = std::max(longest, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        };
        busy([&] { window.gamesView->sortByColumn(GamesModel::Time, Qt::AscendingOrder); });
        while (window.reading()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            busy([] { QCoreApplication::processEvents(); });
        }
        busy([&] { window.repaint(); });
        added = std::max(added, peakResidentKb() - before);
    }
    state.counters["longest_stall_ms"] = longest;
    state.counters["peak_added_MB"] = static_cast<double>(added) / 1024.0;
}
BENCHMARK(BM_StatisticsOrderedByTime)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_ReadHistoryOf100kGames(benchmark::State& state)
{
    QTemporaryDir dir;
    const std::string path = writeBigHistory(dir, state.range(0) != 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(readHistory(path));
}
BENCHMARK(BM_ReadHistoryOf100kGames)->ArgName("timed")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// What "Просмотреть" reads for the newest game's times, the last line of the history.
void BM_ReplayTimesOf100kGames(benchmark::State& state)
{
    QTemporaryDir dir;
    const std::string path = writeBigHistory(dir, true);
    const HistoryEntry newest = readHistory(path, HistoryTimes::Skip).games.back();
    for (auto _ : state)
        benchmark::DoNotOptimize(historyTimes(path, newest));
}
BENCHMARK(BM_ReplayTimesOf100kGames)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_ChartOf100kGames(benchmark::State& state)
{
    FigureTally tally;
    TimeSeries series;
    std::mt19937 random(9);
    HistoryEntry game;
    for (int i = 0; i < Games; ++i) {
        game.timeMs = 30'000 + static_cast<std::int64_t>(random() % 60'000);
        tally.add(game);
        series.add(static_cast<double>(game.timeMs), tally.latestAverageOf5(), tally.latestAverageOf12());
    }
    TimeChart chart;
    chart.setSeries(std::move(series));
    QImage image(600, 300, QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter painter(&image);
        chart.draw(painter, image.rect());
    }
}
BENCHMARK(BM_ChartOf100kGames)->Unit(benchmark::kMillisecond);

void BM_AppendAGame(benchmark::State& state)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath(QStringLiteral("games.tsv")).toStdString();
    std::mt19937 random(3);
    HistoryEntry entry = *parseHistoryLine(
        "2026-12-15T21:04:05+03:00\t4x4\tnumbers\t41270\t100\tyes\t50\t1 2 3 4/5 6 7 8/9 10 11 12/13 14 15 0\tL");
    entry.solution = randomMoves(random, 100);
    for (auto _ : state)
        appendHistory(path, entry);
}
BENCHMARK(BM_AppendAGame)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The solving move's handler: the end box and the victory dialog answered at once, as a player who closes them
// at once would; the line goes to the writer's thread.
void BM_FinishHandler(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString previous = QDir::currentPath();
    QDir::setCurrent(dir.path());
    setModalHook([](QDialog&) { return std::optional<int>(QDialog::Rejected); });
    {
        ResultsTable results;
        TForm1 form(results, 768);
        // Every game is dealt one move from the end.
        form.controller().setShuffle([] { return slid(solvedPosition(4, 4), 14); });
        for (auto _ : state) {
            state.PauseTiming();
            form.N5->trigger();
            state.ResumeTiming();
            form.PaintBox1MouseDown(QPoint(15 % Cols * CellWidth + 2, 15 / Cols * CellHeight + 2));
        }
        form.history().writer().flush();
    }
    setModalHook({});
    QDir::setCurrent(previous);
}
BENCHMARK(BM_FinishHandler)->Unit(benchmark::kMicrosecond)->Iterations(200)->UseRealTime();

} // namespace
} // namespace zertanki
