// A line of tiles in one press, a clock started by the first move, and the history column that names it.
#include "support/core/board_fixture.h"
#include "core/gameplay.h"
#include "core/history.h"
#include "core/notation.h"
#include "core/slideline.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

namespace zertanki {
namespace {

using namespace std::chrono_literals;
using testing::BoardFixture;

// Covers three linked features: the tiles moved by one press in line with the empty cell, the
// choice of when a game's clock starts, and the history column that records that choice. The line
// tests work on bare positions. The timing tests play real moves through GamePlay on a hand-moved
// clock, comparing a clock run from the start with one run from the first move. The history tests
// append to a temporary file and read it back, where the existing header decides whether the
// timing can be stored.
TEST(LineToSlide, TheCellsBetweenThePressAndTheEmptyCellNearestFirst)
{
    // 4 columns, the empty cell at 5 (row 1, column 1).
    const Position position = *parsePosition("1 2 3 4/5 0 6 7/8 9 10 11/12 13 14 15");
    struct Case {
        int pressed;
        std::vector<int> cells;
    };
    // A press on 7 gives 6 before 7, because each tile moves into the cell just vacated. The empty
    // results are the empty cell itself, cells sharing neither its row nor its column, and numbers
    // off the board.
    for (const Case& c : {Case{6, {6}}, Case{7, {6, 7}}, Case{4, {4}}, Case{1, {1}}, Case{9, {9}}, Case{13, {9, 13}},
                          Case{5, {}}, Case{0, {}}, Case{10, {}}, Case{-1, {}}, Case{16, {}}, Case{3, {}}}) {
        SCOPED_TRACE(c.pressed);
        EXPECT_EQ(lineToSlide(position, c.pressed), c.cells);
    }
}

TEST(LineToSlide, AWholeRowAndAWholeColumnOfTheLargestBoard)
{
    // The empty cell is at 99, so the longest lines hold nine tiles: 98 down to 90 along the row,
    // and 89 down to 9 in steps of ten up the column.
    Position position = solvedPosition(10, 10);
    std::vector<int> row;
    for (int cell = 98; cell >= 90; --cell)
        row.push_back(cell);
    EXPECT_EQ(lineToSlide(position, 90), row);
    std::vector<int> column;
    for (int cell = 89; cell >= 9; cell -= 10)
        column.push_back(cell);
    EXPECT_EQ(lineToSlide(position, 9), column);
}

class Recorder : public GameView {
public:
    void redrawBoard() override {}
    void redrawCells(std::int16_t, std::int16_t) override {}
    // Keeps the latest text, so a test sees what the clock showed after its last Tick.
    void showTimeText(const std::string& text) override { timeText = text; }
    void showMoveText(const std::string&) override {}
    void setClockInterval(int) override {}
    void finishGame() override {}
    std::string timeText;
};

class FakeClock : public MonotonicClock {
public:
    std::chrono::milliseconds now() const override { return time; }
    std::chrono::milliseconds time{1'000'000};
};

class TimingTest : public ::testing::Test {
protected:
    // MoveCount outlives the fixture, so it is cleared here to keep one test's moves out of the
    // next.
    ~TimingTest() override { MoveCount = 0; }
    void startFrom(const char* text, Timing timing)
    {
        // The timing is set before the game starts, since a change during a game applies to the
        // next one.
        game.setTiming(timing);
        const Position start = *parsePosition(text);
        // The board takes the size of the parsed position before the game starts from it.
        setBoardLayout(static_cast<std::uint8_t>(start.cols), static_cast<std::uint8_t>(start.rows));
        game.startFrom(start);
    }

