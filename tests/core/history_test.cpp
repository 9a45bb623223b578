// The history file: its lines, the append that never loses a line, and the bounded read that skips damage.
#include "core/history.h"
#include "core/notation.h"
#include "core/statistics.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zertanki {
namespace {

namespace fs = std::filesystem;

// A line as the first histories wrote it, in nine columns, and the same game as it is written now.
const char* const Line3x3 = "2026-12-15T21:04:05+03:00\t3x3\tnumbers\t2345\t2\tyes\t2\t1 2 3/4 5 6/0 7 8\tL2";
// The tenth column holds one time for each move, in milliseconds from the start of the game, so
// the last one equals the time_ms column, 2345.
const char* const Line3x3Timed = "2026-12-15T21:04:05+03:00\t3x3\tnumbers\t2345\t2\tyes\t2\t1 2 3/4 5 6/0 7 8\tL2\t1200 2345";

// The same two-move game with another duration, which is how tests tell their entries apart. The
// times are rebuilt to suit it, as a reader drops times whose last one is not the game's: 700
// gives 350 and 700.
HistoryEntry entry3x3(std::int64_t timeMs = 2345)
{
    HistoryEntry entry = *parseHistoryLine(Line3x3);
    entry.timeMs = timeMs;
    entry.times = {timeMs / 2, timeMs};
    return entry;
}

// Takes a copy, so the caller's entry keeps its times. This is the form a game has after passing
// through nine columns or a read that skips times.
HistoryEntry withoutTimes(HistoryEntry entry)
{
    entry.times.clear();
    return entry;
}

// Gives each test a folder of its own, with a path where no file exists yet, so that the first
// append has to create it. The folder goes with all it holds, including pending and claimed files.
class HistoryFile : public ::testing::Test {
protected:
    HistoryFile()
    {
        char pattern[] = "/tmp/zertanki-history-XXXXXX";
        folder = ::mkdtemp(pattern);
        path = folder + "/games.tsv";
    }
    ~HistoryFile() override { fs::remove_all(folder); }

    // Returns the raw bytes, so that tests can compare line ends and untouched damage exactly.
    std::string contents() const
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }
    // Replaces the whole file. The stream is a temporary, closed at the end of the statement, so
    // the bytes are in the file before the next call reads it.
    void write(const std::string& bytes) const { std::ofstream(path, std::ios::binary) << bytes; }

    std::string folder;
    std::string path;
};

TEST(HistoryLine, AFinishedGameIsWrittenInTheDocumentedColumns)
{
    using std::chrono::milliseconds;
    // The empty cell starts in the lower left corner, so sliding 7 and then 8 to the left solves
    // the board: two moves, which the line writes as L2.
    const FinishedGame game{3, 3, Tiles::Numbers, milliseconds(2345), 2, Ranking::Ranked,
                            *parsePosition("1 2 3/4 5 6/0 7 8"), {Slide::Left, Slide::Left},
                            {milliseconds(1200), milliseconds(2345)}};
    const HistoryEntry entry = historyEntry(game, "2026-12-15T21:04:05+03:00", 2);
    EXPECT_EQ(entry.times, (std::vector<std::int64_t>{1200, 2345}));
    EXPECT_EQ(historyLine(entry), Line3x3Timed);
    EXPECT_EQ(parseHistoryLine(historyLine(entry)), entry);
    EXPECT_EQ(historyLine(entry, HistoryColumns::Nine), Line3x3) << "a file of nine columns gets no times";
    // Nine columns lose the times and nothing else.
    EXPECT_EQ(parseHistoryLine(historyLine(entry, HistoryColumns::Nine)), withoutTimes(entry));

    HistoryEntry hinted = withoutTimes(entry);
    hinted.ranking = Ranking::Hint;
    // An unknown optimal length leaves its column empty but in place, so the later columns do not
    // shift.
    hinted.optimal.reset();
    hinted.tiles = Tiles::Picture;
    EXPECT_EQ(historyLine(hinted),
              "2026-12-15T21:04:05+03:00\t3x3\tpicture\t2345\t2\thint\t\t1 2 3/4 5 6/0 7 8\tL2\t")
        << "times not known: the column is empty";
    EXPECT_EQ(parseHistoryLine(historyLine(hinted)), hinted);
}

