// The hint's answer for a position: the length of a solution and its first move, shortest on boards of at most
// 16 cells; the tables it needs built when first needed and kept in a cache folder.
#pragma once

#include "exact.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace zertanki {

struct Answer {
    // The moves of the solution found, each the cell whose tile slides; empty for a solved position.
    Moves moves;
    // Whether no solution is shorter.
    bool exact = false;

    int length() const { return static_cast<int>(moves.size()); }
};

class Solver {
public:
    // Tables are kept in cacheFolder (made when missing); an empty folder keeps them in memory only.
    explicit Solver(std::string cacheFolder);

    // The answer for a solvable position, or none when cancel (or stop()) turns true first. Safe to call from
    // any thread; one call at a time builds a shape's tables.
    std::optional<Answer> solve(const Position& position, const std::atomic<bool>* cancel = nullptr);

    // Makes every running and later call return at once.
    void stop() { stopped_.store(true); }

    // The exact solver for a shape of at most 16 cells, its tables loaded from the cache or built (and then
    // written to the cache), or null when stopped first.
    std::shared_ptr<const ExactSolver> exactSolver(int cols, int rows);

    // How far the tables being built are, in percent, while a build runs; none otherwise.
    std::optional<int> buildPercent() const;

    // Where a shape's table for one group is kept: a wide board's are its transpose's.
    std::string tablePath(int cols, int rows, std::size_t group) const;

private:
    // The tables of a searchShape, loaded or built; null when stopped first. Called with mutex_ held.
    std::shared_ptr<const ExactSolver::Tables> tables(int cols, int rows);

    std::string cacheFolder_;
    std::atomic<bool> stopped_{false};
    std::atomic<std::size_t> buildFilled_{0};
    std::atomic<std::size_t> buildTotal_{0};
    std::mutex mutex_;
    std::map<std::pair<int, int>, std::shared_ptr<const ExactSolver::Tables>> tables_;
    std::map<std::pair<int, int>, std::shared_ptr<const ExactSolver>> solvers_;
};

} // namespace zertanki
