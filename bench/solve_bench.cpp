// zertanki --solve as a whole process, the tables in the cache: Korf's 100 15-puzzles, one solved position (the
// process's start-up and the table loading), and 100 of the game's 10x10 shuffles, each answer checked to end
// solved; and the notation alone: a 10x10 position read, a 2,000-move solution written.
#include "core/board.h"
#include "core/notation.h"
#include "core/shuffle.h"
#include "solver/solver.h"
#include "tests/support/solver/solved.h"
#include "play/hintsearch.h"

#include <benchmark/benchmark.h>

#include <QProcess>
#include <QTemporaryDir>

namespace zertanki {
namespace {

// Runs the game's --solve on the lines given, with its tables in cacheFolder; the answer lines, or none when the
// process failed.
std::optional<QStringList> runSolveProcess(const QStringList& lines, const QString& cacheFolder)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), cacheFolder);
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(ZERTANKI_BINARY), {QStringLiteral("--solve")});
    process.write(lines.join(u'\n').toUtf8() + "\n");
    process.closeWriteChannel();
    if (!process.waitForFinished(600'000) || process.exitStatus() != QProcess::NormalExit)
        return std::nullopt;
    return QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

// The cache the game itself uses, with the 4x4 tables in it.
QString filledCache()
{
    Solver(solverCacheFolder()).exactSolver(4, 4);
    return QString::fromStdString(solverCacheFolder()).section(u'/', 0, -2);
}

bool endsSolved(const Position& start, const QString& answer)
{
    const ParsedMoves moves = parseMoves(answer.section(u' ', 1).toStdString());
    const auto end = moves.moves ? played(start, *moves.moves) : std::nullopt;
    return end && isSolved(*end) && static_cast<int>(moves.moves->size()) == answer.section(u' ', 0, 0).toInt();
}

void BM_SolveKorf100Process(benchmark::State& state)
{
    const auto instances = testing::readKorfInstances(ZERTANKI_KORF100);
    QStringList lines;
    for (const auto& instance : instances)
        lines << QString::fromStdString(positionText(instance.position));
    const QString cache = filledCache();
    for (auto _ : state) {
        const auto answers = runSolveProcess(lines, cache);
        if (!answers || answers->size() != static_cast<qsizetype>(instances.size())) {
            state.SkipWithError("the process did not answer every line");
            return;
        }
        for (std::size_t i = 0; i < instances.size(); ++i)
            if (answers->at(static_cast<qsizetype>(i)).section(u' ', 0, 0).toInt() != instances[i].length ||
                !endsSolved(instances[i].position, answers->at(static_cast<qsizetype>(i))))
                state.SkipWithError("an answer is not the shortest solution");
    }
}
BENCHMARK(BM_SolveKorf100Process)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// Start-up and loading the 4x4 tables: one position already solved.
void BM_SolveProcessStartUp(benchmark::State& state)
{
    const QString cache = filledCache();
    for (auto _ : state)
        runSolveProcess({QStringLiteral("1 2 3 4/5 6 7 8/9 10 11 12/13 14 15 0")}, cache);
}
BENCHMARK(BM_SolveProcessStartUp)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

void BM_Solve10x10ShufflesProcess(benchmark::State& state)
{
    seedRandom(10u);
    std::vector<Position> starts;
    QStringList lines;
    for (int i = 0; i < 100; ++i) {
        setBoardLayout(10, 10);
        Shuffle();
        starts.push_back(currentPosition());
        lines << QString::fromStdString(positionText(starts.back()));
    }
    const QString cache = filledCache();
    for (auto _ : state) {
        const auto answers = runSolveProcess(lines, cache);
        if (!answers || answers->size() != 100) {
            state.SkipWithError("the process did not answer every line");
            return;
        }
        for (std::size_t i = 0; i < starts.size(); ++i)
            if (!endsSolved(starts[i], answers->at(static_cast<qsizetype>(i))))
                state.SkipWithError("an answer does not end solved");
    }
}
BENCHMARK(BM_Solve10x10ShufflesProcess)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

void BM_ReadPosition10x10(benchmark::State& state)
{
    seedRandom(4u);
    setBoardLayout(10, 10);
    Shuffle();
    const std::string text = positionText(currentPosition());
    for (auto _ : state)
        benchmark::DoNotOptimize(readPosition(text));
}
BENCHMARK(BM_ReadPosition10x10)->Unit(benchmark::kMicrosecond);

void BM_WriteSolution2000(benchmark::State& state)
{
    std::vector<Slide> moves;
    std::mt19937 random(8);
    for (int i = 0; i < 2000; ++i)
        moves.push_back(static_cast<Slide>(random() % 4));
    for (auto _ : state)
        benchmark::DoNotOptimize(movesText(moves));
}
BENCHMARK(BM_WriteSolution2000)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace zertanki
