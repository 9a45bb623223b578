// The figures of the statistics window, computed from the history alone.
#include "statistics.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <numeric>

namespace zertanki {

// Turns the history into a board's figures, a bounded series of times for display, and sorted
// lists of games. boardFigures feeds the games of one size to FigureTally, which keeps sums, bests
// and a ring of the latest times; figures() then derives the means and ratios from the sums. The
// averages depend on the order in which games are added. For sorting, gameValue reduces a game to
// a number, and orderGames places NaN, its mark for a missing value, last.
double trimmedAverage(const double* times, AverageKind kind)
{
    // Sorts a copy, leaving the caller's times in order. The buffer limits kind.count to 100, and
    // more than twice kind.dropped times are needed, or the division below is by zero. With a
    // count of 5 and 1 dropped, 10, 11, 12, 13 and 20 give the mean of 11, 12 and 13, which is 12.
    std::array<double, 100> sorted{};
    const auto n = static_cast<std::size_t>(kind.count);
    std::copy(times, times + n, sorted.begin());
    std::sort(sorted.begin(), sorted.begin() + kind.count);
    const auto kept = sorted.begin() + kind.dropped;
    const auto keptEnd = sorted.begin() + (kind.count - kind.dropped);
    return std::accumulate(kept, keptEnd, 0.0) / static_cast<double>(keptEnd - kept);
}

std::optional<double> FigureTally::latestAverage(AverageKind kind) const
{
    const auto n = static_cast<std::size_t>(kind.count);
    if (static_cast<std::size_t>(figures_.counted) < n)
        return std::nullopt;
    std::array<double, 100> window{};
    // Copies the latest n times, oldest first; next_ is the slot after the newest. Adding the size
    // before subtracting n keeps the unsigned index from wrapping: in a ring of 100 with next_ at
    // 2, n = 5 reads slots 97, 98, 99, 0 and 1.
    for (std::size_t i = 0; i < n; ++i)
        window[i] = latest_[(next_ + latest_.size() - n + i) % latest_.size()];
    return trimmedAverage(window.data(), kind);
}

void FigureTally::add(const HistoryEntry& game)
{
    ++figures_.played;
    if (game.timing == Timing::FromFirstMove)
        ++figures_.fromFirstMove;
    // A game with a hint or a given start counts as played, but touches no time, average or best.
    if (game.ranking != Ranking::Ranked)
        return;
    ++figures_.counted;
    const auto time = static_cast<double>(game.timeMs);
    total_ += time;
    moves_ += game.moves;
    figures_.bestTime = std::min(figures_.bestTime.value_or(time), time);
    figures_.fewestMoves = std::min(figures_.fewestMoves.value_or(game.moves), game.moves);
    // Guards the division against 0. The ratios are summed game by game, so a short game weighs as
    // much as a long one in the mean.
    if (game.optimal && *game.optimal > 0) {
        ratios_ += static_cast<double>(game.moves) / *game.optimal;
        ++withOptimal_;
    }
    // Stored before the averages are taken: `counted` already includes this game, so the window
    // must hold its time too.
    latest_[next_] = time;
    next_ = (next_ + 1) % latest_.size();
    figures_.averageOf5 = latestAverage(AverageOf5);
    figures_.averageOf12 = latestAverage(AverageOf12);
    if (figures_.averageOf5)
        figures_.bestAverageOf5 = std::min(figures_.bestAverageOf5.value_or(*figures_.averageOf5), *figures_.averageOf5);
    if (figures_.averageOf12)
        figures_.bestAverageOf12 =
            std::min(figures_.bestAverageOf12.value_or(*figures_.averageOf12), *figures_.averageOf12);
}

BoardFigures FigureTally::figures() const
{
    BoardFigures figures = figures_;
    if (figures.counted == 0)
        return figures;
    // The return above keeps this from dividing by zero when no ranked game was counted.
    figures.meanTime = total_ / figures.counted;
    // Speed comes from the totals, not from a mean of speeds: 300 moves in 60,000 ms are 5 a
    // second.
    if (total_ > 0)
        figures.movesPerSecond = moves_ / (total_ / 1000.0);
    if (withOptimal_ > 0)
        figures.ratioToOptimal = ratios_ / withOptimal_;
    // Only the latest average of a hundred is shown: worked out once, not once a game.
    figures.averageOf100 = latestAverage(AverageOf100);
    return figures;
}

BoardFigures boardFigures(const std::vector<HistoryEntry>& games, int cols, int rows)
{
    FigureTally tally;
    // Games of other sizes are skipped, so an average may span games that were not played one
    // right after another.
    for (const HistoryEntry& game : games)
        if (game.cols == cols && game.rows == rows)
            tally.add(game);
    return tally.figures();
}

void TimeSeries::add(double time, std::optional<double> averageOf5, std::optional<double> averageOf12)
{
    // A span covers perSpan_ games. When 2 * MaxSpans spans are full, neighbours are merged in
    // pairs and perSpan_ doubles, so the list stays bounded however long the history grows.
    if (games_ % perSpan_ == 0) {
        if (spans_.size() == 2 * MaxSpans) {
            // Merging in place works because slot i is written after slots 2i and 2i+1 are read,
            // and later pairs lie further on.
            for (std::size_t i = 0; i < MaxSpans; ++i) {
                const Span& a = spans_[2 * i];
                const Span& b = spans_[2 * i + 1];
                spans_[i] = Span{std::min(a.low, b.low), std::max(a.high, b.high), a.sum5 + b.sum5,
                                 a.sum12 + b.sum12,      a.count5 + b.count5,         a.count12 + b.count12};
            }
            spans_.resize(MaxSpans);
            perSpan_ *= 2;
        }
        // Still true after a merge: the games so far fill exactly MaxSpans spans of the doubled
        // size, so the new game opens its own.
        if (games_ % perSpan_ == 0)
            spans_.push_back(Span{time, time, 0, 0, 0, 0});
    }
    Span& span = spans_.back();
    span.low = std::min(span.low, time);
    span.high = std::max(span.high, time);
    // The averages have their own counts, as a game may come without them; dividing by the number
    // of games in the span would pull the mean down.
    if (averageOf5) {
        span.sum5 += *averageOf5;
        ++span.count5;
    }
    if (averageOf12) {
        span.sum12 += *averageOf12;
        ++span.count12;
    }
    ++games_;
    best_ = std::min(best_.value_or(time), time);
    last_ = time;
    last5_ = averageOf5;
    last12_ = averageOf12;
}

std::optional<std::int64_t> historyMoment(std::string_view date)
{
    // "2026-12-15T21:04:05+03:00"; the offset also as "Z", "+0300" or "+03".
    const auto number = [&](std::size_t at, std::size_t digits) -> std::optional<int> {
        // Accepts digits alone, with no sign or blank, and gives none past the end of the text, so
        // short dates need no test before each field.
        int value = 0;
        if (at + digits > date.size())
            return std::nullopt;
        for (std::size_t i = at; i < at + digits; ++i) {
            if (date[i] < '0' || date[i] > '9')
                return std::nullopt;
            value = value * 10 + (date[i] - '0');
        }
        return value;
    };
    const auto year = number(0, 4);
    const auto month = number(5, 2);
    const auto day = number(8, 2);
    const auto hour = number(11, 2);
    const auto minute = number(14, 2);
    const auto second = number(17, 2);
    // The least length of 20 also leaves `zone` at least one character, which makes zone[0] valid
    // below. Second 60 is let through for leap seconds and counts as the first second of the next
    // minute.
    if (!year || !month || !day || !hour || !minute || !second || date.size() < 20 || date[4] != '-' ||
        date[7] != '-' || date[10] != 'T' || date[13] != ':' || date[16] != ':' || *hour > 23 || *minute > 59 ||
        *second > 60)
        return std::nullopt;
    const std::chrono::year_month_day calendar{std::chrono::year{*year},
                                               std::chrono::month{static_cast<unsigned>(*month)},
                                               std::chrono::day{static_cast<unsigned>(*day)}};
    // Refuses days the calendar lacks, such as 30 February.
    if (!calendar.ok())
        return std::nullopt;

    int offset = 0;
    const std::string_view zone = date.substr(19);
    if (zone != "Z") {
        if (zone[0] != '+' && zone[0] != '-')
            return std::nullopt;
        const auto offsetHours = number(20, 2);
        std::optional<int> offsetMinutes = 0;
        // The length tells the offset's form: 6 with a colon, 5 without, 3 for hours alone;
        // anything else is refused.
        if (zone.size() == 6 && zone[3] == ':')
            offsetMinutes = number(23, 2);
        else if (zone.size() == 5)
            offsetMinutes = number(22, 2);
        else if (zone.size() != 3)
            return std::nullopt;
        if (!offsetHours || !offsetMinutes || *offsetHours > 23 || *offsetMinutes > 59)
            return std::nullopt;
        // The sign covers the minutes as well: "-0330" is -(10,800 + 1800) = -12,600 seconds.
        offset = (zone[0] == '-' ? -1 : 1) * (*offsetHours * 3600 + *offsetMinutes * 60);
    }
    const std::int64_t days = std::chrono::sys_days{calendar}.time_since_epoch().count();
    // Local time minus its offset is UTC, so 21:04:05+03:00 counts as 18:04:05 and games from
    // different zones compare correctly.
    return days * 86'400 + *hour * 3600 + *minute * 60 + *second - offset;
}

std::optional<double> gameValue(const HistoryEntry& game, GameKey key)
{
    switch (key) {
    case GameKey::Date:
        if (const auto moment = historyMoment(game.date))
            return static_cast<double>(*moment);
        return std::nullopt;
    case GameKey::Time: return static_cast<double>(game.timeMs);
    case GameKey::MoveTotal: return game.moves;
    case GameKey::MovesPerSecond:
        if (game.timeMs > 0)
            return game.moves * 1000.0 / static_cast<double>(game.timeMs);
        return std::nullopt;
    case GameKey::Shortest:
        if (game.optimal)
            return *game.optimal;
        return std::nullopt;
    // Sorts by the order of the enumerators: Ranked, Hint, Given.
    case GameKey::RankingKind: return static_cast<double>(game.ranking);
    case GameKey::TimingRule: return static_cast<double>(game.timing);
    }
    return std::nullopt;
}

void orderGames(std::deque<GamePlace>& games, bool descending)
{
    // Places tell every game apart, so a plain sort on (value, place) keeps equal values in the history's order.
    const auto missing = std::partition(games.begin(), games.end(), [](const GamePlace& g) { return !std::isnan(g.value); });
    // The NaN values had to be split off first: they compare false with everything, which would
    // break the ordering std::sort relies on.
    std::sort(games.begin(), missing, [](const GamePlace& a, const GamePlace& b) {
        return a.value != b.value ? a.value < b.value : a.place < b.place;
    });
    // std::partition does not keep the order, so the history's order is restored here.
    std::sort(missing, games.end(), [](const GamePlace& a, const GamePlace& b) { return a.place < b.place; });
    if (descending) {
        // The two parts are reversed apart, so missing values stay last in either direction; equal
        // values then run from the latest place to the earliest.
        std::reverse(games.begin(), missing);
        std::reverse(missing, games.end());
    }
}

std::string figureTime(double milliseconds)
{
    // Rounded once, before splitting into units: 59,999 ms become 6000 hundredths and read
    // "1:00.00", not "0:60.00". Negative times show as zero.
    const auto hundredths = static_cast<long long>(std::llround(std::max(0.0, milliseconds) / 10.0));
    const long long seconds = hundredths / 100;
    char text[48];
    if (seconds >= 3600)
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld.%02lld", seconds / 3600, seconds / 60 % 60, seconds % 60,
                      hundredths % 100);
    else
        std::snprintf(text, sizeof text, "%lld:%02lld.%02lld", seconds / 60, seconds % 60, hundredths % 100);
    return text;
}

std::string twoDecimals(double value)
{
    // Not printf: under a locale with a decimal comma it would write "1,37"; players' timers write a point.
    char text[48];
    const auto written = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 2);
    // std::to_chars writes no terminating zero, so the end of the text comes from the returned
    // pointer.
    return std::string(text, written.ptr);
}

} // namespace zertanki
