// Loading a results file of 100,000 entries and one at the size bound, ranking a new entry in a table of
// 100,000 rows, and saving: merging a file at the bound, ranking and saving a table at the bound, and a file of
// nothing but empty lines.
#include "results/resultsfile.h"
#include "results/scoring.h"
#include "play/timeformat.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <malloc.h>

namespace zertanki {
namespace {

constexpr int Entries = 100'000;

QString writeBigFile(const QTemporaryDir& dir)
{
    const QString path = dir.filePath(QStringLiteral("Txt.txt"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    QByteArray text;
    for (int i = 0; i < Entries; ++i) {
        text += encodeCp1251(QStringLiteral("Игрок %1").arg(i)) + "\r\n15\r\n" + QByteArray::number(100 + i % 500) +
                "\r\n0:0" + QByteArray::number(i % 10) + ":" + QByteArray::number(10 + i % 50) + "\r\n";
    }
    file.write(text);
    return path;
}

// The largest results file the game reads: short entries up to the bound.
QString writeBoundFile(const QTemporaryDir& dir)
{
    const QString path = dir.filePath(QStringLiteral("Txt.txt"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    const QByteArray entry = "A\r\n8\r\n9\r\n0:00:09\r\n";
    QByteArray text;
    text.reserve(static_cast<qsizetype>(MaxResultsFileBytes));
    while (text.size() + entry.size() <= static_cast<qsizetype>(MaxResultsFileBytes))
        text += entry;
    file.write(text);
    return path;
}

double heapBytes()
{
    const struct mallinfo2 heap = mallinfo2();
    return static_cast<double>(heap.uordblks + heap.hblkhd);
}

// Times loads of the file, then reports the heap one loaded table keeps (counted outside the timing: walking
// the heap's bins costs more than the load on a heap that other benchmarks left busy).
void load(benchmark::State& state, const QString& path)
{
    qint64 rows = 0;
    for (auto _ : state) {
        ResultsTable table;
        loadResults(table, path);
        rows = table.rowCount();
        benchmark::DoNotOptimize(rows);
    }
    const double before = heapBytes();
    ResultsTable kept;
    loadResults(kept, path);
    state.counters["kept_MiB"] = (heapBytes() - before) / 1024 / 1024;
    state.SetItemsProcessed(state.iterations() * rows);
}

void BM_LoadResults(benchmark::State& state)
{
    QTemporaryDir dir;
    load(state, writeBigFile(dir));
}
BENCHMARK(BM_LoadResults)->Unit(benchmark::kMillisecond);

void BM_LoadResultsAtTheBound(benchmark::State& state)
{
    QTemporaryDir dir;
    load(state, writeBoundFile(dir));
}
BENCHMARK(BM_LoadResultsAtTheBound)->Unit(benchmark::kMillisecond);

void BM_Reiting(benchmark::State& state)
{
    QTemporaryDir dir;
    ResultsTable table;
    loadResults(table, writeBigFile(dir));
    table.setRowCount(table.rowCount() + 1);
    const TimeFormat format = TimeFormat::russian();
    for (auto _ : state) {
        state.PauseTiming();
        addEntry(table, QStringLiteral("Новый"), {15, 50, QStringLiteral("0:00:30")});
        state.ResumeTiming();
        Reiting(table, format);
        state.PauseTiming();
        // Move the entry back to the bottom for the next round.
        for (int r = 0; r + 1 < table.rowCount(); ++r) {
            if (table.cell(NameColumn, r) == QStringLiteral("Новый")) {
                for (int s = r; s + 1 < table.rowCount(); ++s)
                    table.swapEntries(s, s + 1);
                break;
            }
        }
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Reiting)->Unit(benchmark::kMillisecond);

// The format the game itself reads times with: the locale's, with every other locale's AM/PM texts.
const TimeFormat& gameFormat()
{
    static const TimeFormat format = timeFormatFromLocale(QLocale(QStringLiteral("ru_RU")));
    return format;
}

// 16 MiB of empty lines: within the bound, and no entry at all.
QString writeEmptyLines(const QTemporaryDir& dir)
{
    const QString path = dir.filePath(QStringLiteral("Txt.txt"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(QByteArray(static_cast<qsizetype>(MaxResultsFileBytes), '\n'));
    return path;
}

// "Выход" after another copy filled the file to the bound with entries this run never read: every one of them
// is ranked in.
void BM_SaveMergingAFileAtTheBound(benchmark::State& state)
{
    QTemporaryDir dir;
    for (auto _ : state) {
        state.PauseTiming();
        ResultsTable table;
        const QString path = writeBoundFile(dir);
        table.setCell(NameColumn, 0, QStringLiteral("Я"));
        table.setCell(TilesColumn, 0, QStringLiteral("15"));
        table.setCell(MovesColumn, 0, QStringLiteral("50"));
        table.setCell(TimeColumn, 0, QStringLiteral("0:00:30"));
        state.ResumeTiming();
        saveResults(table, path, gameFormat());
    }
}
BENCHMARK(BM_SaveMergingAFileAtTheBound)->Unit(benchmark::kMillisecond)->Iterations(3);

// "Добавить", then "Выход", on a table loaded from a file at the bound, in the game's own time format.
void BM_AddToATableAtTheBound(benchmark::State& state)
{
    QTemporaryDir dir;
    ResultsTable table;
    loadResults(table, writeBoundFile(dir));
    for (auto _ : state) {
        if (makeRoomForResult(table, {15, 5, QStringLiteral("0:00:05")}, gameFormat())) {
            addEntry(table, QStringLiteral("Новый"), {15, 5, QStringLiteral("0:00:05")});
            Reiting(table, gameFormat());
        }
        state.PauseTiming();
        dropEntry(table, 0);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AddToATableAtTheBound)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SaveATableAtTheBound(benchmark::State& state)
{
    QTemporaryDir dir;
    for (auto _ : state) {
        state.PauseTiming();
        const QString path = writeBoundFile(dir);
        ResultsTable table;
        loadResults(table, path);
        state.ResumeTiming();
        saveResults(table, path, gameFormat());
    }
}
BENCHMARK(BM_SaveATableAtTheBound)->Unit(benchmark::kMillisecond)->Iterations(3);

// Loading and saving 16 MiB of empty lines, one after the other, as a game does from start to "Выход": its
// peak memory is what the report reads of this benchmark's process.
void BM_LoadAndSaveEmptyLines(benchmark::State& state)
{
    QTemporaryDir dir;
    for (auto _ : state) {
        const QString path = writeEmptyLines(dir);
        ResultsTable table;
        loadResults(table, path);
        addEntry(table, QStringLiteral("Я"), {15, 50, QStringLiteral("0:00:30")});
        saveResults(table, path, gameFormat());
    }
}
BENCHMARK(BM_LoadAndSaveEmptyLines)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
} // namespace zertanki
