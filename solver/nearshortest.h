// Near-shortest solutions of the 5x5 board: additive tables of tiles alone, looked up through the board's mirror
// image as well; a weighted best-first search answers within a fraction of a second, then searches of lower
// weight, and stretches of the answer solved shortest, shorten it while time is left.
#pragma once

#include "exact.h"
#include "tiletable.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace zertanki {

class NearShortest {
public:
    using Tables = std::vector<TileTable>;
    using Clock = std::chrono::steady_clock;

    static constexpr int Side = 5;

    // The disjoint groups of tiles the tables are built for, every tile of the 5x5 board in one: four groups of
    // five and one of four, in compact blocks, the board's mirror image taking each group onto a group.
    static std::vector<std::vector<std::uint8_t>> tileGroups();

    // Precondition: the tables are those of tileGroups(), in that order.
    explicit NearShortest(std::shared_ptr<const Tables> tables);

    // The lower bound the tables give for a 5x5 position.
    int lowerBound(const Position& position) const;

    // Shorter and shorter solutions of a solvable 5x5 position, each handed to `better` as it is found (shorter
    // than `shorterThan` moves, when given, and than the one before), until `stop` is raised, the deadline
    // passes, or the search has nothing left to try. Returns the shortest found, or none when none was.
    std::optional<Moves> improve(const Position& position, StopFlags stop, Clock::time_point deadline,
                                 const std::function<void(const Moves&)>& better,
                                 std::optional<int> shorterThan = std::nullopt) const;

    std::size_t memoryBytes() const;

    // Shortens a solution of a 5x5 position by solving stretches of it (up to `window` moves long, overlapping by
    // two thirds) shortest between their own two boards on the tables, each stretch given up after `maxNodes`
    // boards, while the deadline is not past and nothing stops it.
    Moves shortenWindows(const Position& position, Moves moves, int window, std::size_t maxNodes, StopFlags stop,
                         Clock::time_point deadline) const;

private:
    friend class NearSearch;
    friend class WindowSearch;

    std::shared_ptr<const Tables> tables_;
};

// Shortens a solution by solving each stretch of it (up to `window` moves long) shortest, between its own two
// boards, while the deadline is not past and nothing stops it. A stretch left as it is is followed by the one
// starting `step` moves later: a stretch contains every shorter one from its start, so a pass of long stretches
// with a step costs a fraction of one without and finds most of what it would. Works on any board; returns the
// moves shortened.
Moves shortenStretches(const Position& position, Moves moves, int window, StopFlags stop,
                       NearShortest::Clock::time_point deadline, int step = 1);

} // namespace zertanki