// Times are kept only when there is one for each move, none is smaller than the one before, the
// last equals time_ms and single spaces separate them. Zero and repeated times are valid. Anything
// else costs the times but not the game.
TEST(HistoryLine, ATimesColumnThatDoesNotFitItsGameIsIgnoredAndTheGameKept)
{
    struct Case {
        const char* times;
        std::vector<std::int64_t> read;
    };
    for (const Case& c : {
             Case{"1200 2345", {1200, 2345}},
             Case{"0 2345", {0, 2345}},
             Case{"2345 2345", {2345, 2345}},
             Case{"1200 2345\r", {1200, 2345}}, // a line end a spreadsheet wrote
             Case{"", {}},
             Case{"2345", {}},                      // fewer than the moves
             Case{"1200 2345 2345", {}},            // more
             Case{"2000 1200", {}},                 // back in time
             Case{"1200 2000", {}},                 // the last is not the game's time
             Case{"1200 23", {}},                   // cut short by a writer killed part-way
             Case{"1200 9999", {}},                 // past the game's time
             Case{"1200,2345", {}},
             Case{"1200  2345", {}},
             Case{" 1200 2345", {}},
             Case{"1200 2345 ", {}},
             Case{"-1 2345", {}},
             Case{"1200 2345x", {}},
             Case{"1200 99999999999999999999", {}},
         }) {
        const std::string line = std::string(Line3x3) + "\t" + c.times;
        const auto entry = parseHistoryLine(line);
        ASSERT_TRUE(entry) << line;
        EXPECT_EQ(entry->times, c.read) << line;
        // Compared with the nine-column line, to show that bad times do not spoil their
        // neighbours.
        EXPECT_EQ(withoutTimes(*entry), *parseHistoryLine(Line3x3)) << "every other column as read without times";
    }
}

