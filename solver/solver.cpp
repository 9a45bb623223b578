// Answers for the hint, and the tables' cache.
#include "solver.h"

#include "core/errors.h"
#include "core/files.h"
#include "reduction.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <system_error>
#include <thread>

namespace zertanki {
namespace {

// The passes over a big board's answer that solve its stretches shortest again at the end, while time is left: the
// moves of a stretch, and how many moves later the next starts after one left as it is. A pass of every stretch of
// 32 moves takes a few hundredths of a second on a 10x10 board's answer and 1.7 % of its moves off. A longer
// stretch costs several times as much but contains every shorter one from its start, so the longer passes start a
// stretch only every few moves: those of 40 and 48 take two tenths of a second for another 0.9 %, where one of
// every stretch of 40 took four tenths for 0.8 %. The time goes further there than in a wider beam.
constexpr std::array<std::pair<int, int>, 8> StretchPasses{
    {{32, 1}, {40, 4}, {48, 8}, {56, 16}, {40, 2}, {48, 4}, {56, 8}, {64, 16}}};
// How long each reduced big board's 5x5 part is searched: its first answer comes within a few hundredths of a
// second, and a wider reduction gains more than a longer search of the part.
constexpr std::chrono::milliseconds PartSearchTime{35};
// The reduced boards whose 5x5 parts are searched, the most promising first: the parts' answers differ more than
// their bounds tell.
constexpr std::size_t PartsSearched = 3;
// The reduction's beams for a big board after the first, narrow one: rounds of two beams at once (on a thread
// each), as wide as the time left allows, each weighing the later steps and the part left otherwise (a beam that
// weighs them otherwise finds other ways, now and then shorter ones). Only searches of several seconds reach
// the later rounds.
constexpr std::array<std::array<BeamSettings, 2>, 3> BeamRounds{{
    {{{0, 3, 4}, {0, 4, 4}}},
    {{{0, 3, 5}, {0, 3, 3}}},
    {{{0, 4, 5}, {0, 4, 3}}},
}};
// How many times as long two beams at once take as one alone: the two threads share the memory's caches. Measured
// 1.25 at up to 4,000 boards each and up to 1.45 at 15,000, whose boards no longer fit them; counted as 1.5 at
// 16,000, as a round that ends past the deadline is lost.
double twoBeamsCost(double width)
{
    return 1.25 + 0.25 * std::clamp((width - 4000) / 12000, 0.0, 1.0);
}
// The first beam's width: its answer comes within a tenth of a second, and the next round's is shorter whatever
// it is, so the narrower, the more time is left for that round.
constexpr std::size_t FirstRoundWidth = FirstReductionWidth / 2;
// A first round narrower than twice the first beam, or a later one narrower than this, gains too little over the
// beams before it to be worth its time.
constexpr std::size_t WorthWidth = 2 * FirstReductionWidth;
// The time kept after the rounds for the most promising reduced boards' parts, the best one's, and the answer's
// stretches: less than the rounds take, as the wider beam gains more once the stretches' first passes are done.
constexpr std::chrono::milliseconds AfterRounds{200};
// How many of the last moves before the part are shortened with the part's answer, for the stretches across the
// two.
constexpr std::size_t AcrossJoin = 48;

// An answer with its stretches solved shortest, by one pass after another while time is left.
Moves shortened(const Position& position, Moves moves, StopFlags stop, Solver::Clock::time_point deadline)
{
    for (const auto& [window, step] : StretchPasses) {
        if (stop.raised() || Solver::Clock::now() >= deadline)
            break;
        moves = shortenStretches(position, std::move(moves), window, stop, deadline, step);
    }
    return moves;
}

// How many of the moves that led to a reduced board come before the last few: its head.
std::size_t headSize(const Moves& reduced)
{
    return reduced.size() - std::min(reduced.size(), AcrossJoin);
}

// The head of the moves that led to a reduced board, shortened on a thread of its own until the deadline while the
// board's part is searched: however short, a head leads to the same board.
class HeadShortening {
public:
    HeadShortening(const Position& position, const Moves& reduced, StopFlags stop, Solver::Clock::time_point deadline)
        : reduced_(reduced), head_(reduced.begin(), reduced.begin() + static_cast<std::ptrdiff_t>(headSize(reduced))),
          position_(position), stop_{stop.first, stop.second, &abandoned_}, deadline_(deadline)
    {
        try {
            thread_ = std::thread([this] { shorten(); });
        } catch (const std::system_error&) {
            // No second thread to be had: the head is shortened when asked for, if time is left.
        }
    }
    HeadShortening(const HeadShortening&) = delete;
    HeadShortening& operator=(const HeadShortening&) = delete;
    ~HeadShortening()
    {
        abandoned_ = true;
        if (thread_.joinable())
            thread_.join();
    }

