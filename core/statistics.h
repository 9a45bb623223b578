// A player's figures for one board, from the history: counts, bests, trimmed averages and their texts.
#pragma once

#include "history.h"

#include <array>
#include <cstdint>
#include <deque>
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
    // Games timed from their first move rather than from "Новая", ranked or not; the times above mix the two.
    int fromFirstMove = 0;

    bool operator==(const BoardFigures&) const = default;
};

// The average of the times, or none for too few. Precondition: times.size() == kind.count.
double trimmedAverage(const double* times, AverageKind kind);

// A board's figures gathered as its games stream by in the history's order. Each game costs the same whatever
// came before it, and nothing grows with the games: the averages need only the latest hundred ranked times.
class FigureTally {
public:
    // A game of the board.
    void add(const HistoryEntry& game);
    BoardFigures figures() const;
    // The averages of 5 and 12 ending at the latest ranked game added; none before enough games.
    std::optional<double> latestAverageOf5() const { return figures_.averageOf5; }
    std::optional<double> latestAverageOf12() const { return figures_.averageOf12; }

private:
    // The average of the latest kind.count ranked times, or none for too few.
    std::optional<double> latestAverage(AverageKind kind) const;

    BoardFigures figures_;
    double total_ = 0;
    double moves_ = 0;
    double ratios_ = 0;
    int withOptimal_ = 0;
    // The latest ranked times, the newest at (next_ - 1) modulo their number.
    std::array<double, 100> latest_{};
    std::size_t next_ = 0;
};

BoardFigures boardFigures(const std::vector<HistoryEntry>& games, int cols, int rows);

// A board's ranked times as a chart draws them, gathered as they stream by: spans of consecutive games, each
// with the range of its times and the sums of the running averages of 5 and 12 that end in it. A span holds one
// game until there are twice MaxSpans; then neighbours merge, and each span holds twice the games it did, so that
// a chart of a million games costs what one of four thousand does.
class TimeSeries {
public:
    static constexpr std::size_t MaxSpans = 2048;
    struct Span {
        double low = 0;
        double high = 0;
        double sum5 = 0;
        double sum12 = 0;
        std::uint32_t count5 = 0;
        std::uint32_t count12 = 0;
    };

    void add(double time, std::optional<double> averageOf5, std::optional<double> averageOf12);

    std::size_t games() const { return games_; }
    // How many consecutive games a span holds; the last may hold fewer.
    std::size_t gamesPerSpan() const { return perSpan_; }
    const std::vector<Span>& spans() const { return spans_; }
    std::optional<double> best() const { return best_; }
    std::optional<double> last() const { return last_; }
    std::optional<double> lastAverageOf5() const { return last5_; }
    std::optional<double> lastAverageOf12() const { return last12_; }

private:
    std::vector<Span> spans_;
    std::size_t games_ = 0;
    std::size_t perSpan_ = 1;
    std::optional<double> best_;
    std::optional<double> last_;
    std::optional<double> last5_;
    std::optional<double> last12_;
};

// What the list of games can be ordered by: its columns.
enum class GameKey { Date, Time, MoveTotal, MovesPerSecond, Shortest, RankingKind, TimingRule };

// The moment a history date names, in seconds since 1970 in UTC, or none for a date it cannot read. Dates written
// under two offsets (a trip, summer time ending) order by the moment, not by their text.
std::optional<std::int64_t> historyMoment(std::string_view date);

// A game's value under a key, comparable as a number; none when the game has none (no shortest solution known,
// no time to divide by, a date that cannot be read).
std::optional<double> gameValue(const HistoryEntry& game, GameKey key);

// A game in a list: its value under the list's key (none: NaN) and its place in the history, which orders it
// as the history does (a line's offset in the file serves).
struct GamePlace {
    double value;
    std::uint64_t place;
};

// Orders games by their values: numbers as numbers, so dates as moments and ranking as ranked, then with the
// hint, then from a given position. A game missing the value stands after those that have it in either
// direction; games with equal values keep the history's order ascending and its reverse descending, so that the
// two directions are each other's mirror.
void orderGames(std::deque<GamePlace>& games, bool descending);

// A figure's time: "0:41.27", "12:03.50", past an hour "1:02:03.50", rounded to the hundredth.
std::string figureTime(double milliseconds);
// Two decimals with a point: "1.37".
std::string twoDecimals(double value);

} // namespace zertanki