    BoardFixture fixture;
    Recorder view;
    FakeClock clock;
    // The last member, so it is built after the view and the clock it is given and destroyed
    // before them.
    GamePlay game{view, clock};
};

TEST_F(TimingTest, EachTimingCountsTheGameFromItsOwnStart)
{
    struct Case {
        Timing timing;
        std::chrono::milliseconds time;
        std::vector<std::chrono::milliseconds> times;
        const char* beforeTheFirstMove;
    };
    // The same presses at 4 s and 9 s give 4'000 and 9'000 ms from the start, but 0 and 9'000 -
    // 4'000 = 5'000 ms from the first move.
    for (const Case& c : {Case{Timing::FromStart, 9'000ms, {4'000ms, 9'000ms}, "Время:0:00:03"},
                          Case{Timing::FromFirstMove, 5'000ms, {0ms, 5'000ms}, "Время:осмотр 0:00:03"}}) {
        SCOPED_TRACE(timingName(c.timing));
        // Two moves from solved: 3 s looking, the first move at 4 s, the last at 9 s.
        startFrom("1 2 3/4 5 6/0 7 8", c.timing);
        clock.time += 3'000ms;
        // The text is refreshed by Tick, not by the clock's advance. During the inspection it
        // still counts the 3 s spent looking, under its own label.
        game.Tick();
        EXPECT_EQ(view.timeText, c.beforeTheFirstMove);
        EXPECT_EQ(game.session().inspecting(), c.timing == Timing::FromFirstMove);
        clock.time += 1'000ms;
        game.TryMove(7);
        game.Tick();
        EXPECT_FALSE(game.session().inspecting());
        clock.time += 5'000ms;
        game.TryMove(8);
        // Cells 7 and 8 pressed in turn solve this start, so the game must have finished before
        // its value is dereferenced.
        ASSERT_TRUE(game.session().finished());
        const FinishedGame& finished = *game.session().finished();
        EXPECT_EQ(finished.time, c.time);
        EXPECT_EQ(finished.times, c.times);
        EXPECT_EQ(finished.timing, c.timing);
        EXPECT_EQ(historyEntry(finished, "", std::nullopt).timeMs, c.time.count()) << "the solving time either way";
    }
}

// The pause falls before the clock has started, so neither its 60 s nor the 3 s of looking may
// appear. A single move both starts and ends the solving time.
TEST_F(TimingTest, APauseDuringTheInspectionCostsTheSolvingTimeNothing)
{
    startFrom("1 2 3/4 5 6/7 0 8", Timing::FromFirstMove);
    clock.time += 2'000ms;
    game.pause();
    clock.time += 60'000ms;
    game.resume();
    clock.time += 1'000ms;
    game.TryMove(8);
    EXPECT_EQ(game.session().finished()->time, 0ms) << "the one move starts and ends the clock";
}

TEST_F(TimingTest, TheSettingTakesTheNextGameOnly)
{
    startFrom("1 2 3/4 5 6/7 0 8", Timing::FromStart);
    // The running game keeps the rule it started with, so its result is the full 2'000 ms and is
    // labelled FromStart.
    game.setTiming(Timing::FromFirstMove);
    EXPECT_FALSE(game.session().inspecting());
    clock.time += 2'000ms;
    game.TryMove(8);
    EXPECT_EQ(game.session().finished()->time, 2'000ms);
    EXPECT_EQ(game.session().finished()->timing, Timing::FromStart);
}

class TimingHistory : public ::testing::Test {
protected:
    TimingHistory()
    {
        // The process number keeps test processes that run side by side out of each other's
        // folder.
        folder = std::filesystem::temp_directory_path() / ("zertanki-timing-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        path = (folder / "games.tsv").string();
    }
    ~TimingHistory() override { std::filesystem::remove_all(folder); }
    std::string contents() const
    {
        // Binary mode keeps line ends unchanged, as the contents are compared byte for byte.
        std::ifstream in(path, std::ios::binary);
        std::stringstream out;
        out << in.rdbuf();
        return out.str();
    }
    // The temporary stream closes at the end of the statement, so the bytes are in the file before
    // it is next opened.
    void write(const std::string& bytes) const { std::ofstream(path, std::ios::binary) << bytes; }
    static HistoryEntry game(Timing timing)
    {
        // A line of ten columns carries no timing, so the field is set afterwards.
        HistoryEntry entry = *parseHistoryLine(
            "2026-12-15T21:04:05+03:00\t3x3\tnumbers\t2345\t2\tyes\t2\t1 2 3/4 5 6/0 7 8\tL2\t1200 2345");
        entry.timing = timing;
        return entry;
    }
    // Without a line end, find returns npos and the whole text is taken.
    static std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

    std::filesystem::path folder;
    std::string path;
};

TEST_F(TimingHistory, TheTimingColumnStandsOnlyInAHistoryWhoseHeaderHasIt)
{
    const std::string ten = std::string(HistoryHeader) + "\n" + historyLine(game(Timing::FromStart)) + "\n";
    const std::string nine = std::string(HistoryHeaderNine) + "\n";
    const std::string eleven = std::string(HistoryHeaderEleven) + "\n";
    struct Case {
        const char* what;
        // No value means that the file does not exist, while an empty string means a file of no
        // bytes. Both must get a header.
        std::optional<std::string> before;
        Timing appended;
        std::string header;
        HistoryColumns columns;
    };
    // A new or empty file gets the eleventh column just when the first game needs it. A file with
    // a header keeps its width, so a first-move game added to ten columns loses its timing.
    for (const Case& c : {
             Case{"no file, timed from the start", std::nullopt, Timing::FromStart, HistoryHeader, HistoryColumns::Ten},
             Case{"no file, timed from the first move", std::nullopt, Timing::FromFirstMove, HistoryHeaderEleven,
                  HistoryColumns::Eleven},
             Case{"an empty file, first move", "", Timing::FromFirstMove, HistoryHeaderEleven, HistoryColumns::Eleven},
             Case{"ten columns, first move", ten, Timing::FromFirstMove, HistoryHeader, HistoryColumns::Ten},
             Case{"nine columns, first move", nine, Timing::FromFirstMove, HistoryHeaderNine, HistoryColumns::Nine},
             Case{"eleven columns, from the start", eleven, Timing::FromStart, HistoryHeaderEleven,
                  HistoryColumns::Eleven},
         }) {
        SCOPED_TRACE(c.what);
        // Each case starts without the file left by the one before.
        std::filesystem::remove(path);
        if (c.before)
            write(*c.before);
        appendHistory(path, game(c.appended));
        const std::string text = contents();
        EXPECT_EQ(firstLine(text), c.header);
        // Earlier content must survive unchanged, with a single line added in the width of the
        // header.
        EXPECT_EQ(text, (c.before && !c.before->empty() ? *c.before : c.header + "\n") + historyLine(game(c.appended), c.columns) + "\n");
        const HistoryRead read = readHistory(path);
        ASSERT_FALSE(read.games.empty());
        EXPECT_EQ(read.games.back().timing, c.columns == HistoryColumns::Eleven ? c.appended : Timing::FromStart)
            << "a line without the column was timed from its start";
        EXPECT_EQ(read.skipped, 0u);
    }
}

TEST_F(TimingHistory, LinesOfEveryWidthReadAlikeAndAnUnknownTimingIsNoGame)
{
    const HistoryEntry first = game(Timing::FromFirstMove);
    const std::string line = historyLine(first, HistoryColumns::Eleven);
    EXPECT_EQ(line.substr(line.rfind('\t') + 1), "first-move");
    EXPECT_EQ(parseHistoryLine(line), first);
    EXPECT_EQ(parseHistoryLine(historyLine(game(Timing::FromStart), HistoryColumns::Eleven))->timing, Timing::FromStart);
    // An unknown name makes the whole line unreadable instead of falling back to a default timing.
    EXPECT_EQ(parseHistoryLine(line.substr(0, line.rfind('\t')) + "\tsoon"), std::nullopt);
    // A twelfth column is refused too, not ignored.
    EXPECT_EQ(parseHistoryLine(line + "\tmore"), std::nullopt);
}

} // namespace
} // namespace zertanki