    // Whether these are the moves to the board whose head this is.
    bool leadsTo(const Moves& reduced) const { return reduced == reduced_; }
    // The head as short as it is by the deadline.
    Moves finish()
    {
        if (thread_.joinable())
            thread_.join();
        else
            shorten();
        return std::move(head_);
    }

private:
    void shorten() { head_ = shortened(position_, std::move(head_), stop_, deadline_); }

    const Moves reduced_;
    Moves head_;
    const Position position_;
    std::atomic<bool> abandoned_{false};
    const StopFlags stop_;
    const Solver::Clock::time_point deadline_;
    std::thread thread_;
};

// How often a wait for the 5x5 tables looks at its caller's stop flags.
constexpr std::chrono::milliseconds StopLook{20};

// Reads a cached table, or none for anything that is not exactly one: missing, not a regular file, not the
// table's size (never read then), unreadable, or failing its own checks.
template <typename Table>
std::optional<Table> readTable(const std::string& path, int cols, int rows, const std::vector<std::uint8_t>& tiles)
{
    try {
        // A link named like a table is not one of ours: never followed, and replaced when the table is rebuilt.
        const ReadOnlyFile file(path, false);
        if (file.kind() != ReadOnlyFile::Kind::Regular || file.size() != Table::fileBytes(cols, rows, tiles))
            return std::nullopt;
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(file.size()));
        if (file.readInto(0, reinterpret_cast<char*>(bytes.data()), bytes.size()) != bytes.size())
            return std::nullopt;
        return Table::fromBytes(cols, rows, tiles, std::move(bytes));
    } catch (const PlatformError&) {
        return std::nullopt;
    }
}

// Keeps a table for the next run; a cache that cannot be written costs only the time to build it again.
template <typename Table>
void writeTable(const std::string& folder, const std::string& path, const Table& table)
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

Solver::~Solver()
{
    stop();
    if (nearBuilder_.joinable())
        nearBuilder_.join();
    for (std::thread& builder : builders_)
        builder.join();
}

void Solver::stop()
{
    stopped_.store(true);
    {
        // Taken so that a wait for the tables, between its check and its sleep, cannot miss the news.
        const std::lock_guard lock(nearMutex_);
    }
    nearReady_.notify_all();
}

std::string Solver::nearTablePath(std::size_t group) const
{
    return cacheFolder_ + "/5x5-near-" + std::to_string(group + 1) + ".table";
}

std::string Solver::tablePath(int cols, int rows, std::size_t group) const
{
    const auto [searchCols, searchRows] = ExactSolver::searchShape(cols, rows);
    return cacheFolder_ + "/" + std::to_string(searchCols) + "x" + std::to_string(searchRows) + "-" +
           std::to_string(group + 1) + ".table";
}

std::string Solver::quickTablePath(int cols, int rows, std::size_t group) const
{
    return cacheFolder_ + "/" + std::to_string(cols) + "x" + std::to_string(rows) + "-quick-" +
           std::to_string(group + 1) + ".table";
}

bool Solver::hasTables(int cols, int rows)
{
    const std::lock_guard lock(mutex_);
    return tables_.count(ExactSolver::searchShape(cols, rows)) != 0;
}

std::shared_ptr<const ExactSolver> Solver::exactSolver(int cols, int rows)
{
    const std::lock_guard lock(mutex_);
    if (const auto found = solvers_.find({cols, rows}); found != solvers_.end())
        return found->second;
    const std::pair searched = ExactSolver::searchShape(cols, rows);
    const auto [searchCols, searchRows] = searched;
    const auto groups = ExactSolver::tileGroups(searchCols, searchRows);
    const auto quickGroups = ExactSolver::quickGroups(searchCols, searchRows);
    const auto path = [this, searchCols, searchRows](std::size_t g) {
        return cacheFolder_.empty() ? std::string() : tablePath(searchCols, searchRows, g);
    };
    std::shared_ptr<const ExactSolver::Tables> shared;
    if (const auto kept = tables_.find(searched); kept != tables_.end()) {
        shared = kept->second;
    } else if (quickGroups.empty()) {
        shared = loadOrBuild(searchCols, searchRows, groups, path, true, &buildFilled_, &buildTotal_);
    } else if (!building_.count(searched)) {
        // Read from the cache when all are there; never built while a player waits.
        shared = loadOrBuild(searchCols, searchRows, groups, path, false, nullptr, nullptr);
    }
    if (shared) {
        tables_.emplace(searched, shared);
        auto solver = std::make_shared<const ExactSolver>(cols, rows, std::move(shared));
        solvers_.emplace(std::pair{cols, rows}, solver);
        return solver;
    }
    if (quickGroups.empty() || stopped_.load())
        return nullptr;
    if (!building_.count(searched)) {
        building_.emplace(searched, true);
        // Not counted in buildPercent(): nobody waits for these.
        const auto buildLong = [this, searched, groups, path] {
            auto ready = loadOrBuild(searched.first, searched.second, groups, path, true, nullptr, nullptr);
            if (!ready)
                return;
            const std::lock_guard done(mutex_);
            tables_.emplace(searched, std::move(ready));
        };
        try {
            builders_.emplace_back(buildLong);
        } catch (const std::system_error&) {
            // No thread to be had: the quicker tables serve for the whole run.
        }
    }
    if (const auto found = quickSolvers_.find({cols, rows}); found != quickSolvers_.end())
        return found->second;
    auto quick = quickTables_[searched];
    if (!quick) {
        quick = loadOrBuild(
            searchCols, searchRows, quickGroups,
            [this, searchCols, searchRows](std::size_t g) {
                return cacheFolder_.empty() ? std::string() : quickTablePath(searchCols, searchRows, g);
            },
            true, &buildFilled_, &buildTotal_);
        if (!quick)
            return nullptr;
        quickTables_[searched] = quick;
    }
    auto solver = std::make_shared<const ExactSolver>(cols, rows, std::move(quick));
    quickSolvers_.emplace(std::pair{cols, rows}, solver);
    return solver;
}

std::shared_ptr<const ExactSolver::Tables> Solver::loadOrBuild(int cols, int rows,
                                                               const std::vector<std::vector<std::uint8_t>>& groups,
                                                               const std::function<std::string(std::size_t)>& path,
                                                               bool build, std::atomic<std::size_t>* filled,
                                                               std::atomic<std::size_t>* total)
{
    std::vector<std::optional<PatternDatabase>> found(groups.size());
    if (filled)
        filled->store(0);
    for (std::size_t g = 0; g < groups.size(); ++g) {
        const std::string where = path(g);
        if (!where.empty())
            found[g] = readTable<PatternDatabase>(where, cols, rows, groups[g]);
        if (found[g])
            continue;
        if (!build)
            return nullptr;
        if (total)
            total->fetch_add(PlacementIndex(cols * rows, static_cast<int>(groups[g].size())).size());
    }
    // One table at a time, each shared among the cores: the search's marks of only one are ever held.
    for (std::size_t g = 0; g < groups.size(); ++g) {
        if (found[g])
            continue;
        found[g] = PatternDatabase::build(cols, rows, groups[g], StopFlags{&stopped_}, filled);
        if (!found[g])
            break;
        if (const std::string where = path(g); !where.empty())
            writeTable(cacheFolder_, where, *found[g]);
    }
    if (total)
        total->store(0);
    auto ready = std::make_shared<ExactSolver::Tables>();
    for (std::optional<PatternDatabase>& table : found) {
        if (!table)
            return nullptr;
        ready->push_back(std::move(*table));
    }
    return ready;
}

std::optional<int> Solver::buildPercent() const
{
    std::size_t total = buildTotal_.load();
    std::size_t filled = buildFilled_.load();
    if (total == 0) {
        total = nearTotal_.load();
        filled = nearFilled_.load();
    }
    if (total == 0)
        return std::nullopt;
    return static_cast<int>(std::min<std::size_t>(99, filled * 100 / total));
}

void Solver::buildNearTables()
{
    constexpr int Side = NearShortest::Side;
    const auto groups = NearShortest::tileGroups();
    std::vector<std::optional<TileTable>> found(groups.size());
    for (std::size_t g = 0; g < groups.size(); ++g) {
        if (!cacheFolder_.empty())
            found[g] = readTable<TileTable>(nearTablePath(g), Side, Side, groups[g]);
        if (!found[g])
            nearTotal_.fetch_add(TileTable::placementCount(Side * Side, static_cast<int>(groups[g].size())));
    }
    // The missing tables are shared between two threads: they take half the time on two cores.
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        for (std::size_t g = next++; g < groups.size(); g = next++) {
            if (found[g])
                continue;
            found[g] = TileTable::build(Side, Side, groups[g], StopFlags{&stopped_}, &nearFilled_);
            if (found[g] && !cacheFolder_.empty())
                writeTable(cacheFolder_, nearTablePath(g), *found[g]);
        }
    };
    std::thread helper;
    try {
        helper = std::thread(work);
    } catch (const std::system_error&) {
        // No second thread to be had: this one builds them all.
    }
    work();
    if (helper.joinable())
        helper.join();
    nearTotal_.store(0);
    std::shared_ptr<const NearShortest> ready;
    if (std::all_of(found.begin(), found.end(), [](const auto& table) { return table.has_value(); })) {
        auto tables = std::make_shared<NearShortest::Tables>();
        for (std::optional<TileTable>& table : found)
            tables->push_back(std::move(*table));
        ready = std::make_shared<const NearShortest>(std::move(tables));
    }
    const std::lock_guard lock(nearMutex_);
    near_ = std::move(ready);
    nearEnded_ = true;
    nearReady_.notify_all();
}

