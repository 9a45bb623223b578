// A player's figures from the history: averages with drops, best windows, what counts and the texts.
#include "core/statistics.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zertanki {
namespace {

// Checks the figures drawn from a list of history entries: averages and best windows for one
// board, the incremental tally behind them, the condensed series of times, the reading of dates,
// the ordering of games and the number texts. The helper here builds an entry from the few fields
// that matter to a test. Most expectations are worked out by hand, while the tally is compared
// with a direct calculation over the same window. Entries are listed oldest first, and the
// averages depend on that order.
HistoryEntry game(int cols, int rows, std::int64_t ms, int moves, Ranking ranking = Ranking::Ranked,
                  std::optional<int> optimal = std::nullopt)
{
    HistoryEntry entry;
    // The date is the same for each entry, so which games are the latest follows from their place
    // in the list.
    entry.date = "2026-12-15T21:04:05+03:00";
    entry.cols = cols;
    entry.rows = rows;
    entry.timeMs = ms;
    entry.moves = moves;
    entry.ranking = ranking;
    entry.optimal = optimal;
    return entry;
}

TEST(Statistics, AveragesDropTheBestAndTheWorstAndTheBestWindowIsFound)
{
    // Seconds: 10 20 30 40 50 | 60 5 100
    std::vector<HistoryEntry> games;
    // As many moves as seconds, which makes the rate checked below exactly one move per second.
    for (const int seconds : {10, 20, 30, 40, 50, 60, 5, 100})
        games.push_back(game(4, 4, seconds * 1000, seconds));
    const BoardFigures figures = boardFigures(games, 4, 4);
    EXPECT_EQ(figures.played, 8);
    EXPECT_EQ(figures.bestTime, 5000.0);
    EXPECT_EQ(figures.fewestMoves, 5);
    EXPECT_EQ(figures.meanTime, 315'000.0 / 8);
    // Latest five 40 50 60 5 100: without 5 and 100, (40+50+60)/3.
    EXPECT_EQ(figures.averageOf5, 50'000.0);
    // Windows: 10..50 -> 30, 20..60 -> 40, 30,40,50,60,5 -> 40, 40,50,60,5,100 -> 50.
    EXPECT_EQ(figures.bestAverageOf5, 30'000.0);
    EXPECT_FALSE(figures.averageOf12) << "fewer than twelve games";
    EXPECT_FALSE(figures.bestAverageOf12);
    EXPECT_FALSE(figures.averageOf100);
    EXPECT_EQ(figures.movesPerSecond, 1.0);
}

TEST(Statistics, OnlyRankedGamesOfTheChosenBoardCountButEveryGameIsPlayed)
{
    // The two unranked 4x4 games are the fastest and shortest, so counting either by mistake would
    // change the best time and the fewest moves.
    const std::vector<HistoryEntry> games{
        game(4, 4, 30'000, 60, Ranking::Ranked, 40), game(4, 4, 1'000, 10, Ranking::Hint, 10),
        game(4, 4, 2'000, 20, Ranking::Given, 20),   game(3, 5, 500, 5),
        game(5, 3, 700, 7),                          game(4, 4, 10'000, 30, Ranking::Ranked)};
    const BoardFigures figures = boardFigures(games, 4, 4);
    EXPECT_EQ(figures.played, 4);
    EXPECT_EQ(figures.counted, 2);
    EXPECT_EQ(figures.bestTime, 10'000.0);
    EXPECT_EQ(figures.fewestMoves, 30);
    // Total moves over total seconds, (60 + 30) / (30 + 10) = 2.25. The mean of the two separate
    // rates would be 2.5.
    EXPECT_EQ(figures.movesPerSecond, 90.0 / 40.0);
    // Just the first ranked game has a known optimum, giving 60 / 40. The other game's 30 moves
    // must stay out of the numerator too, or the ratio would be 2.25.
    EXPECT_EQ(figures.ratioToOptimal, 1.5) << "only games whose fewest moves are known";
    EXPECT_EQ(boardFigures(games, 3, 5).played, 1) << "3x5 and 5x3 are two boards";
    EXPECT_EQ(boardFigures(games, 6, 6).played, 0);
    EXPECT_FALSE(boardFigures(games, 6, 6).bestTime);
}

TEST(Statistics, GamesTimedFromTheirFirstMoveAreCountedRankedOrNot)
{
    std::vector<HistoryEntry> games{game(4, 4, 10'000, 30), game(4, 4, 9'000, 30, Ranking::Hint),
                                    game(4, 4, 8'000, 30), game(3, 3, 1'000, 10)};
    games[1].timing = Timing::FromFirstMove;
    games[2].timing = Timing::FromFirstMove;
    games[3].timing = Timing::FromFirstMove;
    const BoardFigures figures = boardFigures(games, 4, 4);
    // The hinted game is among the two, since this count ignores the ranking, while the best time
    // below does not.
    EXPECT_EQ(figures.fromFirstMove, 2) << "the other board's game is not this board's";
    EXPECT_EQ(figures.played, 3);
    EXPECT_EQ(figures.bestTime, 8'000.0) << "the times count as before, whichever clock timed them";
    // The rule is given as a number so that games can be ordered by it like any other key.
    EXPECT_EQ(gameValue(games[0], GameKey::TimingRule), 0.0);
    EXPECT_EQ(gameValue(games[1], GameKey::TimingRule), 1.0);
}

TEST(Statistics, AverageOfAHundredDropsFiveOfEach)
{
    std::vector<HistoryEntry> games;
    // One game more than the window holds, so the first must drop out. Were 1..100 averaged
    // instead, the result would be 50.5 s.
    for (int i = 1; i <= 101; ++i)
        games.push_back(game(3, 3, i * 1000, 10));
    // The latest hundred are 2..101 s; dropping 2..6 and 97..101 leaves 7..96, whose mean is 51.5 s.
    EXPECT_EQ(boardFigures(games, 3, 3).averageOf100, 51'500.0);
}

// The tally takes games one at a time, and after each addition its averages are compared with a
// trimmed mean computed afresh from the last games. Three hundred games fill the largest window
// and then slide it many times.
TEST(Statistics, TheTallysAveragesMatchTheTrimmedMeanOfEachWindow)
{
    std::vector<double> times;
    FigureTally tally;
    std::optional<double> best5;
    for (int i = 0; i < 300; ++i) {
        // Since 1013 is prime and does not divide 7919, the 300 times are all different and in
        // scattered order, so values enter and leave the trimmed ends irregularly.
        times.push_back(static_cast<double>((i * 7919) % 1013));
        tally.add(game(3, 3, static_cast<std::int64_t>(times.back()), 10));
        const std::size_t n = times.size();
        for (const auto& [kind, latest] : {std::pair{AverageOf5, tally.latestAverageOf5()},
                                           std::pair{AverageOf12, tally.latestAverageOf12()},
                                           std::pair{AverageOf100, tally.figures().averageOf100}}) {
            // Until a window is full its average must be absent, not an average of fewer games.
            if (n < static_cast<std::size_t>(kind.count)) {
                EXPECT_FALSE(latest) << n;
                continue;
            }
            ASSERT_TRUE(latest) << n;
            // The pointer is to the first of the last kind.count times, so the check covers the
            // same window as the tally.
            EXPECT_DOUBLE_EQ(*latest, trimmedAverage(times.data() + n - kind.count, kind)) << n;
        }
        // The running minimum over each full window; at the first one value_or supplies that
        // window's own average.
        if (n >= 5)
            best5 = std::min(best5.value_or(*tally.latestAverageOf5()), *tally.latestAverageOf5());
    }
    EXPECT_EQ(tally.figures().bestAverageOf5, best5);
    // Games that do not rank leave the averages where they were.
    const auto before = tally.figures();
    // A time of 1 ms would shift the window if it were counted, yet just the number of games
    // played may grow.
    tally.add(game(3, 3, 1, 1, Ranking::Hint));
    EXPECT_EQ(tally.figures().averageOf5, before.averageOf5);
    EXPECT_EQ(tally.figures().played, before.played + 1);
}

TEST(Statistics, ASeriesKeepsEveryGameUntilItsSpansRunOutThenMergesNeighbours)
{
    struct Case {
        std::size_t games;
        std::size_t perSpan;
    };
    // Games per span double whenever the spans would exceed twice MaxSpans: 1 serves up to 2 *
    // MaxSpans games, 2 up to 4, 4 up to 8 and 8 up to 16, so 10 * MaxSpans + 3 games need 8.
    for (const Case& c : {Case{0, 1}, Case{1, 1}, Case{2 * TimeSeries::MaxSpans, 1},
                          Case{2 * TimeSeries::MaxSpans + 1, 2}, Case{10 * TimeSeries::MaxSpans + 3, 8}}) {
        TimeSeries series;
        double sum5 = 0;
        for (std::size_t i = 0; i < c.games; ++i) {
            const auto time = static_cast<double>((i * 7919) % 1013 + 1);
            const std::optional<double> average = i >= 4 ? std::optional(time / 2) : std::nullopt;
            sum5 += average.value_or(0);
            series.add(time, average, std::nullopt);
        }
        EXPECT_EQ(series.games(), c.games);
        EXPECT_EQ(series.gamesPerSpan(), c.perSpan) << c.games;
        // The division rounds up because the last span may be partly filled: 2 * MaxSpans + 1
        // games in pairs make MaxSpans + 1 spans.
        EXPECT_EQ(series.spans().size(), (c.games + c.perSpan - 1) / c.perSpan) << c.games;
        EXPECT_LE(series.spans().size(), 2 * TimeSeries::MaxSpans);
        // Merging loses no game: the spans still hold every average and the range of every time.
        double spansSum5 = 0;
        std::uint64_t count5 = 0;
        double low = 1e9;
        double high = 0;
        for (const TimeSeries::Span& span : series.spans()) {
            spansSum5 += span.sum5;
            count5 += span.count5;
            low = std::min(low, span.low);
            high = std::max(high, span.high);
        }
        EXPECT_DOUBLE_EQ(spansSum5, sum5) << c.games;
        // The subtraction is unsigned, so it is made just above four games; with 0 or 1 it would
        // wrap around.
        EXPECT_EQ(count5, c.games > 4 ? c.games - 4 : 0) << c.games;
        // An empty series has no best time to dereference.
        if (c.games > 0) {
            EXPECT_EQ(low, *series.best());
            EXPECT_LE(high, 1013.0);
        }
    }
}

// The same moment is written with different offsets: 13:34:05 at -04:30 and 21:04:05 at +03:00 are
// both 18:04:05 UTC. A text without an offset names no moment, and days or hours outside the
// calendar, a one-digit offset hour, a space for the T and trailing characters are refused.
TEST(Statistics, AHistoryDateNamesAMomentWhateverItsOffset)
{
    struct Case {
        const char* date;
        std::optional<std::int64_t> moment;
    };
    // 2026-12-15T18:04:05Z is 1'797'357'845 s after 1970.
    for (const Case& c : {Case{"2026-12-15T21:04:05+03:00", 1'797'357'845}, Case{"2026-12-15T18:04:05Z", 1'797'357'845},
                          Case{"2026-12-15T21:04:05+0300", 1'797'357'845}, Case{"2026-12-15T21:04:05+03", 1'797'357'845},
                          Case{"2026-12-15T13:34:05-04:30", 1'797'357'845}, Case{"1970-01-01T00:00:00Z", 0},
                          Case{"2024-02-29T00:00:00Z", 1'709'164'800}, Case{"2025-02-29T00:00:00Z", std::nullopt},
                          Case{"2026-13-01T00:00:00Z", std::nullopt}, Case{"2026-12-15T24:00:00Z", std::nullopt},
                          Case{"2026-12-15T21:04:05", std::nullopt}, Case{"2026-12-15T21:04:05+3:00", std::nullopt},
                          Case{"2026-12-15 21:04:05+03:00", std::nullopt}, Case{"2026-12-15T21:04:05+03:00x", std::nullopt},
                          Case{"", std::nullopt}})
        EXPECT_EQ(historyMoment(c.date), c.moment) << c.date;
}

// Five games chosen to collide: equal times, equal move counts, equal dates, a missing optimum, a
// zero time and an unreadable date, so that ties and missing values occur under the keys tested.
class GamesOrder : public ::testing::Test {
protected:
    GamesOrder()
    {
        // In the history's order. The second was played after the first though its text reads earlier: it was
        // written under another offset.
        history = {game(4, 4, 9'000, 30, Ranking::Given, 20), game(4, 4, 20'000, 40, Ranking::Ranked),
                   game(4, 4, 0, 12, Ranking::Hint, 12),      game(4, 4, 9'000, 18, Ranking::Ranked, 16),
                   game(4, 4, 4'000, 30, Ranking::Ranked, 25)};
        history[0].date = "2026-12-15T21:04:05+03:00";
        // This is 19:00 UTC, against 18:04:05 UTC for the entry above, so comparing the texts
        // would order the two wrongly.
        history[1].date = "2026-12-15T19:00:00+00:00";
        history[2].date = "2026-12-16T08:00:00+03:00";
        history[3].date = "2026-12-16T08:00:00+03:00";
        history[4].date = "a date no one wrote";
    }

    // The positions in the history of the games as ordered.
    std::vector<std::size_t> order(GameKey key, bool descending) const
    {
        std::deque<GamePlace> games;
        // A missing value becomes NaN, which orderGames must place last. NaN compares false with
        // everything, so a plain less-than would not be a valid ordering.
        for (std::size_t i = 0; i < history.size(); ++i)
            games.push_back({gameValue(history[i], key).value_or(std::nan("")), i});
        orderGames(games, descending);
        std::vector<std::size_t> out;
        for (const GamePlace& game : games)
            out.push_back(game.place);
        return out;
    }

    std::vector<HistoryEntry> history;
};

TEST_F(GamesOrder, EachKeyOrdersBothWaysWithMissingValuesLast)
{
    struct Case {
        GameKey key;
        std::vector<std::size_t> ascending;
        std::vector<std::size_t> descending;
    };
    // Descending is the exact reverse of ascending, ties included, except that missing values stay
    // at the end: equal times at 0 and 3 come out as 3, 0.
    for (const Case& c : {
             // Equal dates keep the history's order, and the unreadable date stands last.
             Case{GameKey::Date, {0, 1, 2, 3, 4}, {3, 2, 1, 0, 4}},
             // 0 < 4'000 < 9'000 = 9'000 < 20'000: as numbers, not as texts ("20000" < "4000").
             Case{GameKey::Time, {2, 4, 0, 3, 1}, {1, 3, 0, 4, 2}},
             Case{GameKey::MoveTotal, {2, 3, 0, 4, 1}, {1, 4, 0, 3, 2}},
             // 3.33.., 2.0, none (no time to divide by), 2.0, 7.5.
             Case{GameKey::MovesPerSecond, {1, 3, 0, 4, 2}, {4, 0, 3, 1, 2}},
             Case{GameKey::Shortest, {2, 3, 0, 4, 1}, {4, 0, 3, 2, 1}},
             Case{GameKey::RankingKind, {1, 3, 4, 2, 0}, {0, 2, 4, 3, 1}},
         }) {
        EXPECT_EQ(order(c.key, false), c.ascending) << static_cast<int>(c.key);
        EXPECT_EQ(order(c.key, true), c.descending) << static_cast<int>(c.key);
    }
}

TEST_F(GamesOrder, NoGamesAndOneGameStayAsTheyAre)
{
    std::deque<GamePlace> none;
    orderGames(none, true);
    EXPECT_TRUE(none.empty());
    // A lone game with a missing value must keep its place number, which is carried along and not
    // used as an index here.
    std::deque<GamePlace> one{{std::nan(""), 7}};
    orderGames(one, false);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one.front().place, 7u);
}

TEST(Statistics, TimesAndNumbersAreWrittenAsPlayersWriteThem)
{
    struct Case {
        double ms;
        const char* text;
    };
    // Rounding is to the nearest hundredth and carries upwards: 59'999 ms becomes 1:00.00 and not
    // 0:60.00. The hours part appears just when there are hours to show.
    for (const Case& c : {Case{0, "0:00.00"}, Case{41'270, "0:41.27"}, Case{723'500, "12:03.50"},
                          Case{41'274.9, "0:41.27"}, Case{41'275, "0:41.28"}, Case{59'999, "1:00.00"},
                          Case{3'723'500, "1:02:03.50"}, Case{36'000'000, "10:00:00.00"}})
        EXPECT_EQ(figureTime(c.ms), c.text) << c.ms;
    EXPECT_EQ(twoDecimals(1.0 / 3.0), "0.33");
    EXPECT_EQ(twoDecimals(2.675), "2.67") << "the double just below 2.675";
    EXPECT_EQ(twoDecimals(12), "12.00");
}

} // namespace
} // namespace zertanki
