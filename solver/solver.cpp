// Answers for the hint, and the tables' cache.
#include "solver.h"

#include "core/errors.h"
#include "core/files.h"
#include "reduction.h"

#include <filesystem>
#include <system_error>
#include <thread>

namespace zertanki {
namespace {

// Reads a cached table, or none for anything that is not exactly one: missing, not a regular file, not the
// table's size (never read then), unreadable, or failing its own checks.
std::optional<PatternDatabase> readTable(const std::string& path, int cols, int rows,
                                         const std::vector<std::uint8_t>& tiles)
{
    try {
        // A link named like a table is not one of ours: never followed, and replaced when the table is rebuilt.
        const ReadOnlyFile file(path, false);
        if (file.kind() != ReadOnlyFile::Kind::Regular || file.size() != PatternDatabase::fileBytes(cols, rows, tiles))
            return std::nullopt;
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(file.size()));
        if (file.readInto(0, reinterpret_cast<char*>(bytes.data()), bytes.size()) != bytes.size())
            return std::nullopt;
        return PatternDatabase::fromBytes(cols, rows, tiles, std::move(bytes));
    } catch (const PlatformError&) {
        return std::nullopt;
    }
}

// Keeps a table for the next run; a cache that cannot be written costs only the time to build it again.
void writeTable(const std::string& folder, const std::string& path, const PatternDatabase& table)
{
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    try {
        replaceName(path, table.bytes());
    } catch (const PlatformError&) {
    }
}

} // namespace

Solver::Solver(std::string cacheFolder) : cacheFolder_(std::move(cacheFolder)) {}

std::string Solver::tablePath(int cols, int rows, std::size_t group) const
{
    const auto [searchCols, searchRows] = ExactSolver::searchShape(cols, rows);
    return cacheFolder_ + "/" + std::to_string(searchCols) + "x" + std::to_string(searchRows) + "-" +
           std::to_string(group + 1) + ".table";
}

std::shared_ptr<const ExactSolver> Solver::exactSolver(int cols, int rows)
{
    const std::lock_guard lock(mutex_);
    if (const auto found = solvers_.find({cols, rows}); found != solvers_.end())
        return found->second;
    const auto [searchCols, searchRows] = ExactSolver::searchShape(cols, rows);
    std::shared_ptr<const ExactSolver::Tables> shared = tables(searchCols, searchRows);
    if (!shared)
        return nullptr;
    auto solver = std::make_shared<const ExactSolver>(cols, rows, std::move(shared));
    solvers_.emplace(std::pair{cols, rows}, solver);
    return solver;
}

std::shared_ptr<const ExactSolver::Tables> Solver::tables(int cols, int rows)
{
    if (const auto kept = tables_.find({cols, rows}); kept != tables_.end())
        return kept->second;
    const auto groups = ExactSolver::tileGroups(cols, rows);
    std::vector<std::optional<PatternDatabase>> found(groups.size());
    std::vector<std::thread> builders;
    buildFilled_.store(0);
    for (std::size_t g = 0; g < groups.size(); ++g) {
        const std::string path = cacheFolder_.empty() ? std::string() : tablePath(cols, rows, g);
        if (!path.empty())
            found[g] = readTable(path, cols, rows, groups[g]);
        if (found[g])
            continue;
        buildTotal_.fetch_add(PlacementIndex(cols * rows, static_cast<int>(groups[g].size())).size());
        // Each missing table is built on a thread of its own: the two big ones of a board take as long
        // together as one alone on two cores.
        const auto buildOne = [this, &found, &groups, g, cols, rows, path] {
            found[g] = PatternDatabase::build(cols, rows, groups[g], StopFlags{&stopped_}, &buildFilled_);
            if (found[g] && !path.empty())
                writeTable(cacheFolder_, path, *found[g]);
        };
        try {
            builders.emplace_back(buildOne);
        } catch (const std::system_error&) {
            // No thread to be had: built here, after the others started.
            buildOne();
        }
    }
    for (std::thread& builder : builders)
        builder.join();
    buildTotal_.store(0);
    auto ready = std::make_shared<ExactSolver::Tables>();
    for (std::optional<PatternDatabase>& table : found) {
        if (!table)
            return nullptr;
        ready->push_back(std::move(*table));
    }
    tables_.emplace(std::pair{cols, rows}, ready);
    return ready;
}

std::optional<int> Solver::buildPercent() const
{
    const std::size_t total = buildTotal_.load();
    if (total == 0)
        return std::nullopt;
    return static_cast<int>(std::min<std::size_t>(99, buildFilled_.load() * 100 / total));
}

std::optional<Answer> Solver::solve(const Position& position, const std::atomic<bool>* cancel)
{
    if (isSolved(position))
        return Answer{{}, true};
    const StopFlags stop{cancel, &stopped_};
    if (position.cellCount() <= MaxExactCells) {
        const std::shared_ptr<const ExactSolver> exact = exactSolver(position.cols, position.rows);
        std::optional<Moves> moves = exact ? exact->solve(position, stop) : std::nullopt;
        return moves ? std::optional<Answer>(Answer{std::move(*moves), true}) : std::nullopt;
    }
    std::shared_ptr<const ExactSolver> small;
    const auto smallSolver = [&](int cols, int rows) {
        small = exactSolver(cols, rows);
        return small.get();
    };
    std::optional<Moves> moves = reduceAndSolve(position, smallSolver, stop);
    return moves ? std::optional<Answer>(Answer{std::move(*moves), false}) : std::nullopt;
}

} // namespace zertanki