std::shared_ptr<const NearShortest> Solver::nearShortest(Clock::time_point deadline, StopFlags stop)
{
    std::unique_lock lock(nearMutex_);
    if (!nearStarted_) {
        nearStarted_ = true;
        try {
            nearBuilder_ = std::thread([this] { buildNearTables(); });
        } catch (const std::system_error&) {
            lock.unlock();
            buildNearTables();
            lock.lock();
        }
    }
    // A caller's own flag raises no notice: it is looked at every few hundredths of a second.
    const auto ready = [this] { return nearEnded_ || stopped_.load(); };
    while (!ready() && !stop.raised() && Clock::now() < deadline)
        nearReady_.wait_until(lock, std::min(deadline, Clock::now() + StopLook), ready);
    return near_;
}

std::optional<Moves> Solver::solveBig(const Position& position, StopFlags stop, Clock::time_point deadline,
                                      const std::function<void(const Moves&)>& better)
{
    constexpr int Side = NearShortest::Side;
    std::optional<Moves> best;
    const auto offer = [&](Moves moves) {
        if (best && moves.size() >= best->size())
            return;
        best = std::move(moves);
        better(*best);
    };
    const int cols = position.cols;
    const int rows = position.rows;
    // Both sides of at least five: the reduction passes a 5x5 part, which the near-shortest search solves
    // better than the reduction's own end.
    const bool passesFive = cols >= Side && rows >= Side;
    // A board bigger than 5x5 starts the build of the 5x5 tables only once it has its first answer: the build
    // takes both cores for a quarter of a minute, and the reduction's own tables need them first.
    const bool nearStarted = [&] {
        const std::lock_guard lock(nearMutex_);
        return nearStarted_;
    }();
    std::shared_ptr<const NearShortest> near =
        passesFive && (nearStarted || (cols == Side && rows == Side)) ? nearShortest(Clock::now()) : nullptr;
    // The reduction's answer, the first one unless the 5x5 tables are ready.
    const auto reduce = [&](const std::vector<BeamSettings>& beams) {
        std::shared_ptr<const ExactSolver> small;
        const auto smallSolver = [&](int c, int r) {
            small = exactSolver(c, r);
            return small.get();
        };
        if (std::optional<Moves> moves = reduceAndSolve(position, smallSolver, stop, beams))
            offer(std::move(*moves));
    };
    if (cols == Side && rows == Side) {
        if (!near) {
            reduce({BeamSettings{}});
            if (!best)
                return best;
            near = nearShortest(deadline, stop);
        }
        if (near) {
            near->improve(position, stop, deadline, offer);
            // A deadline already past leaves no time for a beam: the reduction answers still.
            if (!best)
                reduce({BeamSettings{}});
        }
    } else {
        // The reduced board whose part gave the best answer so far, and that answer's moves after the board's head.
        std::optional<ReducedBoard> bestReduced;
        Moves bestRest;
        // Searches a reduced board's 5x5 part for an answer shorter than the best whole one.
        const auto searchPart = [&](const ReducedBoard& chosen, Clock::time_point until) {
            if (best && best->size() <= chosen.moves.size())
                return;
            const std::size_t headMoves = headSize(chosen.moves);
            const auto whole = [&](const Moves& local) {
                Moves moves = chosen.moves;
                for (const int cell : local)
                    moves.push_back((chosen.top + cell / Side) * cols + chosen.left + cell % Side);
                const std::size_t before = best ? best->size() : 0;
                offer(moves);
                if (best->size() != before) {
                    bestReduced = chosen;
                    bestRest.assign(moves.begin() + static_cast<std::ptrdiff_t>(headMoves), moves.end());
                }
            };
            const std::optional<int> known =
                best ? std::optional<int>(static_cast<int>(best->size() - chosen.moves.size())) : std::nullopt;
            near->improve(chosen.part, stop, until, whole, known);
        };
        // A first narrow beam, then the rounds while the pace of the beams so far says one as wide as is worth it
        // ends in time; the most promising reduced boards' 5x5 parts, once the tables are ready, are searched
        // briefly (only the first's after the first beam: that answer is wanted soon).
        double pace = 0; // the seconds a beam takes for each board of its width
        // While a round's parts are searched, the most promising board's head is shortened on the other core, for
        // the end should that board be chosen; never while beams run.
        std::optional<HeadShortening> head;
        // The reduction's tables, built the first time a shape is asked about, are not the beams' pace.
        if (!prepareReduction(cols, rows, stop))
            return best;
        for (std::size_t round = 0; round <= BeamRounds.size(); ++round) {
            std::vector<BeamSettings> beams{BeamSettings{FirstRoundWidth}};
            if (round > 0) {
                const double left = std::chrono::duration<double>(deadline - Clock::now() - AfterRounds).count();
                // The cost depends on the width sought: a few turns settle it.
                double fits = left / (pace * twoBeamsCost(0));
                for (int i = 0; i < 3; ++i)
                    fits = left / (pace * twoBeamsCost(fits));
                if (fits < static_cast<double>(round == 1 ? 2 * FirstRoundWidth : WorthWidth))
                    break;
                beams.assign(BeamRounds[round - 1].begin(), BeamRounds[round - 1].end());
                for (BeamSettings& beam : beams)
                    beam.width = fits >= static_cast<double>(MaxReductionWidth) ? MaxReductionWidth
                                                                                : static_cast<std::size_t>(fits);
            }
            if (passesFive && !near && (nearStarted || best))
                near = nearShortest(Clock::now());
            head.reset();
            const auto started = Clock::now();
            std::optional<std::vector<ReducedBoard>> reduced =
                near ? reduceTo(position, Side, Side, stop, beams) : std::nullopt;
            double took = std::chrono::duration<double>(Clock::now() - started).count();
            if (reduced && !reduced->empty() && reduced->front().part.cols == Side &&
                reduced->front().part.rows == Side) {
                // The boards whose moves so far and bound for the rest are fewest.
                const auto promise = [&](const ReducedBoard& board) {
                    return static_cast<int>(board.moves.size()) + near->lowerBound(board.part);
                };
                std::stable_sort(reduced->begin(), reduced->end(), [&](const ReducedBoard& a, const ReducedBoard& b) {
                    return promise(a) < promise(b);
                });
                const std::size_t searched = std::min(round == 0 ? std::size_t{1} : PartsSearched, reduced->size());
                if (round > 0)
                    head.emplace(position, reduced->front().moves, stop, deadline);
                for (std::size_t i = 0; i < searched && !stop.raised(); ++i)
                    searchPart((*reduced)[i], std::min(deadline, Clock::now() + PartSearchTime));
            }
            // Without the 5x5 tables (or with a deadline already past) the reduction solves the rest itself.
            if ((!near || !best) && !stop.raised()) {
                const auto alone = Clock::now();
                reduce(beams);
                if (!reduced)
                    took = std::chrono::duration<double>(Clock::now() - alone).count();
            }
            const auto width = static_cast<double>(beams.front().width);
            pace = took / width / (round == 0 ? 1 : twoBeamsCost(width));
            if (!best || stop.raised())
                break;
        }
        // The time the rounds leave goes on both cores till the deadline. This one searches the best answer's part
        // for half of it, then shortens the stretches of the answer's end: the last moves before the part and the
        // part's answer. The other shortens the head all along; the two join.
        const auto now = Clock::now();
        if (near && bestReduced && !stop.raised() && now < deadline) {
            const ReducedBoard chosen = *bestReduced;
            if (!head || !head->leadsTo(chosen.moves)) {
                head.reset();
                head.emplace(position, chosen.moves, stop, deadline);
            }
            searchPart(chosen, now + (deadline - now) / 2);
            Position middle = position;
            for (std::size_t i = 0; i < headSize(chosen.moves); ++i)
                slideInPlace(middle, chosen.moves[i]);
            const Moves tail = shortened(middle, bestRest, stop, deadline);
            Moves joined = head->finish();
            joined.insert(joined.end(), tail.begin(), tail.end());
            offer(std::move(joined));
        }
    }
    if (best && !stop.raised() && Clock::now() < deadline)
        offer(shortened(position, *best, stop, deadline));
    return best;
}

std::optional<Answer> Solver::solve(const Position& position, const std::atomic<bool>* cancel, Clock::duration time,
                                    const BetterAnswer& better)
{
    if (isSolved(position))
        return Answer{{}, true};
    const StopFlags stop{cancel, &stopped_};
    if (position.cellCount() <= MaxExactCells) {
        const std::shared_ptr<const ExactSolver> exact = exactSolver(position.cols, position.rows);
        std::optional<Moves> moves = exact ? exact->solve(position, stop) : std::nullopt;
        if (moves && better)
            better(Answer{*moves, true});
        return moves ? std::optional<Answer>(Answer{std::move(*moves), true}) : std::nullopt;
    }
    const auto told = [&](const Moves& moves) {
        if (better)
            better(Answer{moves, false});
    };
    std::optional<Moves> moves = solveBig(position, stop, Clock::now() + time, told);
    return moves ? std::optional<Answer>(Answer{std::move(*moves), false}) : std::nullopt;
}

} // namespace zertanki
