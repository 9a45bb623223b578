// Loading a results file of 100,000 entries, and ranking a new entry in a table of that size.
#include "results/resultsfile.h"
#include "results/scoring.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

namespace zertanki {
namespace {

constexpr int Entries = 100'000;

QString WriteBigFile(const QTemporaryDir& dir)
{
    const QString path = dir.filePath(QStringLiteral("Txt.txt"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    QByteArray text;
    for (int i = 0; i < Entries; ++i) {
        text += EncodeCp1251(QStringLiteral("Игрок %1").arg(i)) + "\r\n15\r\n" + QByteArray::number(100 + i % 500) +
                "\r\n0:0" + QByteArray::number(i % 10) + ":" + QByteArray::number(10 + i % 50) + "\r\n";
    }
    file.write(text);
    return path;
}

void BM_LoadResults(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = WriteBigFile(dir);
    for (auto _ : state) {
        ResultsTable table;
        LoadResults(table, path);
        benchmark::DoNotOptimize(table.RowCount());
    }
    state.SetItemsProcessed(state.iterations() * Entries);
}
BENCHMARK(BM_LoadResults)->Unit(benchmark::kMillisecond);

void BM_Reiting(benchmark::State& state)
{
    QTemporaryDir dir;
    ResultsTable table;
    LoadResults(table, WriteBigFile(dir));
    table.SetRowCount(table.RowCount() + 1);
    const TimeFormat format = TimeFormat::russian();
    for (auto _ : state) {
        state.PauseTiming();
        AddEntry(table, QStringLiteral("Новый"), QStringLiteral("15"), QStringLiteral("50"), QStringLiteral("0:00:30"));
        state.ResumeTiming();
        Reiting(table, format);
        state.PauseTiming();
        // Move the entry back to the bottom for the next round.
        for (int r = 0; r + 1 < table.RowCount(); ++r) {
            if (table.Cell(NameColumn, r) == QStringLiteral("Новый")) {
                for (int s = r; s + 1 < table.RowCount(); ++s)
                    table.SwapEntries(s, s + 1);
                break;
            }
        }
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Reiting)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace zertanki
