// The figures of the statistics window, computed from the history alone.
#include "statistics.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <deque>
#include <numeric>

namespace zertanki {

std::vector<const HistoryEntry*> countedGames(const std::vector<HistoryEntry>& games, int cols, int rows)
{
    std::vector<const HistoryEntry*> counted;
    for (const HistoryEntry& game : games)
        if (game.cols == cols && game.rows == rows && game.ranking == Ranking::Ranked)
            counted.push_back(&game);
    return counted;
}

double trimmedAverage(const double* times, AverageKind kind)
{
    std::vector<double> sorted(times, times + kind.count);
    std::sort(sorted.begin(), sorted.end());
    const auto kept = sorted.begin() + kind.dropped;
    const auto keptEnd = sorted.end() - kind.dropped;
    return std::accumulate(kept, keptEnd, 0.0) / static_cast<double>(keptEnd - kept);
}

std::vector<std::optional<double>> runningAverages(const std::vector<double>& times, AverageKind kind)
{
    std::vector<std::optional<double>> out(times.size());
    const auto n = static_cast<std::size_t>(kind.count);
    if (times.size() < n)
        return out;
    if (kind.dropped == 1) {
        // One best and one worst dropped: a running sum and a running minimum and maximum over the window
        // keep a hundred thousand games linear.
        std::deque<std::size_t> low;
        std::deque<std::size_t> high;
        double sum = 0;
        for (std::size_t i = 0; i < times.size(); ++i) {
            sum += times[i];
            while (!low.empty() && times[low.back()] >= times[i])
                low.pop_back();
            while (!high.empty() && times[high.back()] <= times[i])
                high.pop_back();
            low.push_back(i);
            high.push_back(i);
            if (i + 1 < n)
                continue;
            const std::size_t first = i + 1 - n;
            while (low.front() < first)
                low.pop_front();
            while (high.front() < first)
                high.pop_front();
            out[i] = (sum - times[low.front()] - times[high.front()]) / static_cast<double>(n - 2);
            sum -= times[first];
        }
        return out;
    }
    for (std::size_t i = n - 1; i < times.size(); ++i)
        out[i] = trimmedAverage(times.data() + (i + 1 - n), kind);
    return out;
}

BoardFigures boardFigures(const std::vector<HistoryEntry>& games, int cols, int rows)
{
    BoardFigures figures;
    for (const HistoryEntry& game : games)
        figures.played += game.cols == cols && game.rows == rows;
    const auto counted = countedGames(games, cols, rows);
    figures.counted = static_cast<int>(counted.size());
    if (counted.empty())
        return figures;

    std::vector<double> times;
    times.reserve(counted.size());
    double moves = 0;
    double ratios = 0;
    int withOptimal = 0;
    for (const HistoryEntry* game : counted) {
        times.push_back(static_cast<double>(game->timeMs));
        moves += game->moves;
        figures.fewestMoves = std::min(figures.fewestMoves.value_or(game->moves), game->moves);
        if (game->optimal && *game->optimal > 0) {
            ratios += static_cast<double>(game->moves) / *game->optimal;
            ++withOptimal;
        }
    }
    const double total = std::accumulate(times.begin(), times.end(), 0.0);
    figures.bestTime = *std::min_element(times.begin(), times.end());
    figures.meanTime = total / static_cast<double>(times.size());
    if (total > 0)
        figures.movesPerSecond = moves / (total / 1000.0);
    if (withOptimal > 0)
        figures.ratioToOptimal = ratios / withOptimal;

    const auto latestAndBest = [&](AverageKind kind, std::optional<double>& latest, std::optional<double>& best) {
        const auto averages = runningAverages(times, kind);
        if (averages.empty() || !averages.back())
            return;
        latest = averages.back();
        for (const auto& average : averages)
            if (average)
                best = std::min(best.value_or(*average), *average);
    };
    latestAndBest(AverageOf5, figures.averageOf5, figures.bestAverageOf5);
    latestAndBest(AverageOf12, figures.averageOf12, figures.bestAverageOf12);
    // Only the latest average of a hundred is shown: one window, not one per game.
    if (times.size() >= static_cast<std::size_t>(AverageOf100.count))
        figures.averageOf100 = trimmedAverage(times.data() + times.size() - AverageOf100.count, AverageOf100);
    return figures;
}

std::optional<std::int64_t> historyMoment(std::string_view date)
{
    // "2026-12-15T21:04:05+03:00"; the offset also as "Z", "+0300" or "+03".
    const auto number = [&](std::size_t at, std::size_t digits) -> std::optional<int> {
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
    if (!year || !month || !day || !hour || !minute || !second || date.size() < 20 || date[4] != '-' ||
        date[7] != '-' || date[10] != 'T' || date[13] != ':' || date[16] != ':' || *hour > 23 || *minute > 59 ||
        *second > 60)
        return std::nullopt;
    const std::chrono::year_month_day calendar{std::chrono::year{*year},
                                               std::chrono::month{static_cast<unsigned>(*month)},
                                               std::chrono::day{static_cast<unsigned>(*day)}};
    if (!calendar.ok())
        return std::nullopt;

    int offset = 0;
    const std::string_view zone = date.substr(19);
    if (zone != "Z") {
        if (zone[0] != '+' && zone[0] != '-')
            return std::nullopt;
        const auto offsetHours = number(20, 2);
        std::optional<int> offsetMinutes = 0;
        if (zone.size() == 6 && zone[3] == ':')
            offsetMinutes = number(23, 2);
        else if (zone.size() == 5)
            offsetMinutes = number(22, 2);
        else if (zone.size() != 3)
            return std::nullopt;
        if (!offsetHours || !offsetMinutes || *offsetHours > 23 || *offsetMinutes > 59)
            return std::nullopt;
        offset = (zone[0] == '-' ? -1 : 1) * (*offsetHours * 3600 + *offsetMinutes * 60);
    }
    const std::int64_t days = std::chrono::sys_days{calendar}.time_since_epoch().count();
    return days * 86'400 + *hour * 3600 + *minute * 60 + *second - offset;
}

namespace {

// A game's value under a key, comparable as a number; none when the game has none.
std::optional<double> keyValue(const HistoryEntry& game, GameKey key)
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
    case GameKey::RankingKind: return static_cast<double>(game.ranking);
    }
    return std::nullopt;
}

} // namespace

std::vector<const HistoryEntry*> orderedGames(std::vector<const HistoryEntry*> games, GameKey key, bool descending)
{
    // Each value once: a date is parsed once per game, not once per comparison.
    std::vector<std::pair<std::optional<double>, const HistoryEntry*>> keyed;
    keyed.reserve(games.size());
    for (const HistoryEntry* game : games)
        keyed.emplace_back(keyValue(*game, key), game);
    const auto missing =
        std::stable_partition(keyed.begin(), keyed.end(), [](const auto& k) { return k.first.has_value(); });
    std::stable_sort(keyed.begin(), missing, [](const auto& a, const auto& b) { return *a.first < *b.first; });
    if (descending) {
        std::reverse(keyed.begin(), missing);
        std::reverse(missing, keyed.end());
    }
    for (std::size_t i = 0; i < keyed.size(); ++i)
        games[i] = keyed[i].second;
    return games;
}

std::string figureTime(double milliseconds)
{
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
    return std::string(text, written.ptr);
}

} // namespace zertanki
