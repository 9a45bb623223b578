// A player's figures for one board, from the history: counts, bests, trimmed averages and their texts.
#pragma once

#include "history.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zertanki {

// What the players call an average of N: the mean of N times after dropping the best and the worst (the five
// of each for 100).
struct AverageKind {
    int count;
    int dropped;
};
inline constexpr AverageKind AverageOf5{5, 1};
inline constexpr AverageKind AverageOf12{12, 1};
inline constexpr AverageKind AverageOf100{100, 5};

struct BoardFigures {
    // Every finished game of the board; the rest count only ranked games.
    int played = 0;
    int counted = 0;
    std::optional<double> bestTime;
    std::optional<int> fewestMoves;
    std::optional<double> meanTime;
    std::optional<double> averageOf5;
    std::optional<double> bestAverageOf5;
    std::optional<double> averageOf12;
    std::optional<double> bestAverageOf12;
    std::optional<double> averageOf100;
    std::optional<double> movesPerSecond;
    std::optional<double> ratioToOptimal;
};

// The ranked games of a board, in the history's order.
std::vector<const HistoryEntry*> countedGames(const std::vector<HistoryEntry>& games, int cols, int rows);

BoardFigures boardFigures(const std::vector<HistoryEntry>& games, int cols, int rows);

// The average of the times, or none for too few. Precondition: times.size() == kind.count.
double trimmedAverage(const double* times, AverageKind kind);
// The average of each run of kind.count times ending at each game, none before the first full run.
std::vector<std::optional<double>> runningAverages(const std::vector<double>& times, AverageKind kind);

// What the list of games can be ordered by: its columns.
enum class GameKey { Date, Time, MoveTotal, MovesPerSecond, Shortest, RankingKind };

// The moment a history date names, in seconds since 1970 in UTC, or none for a date it cannot read. Dates written
// under two offsets (a trip, summer time ending) order by the moment, not by their text.
std::optional<std::int64_t> historyMoment(std::string_view date);

// Games given in the history's order, ordered by key: dates as moments, numbers as numbers, ranking as ranked,
// then with the hint, then from a given position. A game missing the value (no shortest solution known, no time
// to divide by, a date that cannot be read) stands after those that have it in either direction; games with
// equal values keep the history's order ascending and its reverse descending, so that the two directions are
// each other's mirror.
std::vector<const HistoryEntry*> orderedGames(std::vector<const HistoryEntry*> games, GameKey key, bool descending);

// A figure's time: "0:41.27", "12:03.50", past an hour "1:02:03.50", rounded to the hundredth.
std::string figureTime(double milliseconds);
// Two decimals with a point: "1.37".
std::string twoDecimals(double value);

} // namespace zertanki
