// The hint's answer for a position: the length of a solution and its first move, shortest on boards of at most
// 16 cells and near it on bigger ones, shorter the longer it may search; the tables it needs built when first
// needed and kept in a cache folder.
#pragma once

#include "exact.h"
#include "nearshortest.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace zertanki {

struct Answer {
    // The moves of the solution found, each the cell whose tile slides; empty for a solved position.
    Moves moves;
    // Whether no solution is shorter.
    bool exact = false;

    int length() const { return static_cast<int>(moves.size()); }
};

// Each answer shorter than the one before, as soon as it is found.
using BetterAnswer = std::function<void(const Answer&)>;

class Solver {
public:
    using Clock = std::chrono::steady_clock;

    // How long a board of more than 16 cells is searched when no time is given: its first answer comes sooner.
    static constexpr std::chrono::milliseconds DefaultTime{1000};

    // Tables are kept in cacheFolder (made when missing); an empty folder keeps them in memory only.
    explicit Solver(std::string cacheFolder);
    // Stops and waits for the tables being built for boards of more than 16 cells.
    ~Solver();
    Solver(const Solver&) = delete;
    Solver& operator=(const Solver&) = delete;

    // The answer for a solvable position, or none when cancel (or stop()) turns true first. Safe to call from
    // any thread; one call at a time builds a shape's tables. A board of at most 16 cells gets its shortest
    // solution, whatever the time; a bigger one is searched for `time`, each shorter answer handed to `better`
    // as it is found (the first within a second), on the calling thread, and the shortest found is returned: a
    // cancel after the first answer returns that answer too. AnytimeSearch runs this on a thread of its own for a
    // window that polls.
    std::optional<Answer> solve(const Position& position, const std::atomic<bool>* cancel = nullptr,
                                Clock::duration time = DefaultTime, const BetterAnswer& better = {});

    // Makes every running and later call return at once.
    void stop();

    // The exact solver for a shape of at most 16 cells, its tables loaded from the cache or built (and then
    // written to the cache), or null when stopped first. A shape whose tables take long to build (3x5, 5x3) gets,
    // until they are in the cache or memory, a solver on quicker ones (ExactSolver::quickGroups), as exact but
    // slower on the longest positions, while the long ones are built one after another on a thread of the
    // solver's own, which the first such call starts.
    std::shared_ptr<const ExactSolver> exactSolver(int cols, int rows);
    // Whether a shape's own tables (not the quicker ones) are in memory.
    bool hasTables(int cols, int rows);

    // The 5x5 board's near-shortest search, once its tables are loaded or built; the build runs on a thread of
    // the solver's own, started by the first call, which waits for it until the deadline. Null when the tables
    // are not ready by then, or stop() or `stop` came first.
    std::shared_ptr<const NearShortest> nearShortest(Clock::time_point deadline, StopFlags stop = {});

    // How far the tables being built are, in percent, while a build runs; none otherwise.
    std::optional<int> buildPercent() const;

    // Where a shape's table for one group is kept: a wide board's are its transpose's.
    std::string tablePath(int cols, int rows, std::size_t group) const;
    // Where one of the 5x5 board's near-shortest search tables is kept.
    std::string nearTablePath(std::size_t group) const;

private:
    void buildNearTables();
    // A big board's answers: a first one at once, shorter ones while time is left.
    std::optional<Moves> solveBig(const Position& position, StopFlags stop, Clock::time_point deadline,
                                  const std::function<void(const Moves&)>& better);

    // Tables of a searchShape for `groups`, each read from its path in the cache (none when the folder is
    // empty) or, when `build`, built there and then written; null when one is missing and not to be built, or
    // when stopped first. The build's progress goes to filled and total when given.
    std::shared_ptr<const ExactSolver::Tables> loadOrBuild(int cols, int rows,
                                                           const std::vector<std::vector<std::uint8_t>>& groups,
                                                           const std::function<std::string(std::size_t)>& path,
                                                           bool build, std::atomic<std::size_t>* filled,
                                                           std::atomic<std::size_t>* total);
    std::string quickTablePath(int cols, int rows, std::size_t group) const;

    std::string cacheFolder_;
    std::atomic<bool> stopped_{false};
    std::atomic<std::size_t> buildFilled_{0};
    std::atomic<std::size_t> buildTotal_{0};
    std::mutex mutex_;
    std::map<std::pair<int, int>, std::shared_ptr<const ExactSolver::Tables>> tables_;
    std::map<std::pair<int, int>, std::shared_ptr<const ExactSolver>> solvers_;
    // The solvers on quicker tables, handed out until a shape's own tables are ready.
    std::map<std::pair<int, int>, std::shared_ptr<const ExactSolver>> quickSolvers_;
    std::map<std::pair<int, int>, std::shared_ptr<const ExactSolver::Tables>> quickTables_;
    // The searched shapes whose long tables are being built, or were, on builders_.
    std::map<std::pair<int, int>, bool> building_;
    std::vector<std::thread> builders_;

    std::mutex nearMutex_;
    std::condition_variable nearReady_;
    bool nearStarted_ = false;
    bool nearEnded_ = false;
    std::shared_ptr<const NearShortest> near_;
    std::atomic<std::size_t> nearFilled_{0};
    std::atomic<std::size_t> nearTotal_{0};
    std::thread nearBuilder_;
};

} // namespace zertanki
