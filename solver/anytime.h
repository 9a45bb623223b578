// A position's search on a thread of its own whose answers a window reads as they come: the first, then each
// shorter one, with a count that tells a new one from the one already shown.
#pragma once

#include "solver.h"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace zertanki {

class AnytimeSearch {
public:
    using Clock = Solver::Clock;

    // What the search has found so far.
    struct Progress {
        // The shortest answer so far; none before the first.
        std::optional<Answer> best;
        // How many answers have been found, each shorter than the one before: a window shows `best` when this
        // has grown since it last looked.
        int answers = 0;
        // Whether the search has ended: its time is up, it was stopped, or the answer is shortest.
        bool finished = false;
    };

    // Starts searching `position` (solvable) for `time` (boards of more than 16 cells; smaller ones get their
    // shortest answer, whatever the time). The solver must outlive the search.
    AnytimeSearch(Solver& solver, Position position, Clock::duration time = Solver::DefaultTime);
    // Stops the search and waits for its thread.
    ~AnytimeSearch();
    AnytimeSearch(const AnytimeSearch&) = delete;
    AnytimeSearch& operator=(const AnytimeSearch&) = delete;

    const Position& position() const { return position_; }

    // Safe from any thread.
    Progress progress() const;
    // The progress once more than `seen` answers were found or the search ended, or as it is when `timeout`
    // passes first.
    Progress waitBeyond(int seen, Clock::duration timeout) const;
    // Ends the search soon (every thread of it within a fraction of a second); the answers found stay.
    void stop();

private:
    Position position_;
    std::atomic<bool> cancel_{false};
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    Progress progress_;
    std::thread thread_;
};

} // namespace zertanki
