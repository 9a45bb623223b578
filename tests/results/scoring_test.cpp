// Scores, the qualification test and the ranking of the newest entry.
#include "core/errors.h"
#include "results/scoring.h"
#include "results_fixture.h"
#include "support/expect_error.h"

namespace zertanki {
namespace {

using namespace std::chrono_literals;
using namespace testing;

// The format handed to each call below that has to read a time cell; Score takes a duration and
// addEntry writes the text as given, so neither needs it.
const TimeFormat Russian = TimeFormat::russian();

TEST(Score, IsMinutesTimesMovesOverTiles)
{
    // Lower is better: 2.5 minutes times 120 moves over 15 tiles gives 20.0, the score many later
    // cases are built around.
    EXPECT_DOUBLE_EQ(Score(15, 120, 2min + 30s), 20.0);
    // Hours and seconds both count towards the minutes: 1h 30s is 60.5, so the score is 30.25.
    EXPECT_DOUBLE_EQ(Score(8, 4, 1h + 30s), 60.5 * 4 / 8);
    EXPECT_DOUBLE_EQ(Score(15, 0, 5min), 0.0);
}

TEST(Score, ZeroTilesIsAFloatingPointError)
{
    // The two zero cases differ as in IEEE arithmetic: a nonzero product over zero is a division
    // by zero, while zero over zero is an invalid operation with its own message.
    expectError<FloatingPointError>([] { Score(0, 10, 1min); }, "Division by zero");
    expectError<FloatingPointError>([] { Score(0, 0, 1min); }, "Invalid floating point operation");
}

TEST(RowScore, ReadsTimesWrittenUnderAnyLocale)
{
    ResultsTable table;
    // On a twelve-hour clock 12:02:30 AM is two and a half minutes past midnight, so both rows
    // hold the same duration although the second is not written the Russian way.
    fillTable(table, {{"a", "15", "120", "0:02:30"}, {"b", "15", "120", "12:02:30 AM"}});
    EXPECT_DOUBLE_EQ(rowScore(table, 0, Russian), 20.0);
    EXPECT_DOUBLE_EQ(rowScore(table, 1, Russian), 20.0);
}

TEST(RowScore, CellsThatAreNotNumbersOrTimesFailWithTheirText)
{
    struct Case {
        Entry entry;
        const char* message;
    };
    // The last case leaves both moves and time empty and expects the integer message, which pins
    // the order of reading: moves are converted before the time.
    const Case cases[] = {
        {{"a", "x15", "120", "0:02:30"}, "'x15' is not a valid integer value"},
        {{"a", "15", "", "0:02:30"}, "'' is not a valid integer value"},
        {{"a", "15", "120", "2 minutes"}, "'2 minutes' is not a valid time"},
        {{"a", "15", "120", ""}, "'' is not a valid time"},
        {{"", "15", "", ""}, "'' is not a valid integer value"},
    };
    for (const auto& c : cases) {
        ResultsTable table;
        fillTable(table, {c.entry});
        expectError<ConversionError>([&] { rowScore(table, 0, Russian); }, c.message);
    }
}

TEST(Qualifies, EveryResultEntersATableOfFewerThanTenRows)
{
    ResultsTable table;
    fillTable(table, {scoring(1), scoring(2), scoring(3), scoring(4), scoring(5), scoring(6), scoring(7),
                      scoring(8), scoring(9)});
    // 5940 minutes times 99999 moves over 15 tiles is 39599604, far worse than the nine rows, yet
    // it enters because the table is not full.
    EXPECT_TRUE(qualifies(table, {15, 99999, "99:00:00"}, Russian));
}

TEST(Qualifies, OnAFullTableOnlyAStrictlyBetterScoreEnters)
{
    ResultsTable table;
    // The tenth row is the one to beat; it scores 2.5 * 120 / 15 = 20.0.
    fillTable(table, {scoring(1), scoring(2), scoring(3), scoring(4), scoring(5), scoring(6), scoring(7),
                      scoring(8), scoring(9), {"last", "15", "120", "0:02:30"}});
    EXPECT_FALSE(qualifies(table, {15, 120, "0:02:30"}, Russian)) << "20.0 against 20.0";
    EXPECT_TRUE(qualifies(table, {10, 199, "0:01:00"}, Russian)) << "19.9 against 20.0";
}

TEST(Qualifies, ALastRowWithoutAnEntryRanksBelowEveryResult)
{
    ResultsTable table;
    fillTable(table, {scoring(1), scoring(2), scoring(3), scoring(4), scoring(5), scoring(6), scoring(7),
                      scoring(8), scoring(9), {"", "", "", ""}});
    EXPECT_TRUE(qualifies(table, {15, 99999, "99:00:00"}, Russian));

    // Row 9 is the tenth, counted from zero. With its tiles filled it no longer passes for a row
    // without an entry, so its empty moves cell is converted and fails.
    table.setCell(TilesColumn, 9, "15"); // some cells but not all: a damaged row still fails
    EXPECT_THROW(qualifies(table, {15, 10, "0:01:00"}, Russian), ConversionError);
}

TEST(Reiting, MovesTheNewestEntryUpToItsRankAndLeavesThePlaces)
{
    ResultsTable table;
    // The newest entry is the last row. 15 passes 30, then 20, and stays below 10; the place cells
    // keep their order while the other cells are exchanged.
    fillTable(table, {scoring(10, "a"), scoring(20, "b"), scoring(30, "c"), scoring(15, "new")});
    Reiting(table, Russian);
    EXPECT_EQ(column(table, NameColumn), QStringList({"a", "new", "b", "c"}));
    EXPECT_EQ(column(table, MovesColumn), QStringList({"10", "15", "20", "30"}));
    EXPECT_EQ(column(table, PlaceColumn), QStringList({"1", "2", "3", "4"}));
}

TEST(Reiting, AnEqualScoreStaysBelowTheOlderEntry)
{
    ResultsTable table;
    fillTable(table, {scoring(10, "a"), scoring(20, "b"), scoring(20, "new")});
    Reiting(table, Russian);
    EXPECT_EQ(column(table, NameColumn), QStringList({"a", "b", "new"}));
}

TEST(Reiting, AOneRowTableIsLeftAlone)
{
    ResultsTable table;
    // A single row has no neighbour to be compared with, so its empty cells must not raise a
    // conversion error.
    fillTable(table, {{"", "", "", ""}});
    EXPECT_NO_THROW(Reiting(table, Russian));
    EXPECT_TRUE(table.isBlank(0));
}

TEST(Reiting, PassesARowLeftWithoutAnEntry)
{
    ResultsTable table;
    fillTable(table, {scoring(10, "a"), {"", "", "", ""}, scoring(15, "new")});
    Reiting(table, Russian);
    EXPECT_EQ(column(table, NameColumn), QStringList({"a", "new", ""}));
}

TEST(Reiting, StopsAtADamagedRowWithTheExchangesMadeSoFar)
{
    ResultsTable table;
    // 15 is exchanged with 30 first, then the comparison with the damaged row throws. The exchange
    // already made is not undone, which leaves "new" third.
    fillTable(table, {scoring(10, "a"), {"bad", "x", "1", "0:01:00"}, scoring(30, "c"), scoring(15, "new")});
    EXPECT_THROW(Reiting(table, Russian), ConversionError);
    EXPECT_EQ(column(table, NameColumn), QStringList({"a", "bad", "new", "c"}));
}

TEST(Reiting, TellsWhereTheNewestEntryEndedEvenWhenStopped)
{
    struct Case {
        std::vector<Entry> entries;
        int row;
        bool fails;
    };
    // The pass goes from the bottom to the top and does not end at the first pair in order. In the
    // second case 10 stays below 5, then 5 and 30 are still exchanged, so the reported row must
    // remain 2.
    const Case cases[] = {
        {{scoring(10, "a"), scoring(20, "b"), scoring(15, "new")}, 1, false},
        // Out of order: the exchange of rows 0 and 1 leaves the newest entry where it was.
        {{scoring(30, "a"), scoring(5, "b"), scoring(10, "new")}, 2, false},
        {{scoring(10, "a"), {"bad", "x", "1", "0:01:00"}, scoring(30, "c"), scoring(15, "new")}, 2, true},
    };
    for (const Case& c : cases) {
        ResultsTable table;
        fillTable(table, c.entries);
        // Starts at a value that is no row, so a call that throws before storing the position
        // fails the check below.
        int row = -1;
        if (c.fails)
            EXPECT_THROW(Reiting(table, Russian, &row), ConversionError);
        else
            Reiting(table, Russian, &row);
        EXPECT_EQ(row, c.row);
        EXPECT_EQ(table.cell(NameColumn, row), "new");
    }
}

TEST(MakeRoomForResult, PreparesTheRowTheEntryWillTakeOnlyWhenTheResultRanks)
{
    const Entry ten[] = {scoring(1), scoring(2), scoring(3), scoring(4), scoring(5),
                         scoring(6), scoring(7), scoring(8), scoring(9), scoring(20)};
    struct Case {
        const char* name;
        std::vector<Entry> table;
        const char* time; // of 15 tiles and 120 moves
        bool ranks;
        int rows;
    };
    // With 15 tiles and 120 moves a score is eight times the minutes: 0:02:30 gives 20.0, equal to
    // the tenth row and refused, while 0:02:29 gives about 19.87 and enters. A full table then
    // grows to eleven rows; none is dropped here.
    const Case cases[] = {
        {"an empty table lends its row", {{"", "", "", ""}}, "0:02:30", true, 1},
        {"a nameless entry is still an entry", {{"", "15", "1", "0:00:01"}}, "0:02:30", true, 2},
        {"a short table takes any result", {scoring(1), scoring(2)}, "9:00:00", true, 3},
        {"a full table takes a better result", {std::begin(ten), std::end(ten)}, "0:02:29", true, 11},
        {"an equal score does not enter", {std::begin(ten), std::end(ten)}, "0:02:30", false, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResultsTable table;
        fillTable(table, c.table);
        EXPECT_EQ(makeRoomForResult(table, {15, 120, QString::fromLatin1(c.time)}, Russian), c.ranks);
        EXPECT_EQ(table.rowCount(), c.rows);
        // After a refusal the last row is still an older entry, so only an accepted result is
        // checked for a blank one.
        if (c.ranks) {
            EXPECT_TRUE(table.isBlank(table.rowCount() - 1)) << "the entry's row is ready";
        }
    }
}

TEST(AddEntry, WritesTheLastRowWithItsPlaceAndACleanName)
{
    ResultsTable table;
    fillTable(table, {scoring(10, "a")});
    // addEntry fills the last row and adds none itself; without this line it would write over "a".
    table.setRowCount(2);
    addEntry(table, QStringLiteral("Ива\nн\x1a"), {15, 40, "0:00:50"});
    EXPECT_EQ(table.cell(PlaceColumn, 1), "2");
    // The line feed and the control character each become a space, and the one at the end is not
    // trimmed.
    EXPECT_EQ(table.cell(NameColumn, 1), QStringLiteral("Ива н "));
    EXPECT_EQ(table.cell(TimeColumn, 1), "0:00:50");
}

} // namespace
} // namespace zertanki