// The entry is valid in everything but its size: 200000 moves and as many times, rising to
// 9000000, the game's own time. Seven digits and a space each make the times alone about 1.6 MB,
// so leaving them out is what keeps the line readable.
TEST(HistoryLine, TimesThatWouldMakeTheLineTooLongToReadAreLeftOut)
{
    HistoryEntry entry = entry3x3();
    entry.moves = 200'000;
    // Alternating directions leave no runs to shorten, as L2 shortens two slides, so the solution
    // stays long too.
    entry.solution = "LR";
    for (int i = 1; i < 100'000; ++i)
        entry.solution += "LR";
    entry.timeMs = 9'000'000;
    entry.times.clear();
    for (int i = 1; i <= entry.moves; ++i)
        entry.times.push_back(8'800'000 + i);
    const std::string line = historyLine(entry);
    EXPECT_LE(line.size(), MaxHistoryLine);
    EXPECT_EQ(line.back(), '\t') << "the times column is empty";
    EXPECT_EQ(parseHistoryLine(line), withoutTimes(entry));
}

// Most of these lines are the valid 3x3 line with one thing changed, so each points at one check.
// Both header rows are here as well, since a header must not be taken for a game.
TEST(HistoryLine, LinesTheGameDoesNotWriteAreRefused)
{
    for (const char* line : {
             "",
             "date\tboard\ttiles\ttime_ms\tmoves\tranked\toptimal\tstart\tsolution",
             "2026-12-15T21:04:05+03:00\t3x3\tnumbers\t2345\t2\tyes\t2\t1 2 3/4 5 6/0 7 8",          // a column short
             "date\tboard\ttiles\ttime_ms\tmoves\tranked\toptimal\tstart\tsolution\ttimes",
             "2026-12-15T21:04:05+03:00\t3x3\tnumbers\t2345\t2\tyes\t2\t1 2 3/4 5 6/0 7 8\tL2\t1200 2345\tx", // one more
             "yesterday\t3x3\tnumbers\t2345\t2\tyes\t2\t1 2 3/4 5 6/0 7 8\tL2",
             "2026-12-15T21:04:05+03:00\t3x33\tnumbers\t2345\t2\tyes\t2\t1 2 3/4 5 6/0 7 8\tL2",
             "2026-12-15T21:04:05+03:00\t2x3\tnumbers\t2345\t2\tyes\t2\t1 2/3 4/5 0\tL2",
             "2026-12-15T21:04:05+03:00\t3x3\tcolours\t2345\t2\tyes\t2\t1 2 3/4 5 6/0 7 8\tL2",
             "2026-12-15T21:04:05+03:00\t3x3\tnumbers\t-5\t2\tyes\t2\t1 2 3/4 5 6/0 7 8\tL2",
             "2026-12-15T21:04:05+03:00\t3x3\tnumbers\t2345\t2x\tyes\t2\t1 2 3/4 5 6/0 7 8\tL2",
             "2026-12-15T21:04:05+03:00\t3x3\tnumbers\t2345\t2\tmaybe\t2\t1 2 3/4 5 6/0 7 8\tL2",
             "2026-12-15T21:04:05+03:00\t3x3\tnumbers\t2345\t2\tyes\t9\t1 2 3/4 5 6/0 7 8\tL2", // fewer than optimal
             "2026-12-15T21:04:05+03:00\t4x4\tnumbers\t2345\t2\tyes\t2\t1 2 3/4 5 6/0 7 8\tL2", // another board
             "2026-12-15T21:04:05+03:00\t3x3\tnumbers\t2345\t2\tyes\t2\t1 2 3/4 5 6/0 7 7\tL2",
             "2026-12-15T21:04:05+03:00\t3x3\tnumbers\t2345\t2\tyes\t2\t1 2 3/4 5 6/0 7 8\tL2X",
             "2026-12-15T21:04:05+03:00\t3x3\tnumbers\t99999999999999999999\t2\tyes\t2\t1 2 3/4 5 6/0 7 8\tL2",
             // The solution cut short by a writer killed part-way, or holding more moves than the game had.
             "2026-12-15T21:04:05+03:00\t3x3\tnumbers\t2345\t2\tyes\t2\t1 2 3/4 5 6/0 7 8\tL",
             "2026-12-15T21:04:05+03:00\t3x3\tnumbers\t2345\t2\tyes\t2\t1 2 3/4 5 6/0 7 8\t",
             "2026-12-15T21:04:05+03:00\t3x3\tnumbers\t2345\t2\tyes\t2\t1 2 3/4 5 6/0 7 8\tL2R",
             "2026-12-15T21:04:05+03:00\t3x3\tnumbers\t2345\t2\tyes\t2\t1 2 3/4 5 6/0 7 8\tL99999999999",
         })
        EXPECT_FALSE(parseHistoryLine(line)) << line;
}

TEST(HistoryLine, DatesAreLocalWithTheirOffset)
{
    // Copied at once, because the setenv() calls below may invalidate the pointer getenv()
    // returned. After that `old` serves only to tell whether the variable was set.
    const char* const old = std::getenv("TZ");
    const std::string saved = old ? old : "";
    ::setenv("TZ", "<+03>-3", 1);
    ::tzset();
    // In POSIX notation the sign counts hours west of Greenwich, so -3 is the zone written +03:00.
    EXPECT_EQ(isoLocalTime(1'781'546'645), "2026-06-15T21:04:05+03:00");
    ::setenv("TZ", "<-0530>5:30", 1);
    ::tzset();
    // The epoch falls on the evening before at five and a half hours west, which tests the date,
    // the sign and the minutes of the offset together.
    EXPECT_EQ(isoLocalTime(0), "1969-12-31T18:30:00-05:30");
    // The time zone belongs to the whole process, so it is put back for later tests, or removed
    // when it was not set.
    if (old)
        ::setenv("TZ", saved.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

TEST_F(HistoryFile, ANewFileStartsWithTheHeaderAndEachGameIsOneLine)
{
    EXPECT_TRUE(readHistory(path).games.empty()) << "no file is an empty history";
    appendHistory(path, entry3x3(1000));
    appendHistory(path, entry3x3(2000));
    const std::string line1 = historyLine(entry3x3(1000));
    const std::string line2 = historyLine(entry3x3(2000));
    EXPECT_EQ(contents(), std::string(HistoryHeader) + "\n" + line1 + "\n" + line2 + "\n");
    // The header is spelled out here, as comparing with HistoryHeader alone would not notice a
    // change to the constant.
    EXPECT_EQ(contents().substr(0, contents().find('\n')), "date\tboard\ttiles\ttime_ms\tmoves\tranked\toptimal\tstart\tsolution\ttimes");
    const HistoryRead read = readHistory(path);
    EXPECT_EQ(read.games, (std::vector{entry3x3(1000), entry3x3(2000)})) << "the times come back as written";
    EXPECT_EQ(read.skipped, 0u);
}

// The start of a file decides the columns of the lines added to it. A new or empty file gets the
// ten-column header, a file that begins with that header gets ten columns, and all the other files
// here get nine. Games already in the file are read in either case.
TEST_F(HistoryFile, AFileKeepsTheColumnsItBeganWithAndEveryEarlierLineStaysValid)
{
    const std::string nine = HistoryHeaderNine;
    const std::string ten = HistoryHeader;
    const std::string old = historyLine(entry3x3(500), HistoryColumns::Nine);
    const std::string timed = historyLine(entry3x3(600));
    struct Case {
        const char* what;
        // None and an empty string are separate cases: no file at all, and a file of zero bytes.
        std::optional<std::string> before; // none: no file
        HistoryColumns columns;
        std::size_t gamesBefore;
        std::size_t skipped = 0;
    };
    // The header cut by two bytes ends in "tim". It matches neither header, so it counts as one
    // skipped line and the file is continued in nine columns.
    for (const Case& c : {
             Case{"no file", std::nullopt, HistoryColumns::Ten, 0},
             Case{"an empty file", "", HistoryColumns::Ten, 0},
             Case{"the first histories' header", nine + "\n" + old + "\n", HistoryColumns::Nine, 1},
             Case{"the first histories' header, CRLF", nine + "\r\n" + old + "\r\n", HistoryColumns::Nine, 1},
             Case{"the ten columns' header", ten + "\n" + timed + "\n", HistoryColumns::Ten, 1},
             Case{"the ten columns' header, CRLF", ten + "\r\n" + timed + "\r\n", HistoryColumns::Ten, 1},
             Case{"the ten columns' header alone, its line end lost", ten, HistoryColumns::Ten, 0},
             Case{"a header cut inside its last name", ten.substr(0, ten.size() - 2), HistoryColumns::Nine, 0, 1},
             Case{"no header, an old game first", old + "\n", HistoryColumns::Nine, 1},
             Case{"a foreign first line", "hello\n" + old + "\n", HistoryColumns::Nine, 1, 1},
         }) {
        SCOPED_TRACE(c.what);
        fs::remove(path);
        if (c.before)
            write(*c.before);
        const std::string before = c.before.value_or("");
        ASSERT_EQ(readHistory(path).games.size(), c.gamesBefore);

        appendHistory(path, entry3x3(700));
        const std::string after = contents();
        // Compares the old bytes as a prefix, so a rewrite that kept the games but changed a line
        // end would fail.
        ASSERT_EQ(after.substr(0, before.size()), before) << "nothing written before is touched";
        const std::string line = historyLine(entry3x3(700), c.columns);
        // The header goes only into a missing or empty file. A file that has lost its header does
        // not get one in the middle.
        const std::string header = before.empty() ? ten + "\n" : "";
        // A last line without its end gets one first, or the new game would run on into it.
        const std::string lineEnd = before.empty() || before.back() == '\n' ? "" : "\n";
        EXPECT_EQ(after.substr(before.size()), header + lineEnd + line + "\n");

        const HistoryRead read = readHistory(path);
        ASSERT_EQ(read.games.size(), c.gamesBefore + 1) << "every earlier game is still read";
        EXPECT_EQ(read.skipped, c.skipped) << "a header, with either line end, is no damage";
        // In a file of nine columns the new game comes back without its times.
        EXPECT_EQ(read.games.back(), c.columns == HistoryColumns::Ten ? entry3x3(700) : withoutTimes(entry3x3(700)));
    }
}

TEST_F(HistoryFile, AHistoryOfBothKindsOfLinesIsReadWhole)
{
    // Lines of nine and of ten columns side by side, as a file shared by an older and a newer copy may hold.
    const std::string old = historyLine(entry3x3(500), HistoryColumns::Nine);
    const std::string timed = historyLine(entry3x3(600));
    // The header promises ten columns, yet each line is read by the columns it has itself.
    write(std::string(HistoryHeader) + "\n" + old + "\n" + timed + "\n" + old + "\n");
    const HistoryRead read = readHistory(path);
    EXPECT_EQ(read.games, (std::vector{withoutTimes(entry3x3(500)), entry3x3(600), withoutTimes(entry3x3(500))}));
    EXPECT_EQ(read.skipped, 0u);
}

TEST_F(HistoryFile, DamagedForeignCutAndOverlongLinesAreSkippedAndKept)
{
    const std::string good = historyLine(entry3x3(), HistoryColumns::Nine);
    // In order: a header, a good game, a foreign line, a game cut at 30 bytes, a blank line, a
    // line over the length limit, a good game ending in CRLF, and a game that lost its last three
    // bytes and with them the whole solution column.
    const std::string damaged = std::string(HistoryHeaderNine) + "\n" + good + "\n" + "a foreign line\n" +
                                good.substr(0, 30) + "\n" + "\n" + std::string(MaxHistoryLine + 10, 'x') + "\n" +
                                good + "\r\n" + good.substr(0, good.size() - 3);
    write(damaged);
    HistoryRead read = readHistory(path);
    // The two whole games, one of them ending in CRLF. The blank line and the header count neither
    // as games nor as damage.
    EXPECT_EQ(read.games.size(), 2u);
    EXPECT_EQ(read.skipped, 4u) << "the foreign, the cut, the overlong and the unfinished last line";

    // The next game starts on a line of its own; nothing before it is rewritten.
    appendHistory(path, entry3x3(777));
    EXPECT_EQ(contents(), damaged + "\n" + historyLine(entry3x3(777), HistoryColumns::Nine) + "\n");
    read = readHistory(path);
    EXPECT_EQ(read.games.size(), 3u);
    EXPECT_EQ(read.games.back().timeMs, 777);
}

// Skipping the times makes a read lighter, and historyTimes() fetches them later for a single
// game. The game is looked up by its own columns, so the three written here differ in their
// duration and one also in its date.
TEST_F(HistoryFile, AReadWithoutTimesFindsEachGamesTimesWhenAsked)
{
    HistoryEntry other = entry3x3(900);
    other.date = "2026-12-16T08:00:00+03:00";
    HistoryEntry resumed = entry3x3(950);
    // A game stored without times must give an empty list when asked, the same as a full read
    // gives.
    resumed.times.clear();
    appendHistory(path, entry3x3(700));
    appendHistory(path, other);
    appendHistory(path, resumed);

    const HistoryRead kept = readHistory(path);
    const HistoryRead read = readHistory(path, HistoryTimes::Skip);
    ASSERT_EQ(read.games.size(), 3u);
    EXPECT_EQ(read.skipped, 0u);
    for (std::size_t i = 0; i < read.games.size(); ++i) {
        EXPECT_TRUE(read.games[i].times.empty()) << i;
        EXPECT_EQ(read.games[i], withoutTimes(kept.games[i])) << i;
        EXPECT_EQ(historyTimes(path, read.games[i]), kept.games[i].times) << i;
    }
    EXPECT_TRUE(historyTimes(path, entry3x3(1234)).empty()) << "a game not in the file";
    EXPECT_TRUE(historyTimes(folder + "/none.tsv", entry3x3(700)).empty()) << "no file";
    // Parsing the bytes in memory and reading the file must agree.
    EXPECT_EQ(parseHistory(contents(), HistoryTimes::Skip).games, read.games);
}

// The line ends in "1172 2345" and loses two bytes, which leaves "1172 23". The last time no
// longer equals the game's, so the times are dropped, but the nine columns before them are
// complete and the game counts as read, not skipped.
TEST_F(HistoryFile, ALineCutInItsTimesKeepsItsGameWithoutThem)
{
    const std::string good = historyLine(entry3x3());
    write(std::string(HistoryHeader) + "\n" + good.substr(0, good.size() - 2));
    appendHistory(path, entry3x3(800));
    const HistoryRead read = readHistory(path);
    EXPECT_EQ(read.games, (std::vector{withoutTimes(entry3x3()), entry3x3(800)}));
    EXPECT_EQ(read.skipped, 0u);
}

TEST_F(HistoryFile, AFileOverTheBoundIsRefusedUnread)
{
    write("");
    // One byte over the bound. The file is extended without writing data, so its size alone has to
    // be the ground for refusing it.
    fs::resize_file(path, MaxHistoryBytes + 1);
    // Caught by hand and not with EXPECT_THROW, because the message is checked too.
    try {
        readHistory(path);
        ADD_FAILURE() << "an oversized history was read";
    } catch (const HistoryError& error) {
        EXPECT_NE(std::string(error.what()).find("больше 256 МБ"), std::string::npos) << error.what();
    }
}

// Opening a FIFO normally blocks until its other end is opened, and nobody opens it here. A call
// that waited would hang the test, so both calls have to notice the file's kind and throw.
TEST_F(HistoryFile, AFifoIsNeitherWaitedOnNorWritten)
{
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    for (const auto& call : {std::function<void()>([&] { readHistory(path); }),
                             std::function<void()>([&] { appendHistory(path, entry3x3()); })}) {
        try {
            call();
            ADD_FAILURE() << "a FIFO was used as the history";
        } catch (const HistoryError& error) {
            EXPECT_NE(std::string(error.what()).find("это не обычный файл"), std::string::npos) << error.what();
        }
    }
}

TEST_F(HistoryFile, AFailedAppendNamesItsCause)
{
    // Permission bits do not hold root back, so the append would succeed and the test would fail
    // for no fault of the code.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes anywhere";
    // The folder can still be entered and listed, but no file can be created in it.
    ASSERT_EQ(::chmod(folder.c_str(), 0500), 0);
    try {
        appendHistory(path, entry3x3());
        ADD_FAILURE() << "appended to a folder that takes no file";
    } catch (const HistoryError& error) {
        EXPECT_EQ(std::string(error.what()), "История игр " + path + ": нет прав на запись.");
    }
    ::chmod(folder.c_str(), 0700);
}

// Both threads start with no file, so they also compete to create it and write its header. The two
// bases keep the durations of the writers' games apart.
TEST_F(HistoryFile, TwoWritersAtOnceBothKeepEveryLineWhole)
{
    constexpr int PerWriter = 150;
    const auto writer = [this](std::int64_t base) {
        for (int i = 0; i < PerWriter; ++i)
            appendHistory(path, entry3x3(base + i));
    };
    std::thread first(writer, 100'000);
    std::thread second(writer, 200'000);
    first.join();
    second.join();
    const HistoryRead read = readHistory(path);
    // All 300 games must be there: a lost line would lower this count, and two lines mixed
    // together would show among the skipped.
    EXPECT_EQ(read.games.size(), 2u * PerWriter);
    EXPECT_EQ(read.skipped, 0u);
    EXPECT_EQ(contents().rfind(HistoryHeader, 0), 0u);
    // Searching from offset 1 passes over the header at the start and finds any second one.
    EXPECT_EQ(contents().find(HistoryHeader, 1), std::string::npos) << "one header";
}

TEST_F(HistoryFile, AWriterKilledInTheMiddleCostsNoEarlierLine)
{
    appendHistory(path, entry3x3(1));
    // A long line, written by a child killed while it appends: what reached the file stays as it is.
    HistoryEntry big = entry3x3(40002);
    big.solution = "UD" + std::string(0, 'x');
    // Two letters and 20000 pairs make 40002 moves, the number set below.
    for (int i = 0; i < 20000; ++i)
        big.solution += "LR";
    big.moves = 40002;
    big.times.clear();
    // The times run from 1 to 40002, one for each move and ending at the game's own time, so a
    // line written whole keeps them when read back.
    for (std::int64_t i = 1; i <= big.moves; ++i)
        big.times.push_back(i);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child appends without pause until it is killed, so that the kill has a good chance
        // of landing inside a write.
        for (;;)
            appendHistory(path, big);
    }
    // Long enough for some lines to be written. How many depends on the machine, so the checks
    // below rely on no exact number.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    ::kill(child, SIGKILL);
    // Waiting for the child makes sure it is gone, and with it any lock it held on the file,
    // before the parent appends.
    int status = 0;
    ::waitpid(child, &status, 0);

    appendHistory(path, entry3x3(3));
    const HistoryRead read = readHistory(path);
    ASSERT_GE(read.games.size(), 2u);
    EXPECT_EQ(read.games.front().timeMs, 1);
    EXPECT_EQ(read.games.back().timeMs, 3);
    // The line cut by the kill is skipped when cut before its times, or kept without them when cut inside.
    std::size_t timesLost = 0;
    // Leaves out the first and the last game, which the parent wrote. Those between are the
    // child's and must be whole in all but their times.
    for (std::size_t i = 1; i + 1 < read.games.size(); ++i) {
        if (read.games[i].times.empty())
            ++timesLost;
        EXPECT_EQ(withoutTimes(read.games[i]), withoutTimes(big));
    }
    // The one cut line shows up in one of two ways: skipped when it broke off before the times, or
    // read without times when it broke off inside them. The sum covers both.
    EXPECT_LE(read.skipped + timesLost, 1u) << "at most the line cut by the kill";
}

TEST_F(HistoryFile, AnAppendGivenUpWhileAnotherHoldsTheFileWritesNothingAndItsGameIsKeptPendingForTheNextRun)
{
    appendHistory(path, entry3x3(1000));
    const std::string before = contents();
    // A descriptor of its own, so that its lock also shuts out an append made by this same
    // process.
    const int holder = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    // The callback refuses to wait, so the append gives up with an exception of its own, which
    // lets a caller tell a busy file from a broken one.
    EXPECT_THROW(appendHistory(path, entry3x3(2000), [] { return false; }), HistoryDeferred);
    EXPECT_EQ(contents(), before);
    ::close(holder);

    const std::string pending = pendingHistoryPath(path);
    keepPendingGames(pending, {entry3x3(2000)});
    // A second call adds to the pending file and does not replace it: both games come back below,
    // in the order they were kept.
    keepPendingGames(pending, {entry3x3(3000)});
    PendingGames claimed = claimPendingGames(pending);
    EXPECT_FALSE(fs::exists(pending)) << "claimed under a name of this process's own";
    ASSERT_EQ(claimed.games.size(), 2u);
    EXPECT_EQ(claimed.games[0], entry3x3(2000));
    EXPECT_EQ(claimed.games[1], entry3x3(3000));
    // Claiming moves the games to another name and does not delete them, so they are still on disk
    // when the call returns.
    EXPECT_TRUE(fs::exists(claimed.claimedPath));
    EXPECT_TRUE(claimPendingGames(pending).claimedPath.empty()) << "a second copy finds none";
}

TEST_F(HistoryFile, PendingGamesAreNeverWrittenThroughALink)
{
    write("");
    // The link stands where the pending file would be and points at the history file, so following
    // it would write into the history.
    ASSERT_EQ(::symlink(path.c_str(), pendingHistoryPath(path).c_str()), 0);
    EXPECT_THROW(keepPendingGames(pendingHistoryPath(path), {entry3x3()}), HistoryError);
    EXPECT_EQ(contents(), "");
    // Claiming does not take games from behind the link either.
    EXPECT_TRUE(claimPendingGames(pendingHistoryPath(path)).games.empty());
}

} // namespace
} // namespace zertanki

namespace zertanki {
namespace {

// Lines of a board other than 3x3, with a time and a ranking of their own.
std::string line4x4(std::int64_t timeMs, const char* ranked = "yes", const char* optimal = "3")
{
    // Nine columns. The empty cell starts in the lower left corner, so three slides to the left
    // solve the board, matching the move count and L3. An empty `optimal` stands for a length that
    // is not known.
    return "2026-12-16T08:00:00+03:00\t4x4\tnumbers\t" + std::to_string(timeMs) + "\t3\t" + ranked + "\t" + optimal +
           "\t1 2 3 4/5 6 7 8/9 10 11 12/0 13 14 15\tL3";
}

// The whole read is the reference: the streamed games, the skipped count and the figures are
// compared with it, so no case needs expected numbers of its own. Both sides leave the times out.
TEST_F(HistoryFile, AStreamedHistoryGivesTheGamesFiguresAndSkipsOfAWholeRead)
{
    const std::string header = std::string(HistoryHeader) + "\n";
    // Nine valid columns followed by a times column as long as the line limit. The line as a whole
    // is over it, so the valid start must not be taken for a game.
    const std::string huge = std::string(Line3x3) + "\t" + std::string(MaxHistoryLine, '1');
    std::string many;
    // Every third line is a 4x4 game, and of those numbers 0 and 15 are hinted, so the figures
    // have to keep both boards and rankings apart.
    for (int i = 0; i < 30; ++i)
        many += (i % 3 == 0 ? line4x4(1000 + i * 37, i % 5 == 0 ? "hint" : "yes") : historyLine(entry3x3(3000 + i * 11))) + "\n";
    struct Case {
        const char* name;
        std::string bytes;
    };
    for (const Case& c : {
             Case{"empty", ""},
             Case{"the header alone", header},
             Case{"nine columns", std::string(HistoryHeaderNine) + "\n" + Line3x3 + "\n" + line4x4(900) + "\n"},
             Case{"ten columns", header + Line3x3Timed + "\n" + line4x4(900, "given", "") + "\n"},
             // The timing after the times: a game in the list is read whole, its times left out.
             Case{"eleven columns", std::string(HistoryHeaderEleven) + "\n" + Line3x3Timed + "\tfirst-move\n" +
                                        Line3x3Timed + "\tnew\r\n" + line4x4(900) + "\t\tfirst-move\n" +
                                        Line3x3Timed + "\tfirst-move\tmore\n" + Line3x3Timed + "\tsoon\n"},
             Case{"both, with damage", header + Line3x3 + "\nnot a game\n\n" + Line3x3Timed + "\n" +
                                           std::string(Line3x3).substr(0, 40) + "\n" + line4x4(800) + "\r\n"},
             Case{"a huge line skipped", header + Line3x3 + "\n" + huge + "\n" + line4x4(700) + "\n" + huge},
             Case{"no line end at the end", header + many + Line3x3},
             Case{"many games", header + many},
         }) {
        SCOPED_TRACE(c.name);
        write(c.bytes);
        const HistoryRead whole = readHistory(path, HistoryTimes::Skip);
        const HistoryStream stream(path);
        EXPECT_EQ(stream.size(), c.bytes.size());
        std::vector<HistoryEntry> streamed;
        // One tally for each board size, fed game by game as the stream delivers them.
        std::map<std::pair<int, int>, FigureTally> tallies;
        const std::size_t skipped = stream.read([&](const HistoryEntry& game, std::uint64_t place) {
            streamed.push_back(game);
            tallies[{game.cols, game.rows}].add(game);
            // Asked while the read is still running, so a lookup must not disturb the reader's
            // position.
            EXPECT_EQ(stream.gameAt(place), game) << "the place names the game's line";
        });
        EXPECT_EQ(streamed, whole.games);
        EXPECT_EQ(skipped, whole.skipped);
        // Adding games one at a time must give the same figures as computing them from the full
        // list.
        for (const auto& [board, tally] : tallies)
            EXPECT_EQ(tally.figures(), boardFigures(whole.games, board.first, board.second)) << board.first;
    }
}

TEST_F(HistoryFile, AStreamGoesPastTheBoundOfAWholeReadAndStopsWhenAsked)
{
    // A history over the bound: a line of NULs past it (a sparse file costs no disk), then a game.
    write("");
    fs::resize_file(path, MaxHistoryBytes + 1);
    // Opened for appending, which keeps the NULs in front. The line end closes their line, so the
    // game starts on one of its own.
    std::ofstream(path, std::ios::binary | std::ios::app) << "\n" << Line3x3 << "\n";
    EXPECT_THROW(readHistory(path), HistoryError);
    const HistoryStream stream(path);
    std::vector<std::uint64_t> places;
    std::uint64_t lastDone = 0;
    const std::size_t skipped = stream.read([&](const HistoryEntry&, std::uint64_t place) { places.push_back(place); },
                                            [&](std::uint64_t done) {
                                                // Growth is strict: no report may repeat the one
                                                // before it.
                                                EXPECT_GT(done, lastDone) << "the bytes read only grow";
                                                lastDone = done;
                                                return true;
                                            });
    // The NULs fill offsets 0 to MaxHistoryBytes and the line end takes the next one, so the game
    // starts at MaxHistoryBytes + 2.
    EXPECT_EQ(places, std::vector<std::uint64_t>{MaxHistoryBytes + 2});
    EXPECT_EQ(skipped, 1u);
    // The last report reaches the end of the file, so progress can be shown against size().
    EXPECT_EQ(lastDone, stream.size());
    EXPECT_EQ(stream.gameAt(places.front()), parseHistoryLine(Line3x3));
    EXPECT_EQ(stream.gameAt(0), std::nullopt) << "no game starts there";
    EXPECT_EQ(stream.gameAt(stream.size()), std::nullopt);

    int pieces = 0;
    // The one game lies behind all the NULs, so reaching it would mean the refusal was ignored.
    stream.read([&](const HistoryEntry&, std::uint64_t) { ADD_FAILURE() << "read past the stop"; },
                [&](std::uint64_t) { return ++pieces < 3; });
    // The third report is refused, and no further one may follow it.
    EXPECT_EQ(pieces, 3);
}

TEST_F(HistoryFile, AStreamRefusesWhatIsNoHistoryAtOnceAndAMissingOneIsEmpty)
{
    // A missing file is not an error: the stream has size zero, visits no game and finds none at
    // any place asked for.
    const HistoryStream missing(path);
    EXPECT_EQ(missing.size(), 0u);
    EXPECT_EQ(missing.read([](const HistoryEntry&, std::uint64_t) { ADD_FAILURE(); }), 0u);
    EXPECT_EQ(missing.gameAt(0), std::nullopt);
    ASSERT_TRUE(fs::create_directory(path));
    // The constructor itself must throw, so the caller learns of it before any read begins.
    EXPECT_THROW(HistoryStream{path}, HistoryError);
    fs::remove(path);
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    // Here too the open must not wait for a writer, as none will come.
    EXPECT_THROW(HistoryStream{path}, HistoryError);
}

} // namespace
} // namespace zertanki
