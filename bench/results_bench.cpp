// Loading a results file of 100,000 entries and one at the size bound, and ranking a new entry in a table of
// 100,000 rows.
#include "results/resultsfile.h"
#include "results/scoring.h"

#include <benchmark/benchmark.h>

#include <QFile>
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

} // namespace
} // namespace zertanki
