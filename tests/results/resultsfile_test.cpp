// The results file: its code page, its line ends, loading into the table and saving without losing anything.
#include "core/errors.h"
#include "core/files.h"
#include "results/scoring.h"
#include "results_fixture.h"
#include "support/expect_error.h"
#include "support/fault_shim.h"


#include <cstring>
#include <functional>
#include <thread>

#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/xattr.h>

#include <QFileInfo>
#include <unistd.h>

namespace zertanki {
namespace {

using namespace testing;

// Saving needs a time format because it ranks entries by score, and the score depends on the time
// text.
const TimeFormat Russian = TimeFormat::russian();

TEST(Cp1251, EncodesRussianTextAndMarksWhatItCannotHold)
{
    EXPECT_EQ(encodeCp1251(QStringLiteral("Жё№ Az")), QByteArray("\xc6\xb8\xb9 Az"));
    EXPECT_EQ(decodeCp1251(QByteArray("\xc6\xb8\xb9 Az")), QStringLiteral("Жё№ Az"));
    // Never the encoder's own substitute, Ctrl-Z, which would end the file at the next read.
    EXPECT_EQ(encodeCp1251(QStringLiteral("Ян 日本 \U0001F600!")), QByteArray("\xdf\xed ?? ?!"));
}

struct ParseCase {
    const char* name;
    QByteArray bytes;
    std::vector<QStringList> rows;
};

// Flattens each row to its cells, place included, so a whole table can be compared at once and a
// failure prints every cell.
std::vector<QStringList> asLists(const std::vector<ResultRow>& rows)
{
    std::vector<QStringList> lists;
    for (const ResultRow& row : rows) {
        QStringList cells;
        for (int c = PlaceColumn; c < ResultColumnCount; ++c)
            cells << row.cell(c).toString();
        lists.push_back(cells);
    }
    return lists;
}

TEST(ParseResultRows, AcceptsEveryLineEndAndStopsAtCtrlZ)
{
    // Four lines make an entry, and the place is counted, not read. Five lines therefore give a
    // second row with only a name, and an empty line still uses up a cell.
    const ParseCase cases[] = {
        {"CR LF", "a\r\nb\r\nc\r\nd\r\n", {{"1", "a", "b", "c", "d"}}},
        {"LF", "a\nb\nc\nd\ne\n", {{"1", "a", "b", "c", "d"}, {"2", "e", "", "", ""}}},
        {"lone CR dropped", "a\rb\r\nc", {{"1", "ab", "c", "", ""}}},
        {"no final line end", "a\r\nb", {{"1", "a", "b", "", ""}}},
        {"empty lines kept", "a\r\n\r\nb\r\n", {{"1", "a", "", "b", ""}}},
        {"Ctrl-Z ends the text", QByteArray("a\r\nb\x1a\r\nc\r\n"), {{"1", "a", "b", "", ""}}},
        {"empty", "", {}},
        {"only Ctrl-Z", "\x1a", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(asLists(parseResultRows(c.bytes)), c.rows) << c.name;
}

TEST(LoadResults, NoFileLeavesTheTableEmptyWithPlaceOne)
{
    ScratchDir dir;
    ResultsTable table;
    loadResults(table, dir.path());
    EXPECT_EQ(table.rowCount(), 1);
    EXPECT_EQ(table.cell(PlaceColumn, 0), "1");
    EXPECT_TRUE(table.isEmpty());

    // An empty name yields the scratch directory itself, in which a directory is made under the
    // results file's name.
    QDir(dir.path(QString())).mkdir(ResultsFileName);
    loadResults(table, dir.path());
    EXPECT_TRUE(table.isEmpty()) << "a directory of that name is no file";
}

TEST(LoadResults, EachEntryFillsARowNumberedInFileOrder)
{
    ScratchDir dir;
    ResultsTable table;
    loadResults(table, dir.write("\xc0\xed\xff\r\n15\r\n40\r\n0:00:50\r\nBob\r\n24\r\n90\r\n0:03:00\r\nC\r\n35\r\n200\r\n0:09:09\r\n"));
    // The file holds no places; they come from the order of the entries.
    EXPECT_EQ(column(table, PlaceColumn), QStringList({"1", "2", "3"}));
    EXPECT_EQ(column(table, NameColumn), QStringList({"Аня", "Bob", "C"}));
    EXPECT_EQ(column(table, TilesColumn), QStringList({"15", "24", "35"}));
    EXPECT_EQ(column(table, TimeColumn), QStringList({"0:00:50", "0:03:00", "0:09:09"}));
}

TEST(LoadResults, ATruncatedLastEntryFillsOnlyItsFirstCells)
{
    ScratchDir dir;
    ResultsTable table;
    // Six lines: one whole entry and half of another. The cells with no line stay empty, and the
    // row is kept.
    loadResults(table, dir.write("A\r\n15\r\n40\r\n0:00:50\r\nB\r\n24"));
    ASSERT_EQ(table.rowCount(), 2);
    EXPECT_EQ(table.cell(TilesColumn, 1), "24");
    EXPECT_EQ(table.cell(MovesColumn, 1), "");
    EXPECT_EQ(table.cell(TimeColumn, 1), "");
}

TEST(LoadResults, EveryEntryOfALongFileIsRead)
{
    ScratchDir dir;
    QByteArray text;
    // Thirteen entries are more than the ten a save keeps. Loading does not trim, so all must
    // appear, here with plain LF line ends.
    for (int i = 0; i < 13; ++i)
        text += "P" + QByteArray::number(i) + "\n15\n" + QByteArray::number(10 + i) + "\n0:01:00\n";
    ResultsTable table;
    loadResults(table, dir.write(text));
    EXPECT_EQ(table.rowCount(), 13);
    EXPECT_EQ(table.cell(PlaceColumn, 12), "13");
    EXPECT_EQ(table.cell(NameColumn, 12), "P12");
}

TEST(LoadResults, GarbageAndVeryLongLinesAreReadAsText)
{
    ScratchDir dir;
    QByteArray garbage;
    // Since 37 is odd, the formula runs through all 256 byte values, sixteen times over 4096
    // steps. 26 is swapped for 0 because Ctrl-Z would end the text and leave the rest untested.
    for (int i = 0; i < 4096; ++i)
        garbage += static_cast<char>((i * 37 + 11) % 256 == 26 ? 0 : (i * 37 + 11) % 256);
    ResultsTable table;
    loadResults(table, dir.write(garbage));
    EXPECT_GE(table.rowCount(), 1);
    EXPECT_THROW(Reiting(table, TimeFormat::russian()), PlatformError) << "garbage is no result";

    // A name of one mebibyte shows that lines are neither cut nor split, as the time three lines
    // further on still lands in its own cell.
    const QByteArray longName(1 << 20, 'n');
    loadResults(table, dir.write(longName + "\r\n15\r\n40\r\n0:00:50\r\n"));
    ASSERT_EQ(table.rowCount(), 1);
    EXPECT_EQ(table.cell(NameColumn, 0).size(), 1 << 20);
    EXPECT_EQ(table.cell(TimeColumn, 0), "0:00:50");
}

TEST(LoadResults, AnUnreadableFileIsAccessDenied)
{
    // Permission bits do not hold root back, so under root the file would load and the test would
    // mean nothing.
    if (geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    ScratchDir dir;
    // Writable but not readable, so a save that skipped reading the file could still overwrite it.
    QFile::setPermissions(dir.write("A\r\n15\r\n40\r\n0:00:50\r\n"), QFileDevice::WriteOwner);
    ResultsTable table;
    expectError<InOutError>([&] { loadResults(table, dir.path()); }, "File access denied");
    expectError<InOutError>([&] { saveResults(table, dir.path(), Russian); }, "File access denied");
    // Reading is allowed again only so that the test can check the contents.
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_EQ(dir.read(), "A\r\n15\r\n40\r\n0:00:50\r\n") << "a run that could not read the file never overwrites it";
}

TEST(SaveResults, WritesFourCrLfLinesAnEntryAndReadsBackTheSame)
{
    ScratchDir dir;
    ResultsTable table;
    // The rows cover what must pass through unchanged: Cyrillic, a space, more than 24 hours and a
    // 12-hour time. The last name is outside the code page.
    fillTable(table, {{"Аня", "15", "40", "0:00:50"}, {"Bob Smith", "99", "1234", "25:00:05"}, {"日", "8", "3", "12:00:03 AM"}});
    saveResults(table, dir.path(), Russian);
    EXPECT_EQ(dir.read(), QByteArray("\xc0\xed\xff\r\n15\r\n40\r\n0:00:50\r\nBob Smith\r\n99\r\n1234\r\n25:00:05\r\n"
                                     "?\r\n8\r\n3\r\n12:00:03 AM\r\n"));
    ResultsTable read;
    loadResults(read, dir.path());
    for (int c = PlaceColumn; c < ResultColumnCount; ++c) {
        // Names are compared separately, since the third one is saved as a question mark and can't
        // come back as it was.
        if (c != NameColumn) {
            EXPECT_EQ(column(read, c), column(table, c)) << c;
        }
    }
    EXPECT_EQ(column(read, NameColumn), QStringList({"Аня", "Bob Smith", "?"}));
}

TEST(SaveResults, KeepsTheTenFirstNamedRowsAndTheTableShowsExactlyThem)
{
    ScratchDir dir;
    ResultsTable table;
    // Twelve entries with one nameless leave eleven to save, so "l" with the highest score is the
    // one dropped.
    fillTable(table, {scoring(1, "a"), scoring(2, ""), scoring(3, "c"), scoring(4, "d"), scoring(5, "e"),
                      scoring(6, "f"), scoring(7, "g"), scoring(8, "h"), scoring(9, "i"), scoring(10, "j"),
                      scoring(11, "k"), scoring(12, "l")});
    table.setRowCount(13); // a row prepared for an entry that never came
    saveResults(table, dir.path(), Russian);
    const QStringList saved{"a", "c", "d", "e", "f", "g", "h", "i", "j", "k"};
    EXPECT_EQ(column(table, NameColumn), saved) << "a nameless row takes none of the ten places";
    // Places are given out afresh after the nameless row goes, so "c" moves from 3 to 2.
    EXPECT_EQ(column(table, PlaceColumn), QStringList({"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}));
    ResultsTable read;
    loadResults(read, dir.path());
    EXPECT_EQ(column(read, NameColumn), saved);

    // Row 11 held "k" before the trim. Growing the table again must not bring old cells back.
    table.setRowCount(11);
    EXPECT_TRUE(table.isBlank(10)) << "a row added later starts empty";
    EXPECT_EQ(table.cell(PlaceColumn, 10), "");
}

TEST(SaveResults, ATableWithoutNamesIsSavedAsTheEmptyTable)
{
    ScratchDir dir;
    ResultsTable table;
    fillTable(table, {scoring(1, ""), scoring(2, "")});
    saveResults(table, dir.path(), Russian);
    // The file exists with no bytes, and the table goes back to what loading an empty file gives:
    // one blank row with place 1.
    EXPECT_EQ(dir.read(), "");
    EXPECT_EQ(table.rowCount(), 1);
    EXPECT_EQ(table.cell(PlaceColumn, 0), "1");
    EXPECT_TRUE(table.isBlank(0));
}

TEST(SaveResults, AgainOverAnUnchangedFileWritesTheSameBytes)
{
    ScratchDir dir;
    ResultsTable table;
    // Two identical rows are two results, so a save may not merge equal entries, nor take those it
    // wrote itself for another copy's.
    fillTable(table, {scoring(1, "a"), scoring(1, "a"), scoring(3, "b")});
    saveResults(table, dir.path(), Russian);
    const QByteArray first = dir.read();
    saveResults(table, dir.path(), Russian);
    EXPECT_EQ(dir.read(), first);
    EXPECT_EQ(column(table, NameColumn), QStringList({"a", "a", "b"}));
}

TEST(SaveResults, RanksInTheEntriesAnotherCopyWrote)
{
    ScratchDir dir;
    ResultsTable first;
    fillTable(first, {scoring(10, "mine"), scoring(30, "old")});
    saveResults(first, dir.path(), Russian);
    // Two copies load "mine" and "old"; this one adds "new", the other two entries, one equal to "mine".
    ResultsTable table;
    loadResults(table, dir.path());
    fillTable(table, {scoring(10, "mine"), scoring(30, "old"), scoring(40, "new")});
    ResultsTable other;
    loadResults(other, dir.path());
    // The file will hold "mine" twice while the other table knew of one. Equal entries have to be
    // counted, not just looked up, or the second would be lost.
    fillTable(other, {scoring(10, "mine"), scoring(10, "mine"), scoring(20, "theirs"), scoring(30, "old")});
    saveResults(other, dir.path(), Russian);

    saveResults(table, dir.path(), Russian);
    // From the file come one "mine" and "theirs", the entries that were not there at loading. They
    // are ranked by score, lower first, among the table's own.
    EXPECT_EQ(column(table, NameColumn), QStringList({"mine", "mine", "theirs", "old", "new"}));
    ResultsTable read;
    loadResults(read, dir.path());
    EXPECT_EQ(column(read, NameColumn), column(table, NameColumn));
}

TEST(SaveResults, AnotherCopysEntryWithAnEqualScoreGoesBelowOurs)
{
    // Ours was ranked in this table before the save met theirs: theirs takes the place a new entry would.
    ScratchDir dir;
    ResultsTable table;
    // Loading while there is no file records that the table has seen no entries, so whatever the
    // file holds at the save counts as new.
    loadResults(table, dir.path());
    ResultsTable other;
    loadResults(other, dir.path());
    fillTable(other, {scoring(10, "theirs")});
    saveResults(other, dir.path(), Russian);

    fillTable(table, {scoring(10, "ours"), scoring(20, "later")});
    saveResults(table, dir.path(), Russian);
    // Equal scores keep the table's entry ahead, and "theirs" with 10 still comes before "later"
    // with 20.
    EXPECT_EQ(column(table, NameColumn), QStringList({"ours", "theirs", "later"}));
}

TEST(SaveResults, TwoCopiesAddingEqualResultsKeepTwoEntries)
{
    ScratchDir dir;
    ResultsTable a;
    ResultsTable b;
    loadResults(a, dir.path());
    loadResults(b, dir.path());
    fillTable(a, {scoring(10, "same")});
    fillTable(b, {scoring(10, "same")});
    saveResults(a, dir.path(), Russian);
    // The file already holds an entry equal to b's, but b never loaded or wrote it. It is
    // therefore another result, and dropping it as a duplicate would lose a game.
    saveResults(b, dir.path(), Russian);
    EXPECT_EQ(column(b, NameColumn), QStringList({"same", "same"}));
    // A later save of the first copy knows its own entry and adds the other's once.
    saveResults(a, dir.path(), Russian);
    EXPECT_EQ(dir.read().count("same\r\n"), 2);
}

TEST(SaveResults, ANameTheCodePageCannotHoldGainsNoCopyAtLaterSaves)
{
    ScratchDir dir;
    ResultsTable table;
    loadResults(table, dir.path());
    // The é is outside the code page, so the file says "Jos?" while the table says "José".
    // Compared as they stand, the two would differ at each save and the file's version would be
    // added again.
    fillTable(table, {scoring(10, QStringLiteral("José")), scoring(20, "Ann")});
    for (int save = 0; save < 3; ++save)
        saveResults(table, dir.path(), Russian);
    EXPECT_EQ(dir.read().count("Jos?\r\n"), 1);
    EXPECT_EQ(table.rowCount(), 2);
}

TEST(SaveResults, NeverWritesAFileTheNextStartWouldRefuse)
{
    ScratchDir dir;
    const QByteArray file = "Old\r\n15\r\n40\r\n0:00:50\r\n";
    dir.write(file);
    ResultsTable table;
    loadResults(table, dir.path());
    // One byte a character, so the name alone reaches the limit and its line end and the other
    // lines go over it. The refusal has to come before the old file is touched.
    const QString huge(static_cast<qsizetype>(MaxResultsFileBytes), u'A');
    fillTable(table, {scoring(1, huge), scoring(900, "Old")});
    EXPECT_THROW(saveResults(table, dir.path(), Russian), FileRefused);
    EXPECT_EQ(dir.read(), file);
}

TEST(SaveResults, AnEntryThatCannotBeScoredNeverStopsTheSave)
{
    // The table's own entries are written as the table holds them; one only the file holds (another copy wrote
    // it) keeps its place after the scored ones.
    struct Case {
        const char* what;
        QByteArray file;
        std::vector<Entry> table;
        QStringList saved;
    };
    // The moves are not a number, so the entry has no score to rank by.
    const Entry unscored{QStringLiteral("typed"), QStringLiteral("15"), QStringLiteral("x"), QStringLiteral("0:01:00")};
    for (const Case& c : {
             Case{"the table's own", "typed\r\n15\r\nx\r\n0:01:00\r\n", {unscored, scoring(20, "new")},
                  {"typed", "new"}},
             Case{"the table's own, another copy's ranked around it",
                  "typed\r\n15\r\nx\r\n0:01:00\r\nearly\r\n1\r\n5\r\n0:01:00\r\n",
                  {unscored, scoring(20, "new")},
                  {"typed", "early", "new"}},
             Case{"another copy's", "mine\r\n1\r\n10\r\n0:01:00\r\nhand-made\r\n15\r\n40\r\nlong\r\n",
                  {scoring(10, "mine"), scoring(20, "new")},
                  {"mine", "new", "hand-made"}},
         }) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        ResultsTable table;
        // What this run knew of the file: its first entry, as loaded.
        dir.write(c.file.left(c.file.indexOf("0:01:00\r\n") + 9));
        loadResults(table, dir.path());
        // Now the whole file is written, as if another copy had saved since the load. The entries
        // after the first are the ones the save must find and add.
        dir.write(c.file);
        fillTable(table, c.table);
        EXPECT_NO_THROW(saveResults(table, dir.path(), Russian));
        ResultsTable read;
        loadResults(read, dir.path());
        // In the second case "typed" stays first, where the table has it, and "early" with a score
        // of 5 goes ahead of "new" with 20. In the third, "hand-made" has a time that can't be
        // read and goes last.
        EXPECT_EQ(column(read, NameColumn), c.saved);
    }
}

TEST(SaveResults, ALinkToAResultsFileIsWrittenThrough)
{
    ScratchDir dir;
    const QString target = dir.write("Old\r\n15\r\n40\r\n0:00:50\r\n", QStringLiteral("real.txt"));
    ASSERT_TRUE(QFile::link(target, dir.path()));
    ResultsTable table;
    // This table was never loaded, so "Old" is new to it and is ranked in below "a".
    fillTable(table, {scoring(1, "a")});
    saveResults(table, dir.path(), Russian);
    EXPECT_TRUE(QFileInfo(dir.path()).isSymLink());
    EXPECT_EQ(column(table, NameColumn), QStringList({"a", "Old"}));
    EXPECT_EQ(dir.read(QStringLiteral("real.txt")), "a\r\n1\r\n1\r\n0:01:00\r\nOld\r\n15\r\n40\r\n0:00:50\r\n");
}

TEST(SaveResults, ALinkToAFileNotMadeYetMakesItWhereTheLinkPoints)
{
    // Relative and absolute, through a second link: the file is made at the end of the chain, every link kept.
    for (const bool absolute : {false, true}) {
        ScratchDir dir;
        ASSERT_TRUE(QDir(dir.path(QString())).mkdir(QStringLiteral("shared")));
        // A relative target is resolved from the folder that holds the link, not from the working
        // directory of the test.
        const QString end = absolute ? dir.path(QStringLiteral("shared/results.txt")) : QStringLiteral("shared/results.txt");
        ASSERT_EQ(::symlink(QFile::encodeName(end).constData(), QFile::encodeName(dir.path(QStringLiteral("middle"))).constData()), 0);
        ASSERT_EQ(::symlink("middle", QFile::encodeName(dir.path()).constData()), 0);
        ResultsTable table;
        // A link that leads to no file loads like a missing file: no error and an empty table.
        loadResults(table, dir.path());
        fillTable(table, {scoring(1, "a")});
        saveResults(table, dir.path(), Russian);
        EXPECT_TRUE(QFileInfo(dir.path()).isSymLink());
        EXPECT_TRUE(QFileInfo(dir.path(QStringLiteral("middle"))).isSymLink());
        EXPECT_EQ(dir.read(QStringLiteral("shared/results.txt")), "a\r\n1\r\n1\r\n0:01:00\r\n");
    }
}

TEST(SaveResults, TwoSavesNeverInterleave)
{
    ScratchDir dir;
    ResultsTable table;
    fillTable(table, {scoring(10, "mine")});
    // Declared outside the block so that the lock is released at the closing brace, before join.
    // Joining inside would wait for a save that is itself waiting for the lock.
    std::thread save;
    {
        // Another copy holds the lock while it writes its own entry.
        const FileLock other(QFile::encodeName(dir.path()).toStdString());
        save = std::thread([&] { saveResults(table, dir.path(), Russian); });
        // Gives the other thread time to reach the lock. If it is slower, the test still passes,
        // only without the wait.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // Written while the save is already waiting, so the save must read the file after it gets
        // the lock; reading earlier would lose "theirs".
        dir.write("theirs\r\n1\r\n5\r\n0:01:00\r\n");
    }
    save.join();
    EXPECT_EQ(column(table, NameColumn), QStringList({"theirs", "mine"}));
    EXPECT_EQ(QDir(dir.path(QString())).entryList(QDir::Files), QStringList({ResultsFileName})) << "no lock left";
}

TEST(SaveResults, ALongNameWithLineBreaksStaysOneEntry)
{
    ScratchDir dir;
    ResultsTable table;
    // Each of these characters would break the format: CR LF would push the later lines into the
    // wrong cells, and Ctrl-Z would end the file at the next load.
    const QString name = QString(10'000, u'ж') + QStringLiteral("\r\nдва\x1a три");
    addEntry(table, name, {15, 40, "0:00:50"});
    saveResults(table, dir.path(), Russian);
    ResultsTable read;
    loadResults(read, dir.path());
    ASSERT_EQ(read.rowCount(), 1);
    // CR, LF and Ctrl-Z each become one space, so the name keeps its length. The second pair of
    // spaces is the replaced Ctrl-Z and the space typed after it.
    EXPECT_EQ(read.cell(NameColumn, 0), QString(10'000, u'ж') + QStringLiteral("  два  три"));
    EXPECT_EQ(read.cell(TimeColumn, 0), "0:00:50");
}

// The table has eleven rows, one more than a save keeps. A save that succeeds cuts it to ten, so a
// count still at eleven shows that the failed one left it alone.
class FailedSave : public ::testing::Test {
protected:
    FailedSave()
    {
        oldFile = QByteArray("Old\r\n15\r\n40\r\n0:00:50\r\n");
        fillTable(table, {scoring(1, "a"), scoring(2, "b"), scoring(3, "c"), scoring(4, "d"), scoring(5, "e"),
                          scoring(6, "f"), scoring(7, "g"), scoring(8, "h"), scoring(9, "i"), scoring(10, "j"),
                          scoring(11, "k")});
    }

    void expectNothingLost(const QString& path)
    {
        EXPECT_THROW(saveResults(table, path, Russian), InOutError);
        EXPECT_EQ(table.rowCount(), 11) << "the table is not trimmed";
    }

    ScratchDir dir;
    QByteArray oldFile;
    ResultsTable table;
};

TEST_F(FailedSave, OntoADirectoryNamedLikeTheFile)
{
    QDir(dir.path(QString())).mkdir(ResultsFileName);
    // Loading treats a directory of this name as no file, but saving must report it, or the
    // results would be lost without a word.
    expectNothingLost(dir.path());
    EXPECT_TRUE(QFileInfo(dir.path()).isDir());
}

TEST_F(FailedSave, PartWayThroughLeavesTheOldFileIntact)
{
    dir.write(oldFile);
    // A file-size limit makes the write fail after a few bytes, for root too.
    struct sigaction ignore {};
    // Going over the limit raises SIGXFSZ, which ends the process by default. Ignored, it lets the
    // write return an error that the save can handle.
    ignore.sa_handler = SIG_IGN;
    struct sigaction previous {};
    sigaction(SIGXFSZ, &ignore, &previous);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit tiny = saved;
    // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
    // again afterwards.
    tiny.rlim_cur = 16;
    setrlimit(RLIMIT_FSIZE, &tiny);
    expectNothingLost(dir.path());
    // The limit holds for the whole process, so it is lifted before anything else has to write a
    // file.
    setrlimit(RLIMIT_FSIZE, &saved);
    sigaction(SIGXFSZ, &previous, nullptr);
    EXPECT_EQ(dir.read(), oldFile);
    // The partly written new file and the lock must both be gone.
    EXPECT_EQ(QDir(dir.path(QString())).entryList(QDir::Files), QStringList({ResultsFileName})) << "no leftovers";
}

TEST_F(FailedSave, AReadOnlyFileIsNeverReplacedWhoeverSaves)
{
    dir.write(oldFile);
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    // Replacing a file by renaming needs rights on the folder, not on the file, and root passes
    // permission checks. The save therefore has to look at the file's own mode to refuse here.
    expectError<InOutError>([&] { saveResults(table, dir.path(), Russian); }, "File access denied");
    EXPECT_EQ(dir.read(), oldFile);
    struct stat after {};
    ASSERT_EQ(::stat(QFile::encodeName(dir.path()).constData(), &after), 0);
    // The mask drops the file type and keeps the permission bits.
    EXPECT_EQ(after.st_mode & 07777, 0444u);
}

// Loads the file at path, ranks a new best result above "Old" and saves.
void saveANewBestOverOld(const QString& path)
{
    ResultsTable table;
    loadResults(table, path);
    // Fills the rows directly, with 900 moves for "Old", so "New" is sure to come first and its
    // name at the start of the file proves the save happened.
    fillTable(table, {scoring(1, "New"), scoring(900, "Old")});
    saveResults(table, path, Russian);
}

// What the player set on the file survives a save: its owner, mode, extended attributes and other names.
TEST(SaveResults, KeepsWhatThePlayerSetOnTheFile)
{
    ScratchDir dir;
    const std::string path = QFile::encodeName(dir.write("Old\r\n15\r\n40\r\n0:00:50\r\n")).toStdString();
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    ASSERT_EQ(::setxattr(path.c_str(), "user.note", "mine", 4, 0), 0);
    const bool root = ::geteuid() == 0;
    // Only root may give a file away. A new file made by root would belong to root, so the foreign
    // owner shows whether the save carried it over.
    if (root) {
        ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
    }
    saveANewBestOverOld(dir.path());

    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    if (root) {
        EXPECT_EQ(after.st_uid, 65534u);
        EXPECT_EQ(after.st_gid, 65534u);
    }
    // The attribute is stored as four bytes without a terminator. The zeroed buffer supplies one
    // for the string comparison.
    char note[8] = {};
    EXPECT_EQ(::getxattr(path.c_str(), "user.note", note, sizeof note), 4);
    EXPECT_STREQ(note, "mine");
    EXPECT_TRUE(dir.read().startsWith("New\r\n"));
}

TEST(SaveResults, AFileWithAnotherNameIsWrittenInPlaceAndBothNamesSeeIt)
{
    ScratchDir dir;
    dir.write("Old\r\n15\r\n40\r\n0:00:50\r\n");
    const std::string other = QFile::encodeName(dir.path(QStringLiteral("copy.txt"))).toStdString();
    // A hard link: two names for one file. Renaming a new file over one name would leave the other
    // with the old contents.
    ASSERT_EQ(::link(QFile::encodeName(dir.path()).constData(), other.c_str()), 0);
    saveANewBestOverOld(dir.path());
    struct stat after {};
    ASSERT_EQ(::stat(other.c_str(), &after), 0);
    // Still two names on one file; a replacement would have brought the count down to 1.
    EXPECT_EQ(after.st_nlink, 2u);
    EXPECT_EQ(dir.read(QStringLiteral("copy.txt")), dir.read());
    EXPECT_TRUE(dir.read().startsWith("New\r\n"));
}

TEST_F(FailedSave, WhereNoNewFileCanBeMadeTheFileIsWrittenInPlace)
{
    dir.write(oldFile);
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(dir.path()).constData(), &before), 0);
    // The folder refuses every new file, as one the player cannot write does: neither the lock beside the file
    // nor a new file can be made there.
    failEvery(Call::Create, EACCES, QFile::encodeName(dir.path(QString())).toStdString() + "/");
    // Despite its base class this save must succeed: with no way to make a new file, writing into
    // the existing one is what remains.
    saveResults(table, dir.path(), Russian);
    EXPECT_TRUE(faultFired());
    struct stat after {};
    ASSERT_EQ(::stat(QFile::encodeName(dir.path()).constData(), &after), 0);
    // A file swapped in by renaming would have another inode number.
    EXPECT_EQ(after.st_ino, before.st_ino) << "the same file, written in place";
    EXPECT_TRUE(dir.read().startsWith("a\r\n"));
    // Ten entries of four lines each, so the table was still cut to ten.
    EXPECT_EQ(dir.read().count("\r\n"), 40);
}

TEST(SaveResults, WaitingForAnotherCopysSaveLetsTheWindowDrawThenSaysWhy)
{
    ScratchDir dir;
    const QByteArray file = "Old\r\n15\r\n40\r\n0:00:50\r\n";
    dir.write(file);
    ResultsTable table;
    fillTable(table, {scoring(1, "New")});
    // Held by the same thread that saves, so it can't be released during the wait. The save has to
    // give up by itself.
    const FileLock held(QFile::encodeName(dir.path()).toStdString());
    int calls = 0;
    expectError<FileRefused>(
        [&] { saveResults(table, dir.path(), Russian, [&] { ++calls; }); },
        "Другая копия игры сейчас сохраняет результаты. Попробуйте сохранить ещё раз чуть позже.");
    // The callback is the window's chance to redraw, so it has to run again and again during the
    // wait, not once before it.
    EXPECT_GT(calls, 100) << "called all through the wait";
    EXPECT_EQ(dir.read(), file);
}

TEST(SaveResults, TwoNamesLinkedToOneFileShareTheLockBesideIt)
{
    ScratchDir dir;
    const QString shared = dir.write("Old\r\n15\r\n40\r\n0:00:50\r\n", QStringLiteral("shared.txt"));
    ASSERT_TRUE(QDir(dir.path(QString())).mkdir(QStringLiteral("a")));
    const QString name = dir.path(QStringLiteral("a/Txt.txt"));
    // The results file is reached through a link in another folder, so the link and the file it
    // points to have different neighbours.
    ASSERT_TRUE(QFile::link(shared, name));
    ResultsTable table;
    loadResults(table, name);
    fillTable(table, {scoring(1, "New"), scoring(900, "Old")});
    // The lock lives beside the real file: one that cannot be made there stops the save, one beside the link
    // does not matter.
    ASSERT_TRUE(QDir(dir.path(QString())).mkdir(QStringLiteral("shared.txt.lock")));
    EXPECT_THROW(saveResults(table, name, Russian), InOutError);
    ASSERT_TRUE(QDir(dir.path(QString())).rmdir(QStringLiteral("shared.txt.lock")));
    // The same obstacle, now beside the link. This save must go through, which shows that the path
    // is resolved before the lock's name is built from it.
    ASSERT_TRUE(QDir(dir.path(QString())).mkdir(QStringLiteral("a/Txt.txt.lock")));
    saveResults(table, name, Russian);
    EXPECT_TRUE(dir.read(QStringLiteral("shared.txt")).startsWith("New\r\n"));
    EXPECT_TRUE(QFileInfo(name).isSymLink());
}

// One step of the write, the errno it is made to fail with and the message the player should get.
struct FaultCase {
    const char* name;
    Call call;
    int error;
    const char* message;
};

TEST_F(FailedSave, WhenAnyStepOfTheWriteFailsTheOldFileStaysAndTheCauseIsNamed)
{
    // Running out of quota reads as a full disk, and an error without a text of its own is shown
    // by its number, EIO being 5.
    const FaultCase cases[] = {
        {"write fails", Call::Write, EIO, "I/O error 5"},
        {"disk fills up", Call::Write, ENOSPC, "Disk full"},
        {"quota runs out", Call::Write, EDQUOT, "Disk full"},
        {"sync fails", Call::Fdatasync, EIO, "I/O error 5"},
        {"close fails", Call::Close, EIO, "I/O error 5"},
        {"close finds the disk full", Call::Close, ENOSPC, "Disk full"},
        {"rename fails", Call::Rename, EACCES, "File access denied"},
    };
    // Written once for all the cases: each failure must leave it intact, so the next case starts
    // from the same state.
    dir.write(oldFile);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The fault is tied to the ".saving" file, where the new contents go first. The real name
        // is touched only by the rename, so a failure at any step up to it leaves the old file
        // whole.
        failNext(c.call, c.error, ResultsFileName.toStdString() + ".saving");
        expectError<InOutError>([&] { saveResults(table, dir.path(), Russian); }, c.message);
        // Makes sure the failure came from the planned step and the test did not pass without
        // reaching it.
        EXPECT_TRUE(faultFired());
        EXPECT_EQ(dir.read(), oldFile);
        EXPECT_EQ(table.rowCount(), 11) << "the table is not trimmed";
        EXPECT_EQ(QDir(dir.path(QString())).entryList(QDir::Files), QStringList({ResultsFileName})) << "no leftovers";
    }
}

TEST_F(FailedSave, AFolderThatCannotBeSyncedIsAFailure)
{
    dir.write(oldFile);
    // The fault is matched by the scratch folder's own name, so it hits the sync of the folder and
    // not that of a file. What the file holds afterwards is left unchecked.
    failNext(Call::Fsync, EIO, QFileInfo(dir.path(QString())).fileName().toStdString());
    expectError<InOutError>([&] { saveResults(table, dir.path(), Russian); }, "I/O error 5");
    EXPECT_TRUE(faultFired());
    EXPECT_EQ(table.rowCount(), 11) << "not reported as saved, so the dialog stays open to try again";
}

TEST_F(FailedSave, AFileThatCouldNotBeReadIsNeverOverwritten)
{
    // Over the bound: refused at start-up, and so at every save of the run.
    QFile big(dir.path());
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    big.write(oldFile);
    // One mebibyte over the limit. Growing the file this way adds zeros without writing them.
    ASSERT_TRUE(big.resize(static_cast<qint64>(MaxResultsFileBytes) + 1024 * 1024));
    big.close();
    ResultsTable loaded;
    EXPECT_THROW(loadResults(loaded, dir.path()), FileRefused);
    EXPECT_TRUE(loaded.isEmpty());
    // This table never tried to load the file, so the save must find the excess for itself and
    // stop before writing.
    EXPECT_THROW(saveResults(table, dir.path(), Russian), FileRefused);
    // Size and first bytes are both checked: a rewrite would change the first, and writing over
    // the start the second.
    EXPECT_EQ(QFileInfo(dir.path()).size(), static_cast<qint64>(MaxResultsFileBytes) + 1024 * 1024);
    EXPECT_EQ(dir.read().left(oldFile.size()), oldFile);
    EXPECT_EQ(table.rowCount(), 11);
}

// Something that is not a regular file, where the results file should be.
struct Intruder {
    const char* name;
    // Makes the intruder at the given path, which must not exist yet.
    std::function<bool(const QString& path)> make; // false when this user cannot make it
};

const Intruder Intruders[] = {
    {"FIFO", [](const QString& path) { return ::mkfifo(QFile::encodeName(path), 0600) == 0; }},
    {"link to a FIFO",
     [](const QString& path) {
         // The FIFO gets a name of its own and the results name is a link to it, so a check that
         // looks only at the link would miss what it leads to.
         return ::mkfifo(QFile::encodeName(path + ".fifo"), 0600) == 0 && QFile::link(path + ".fifo", path);
     }},
    {"link to /dev/zero", [](const QString& path) { return QFile::link(QStringLiteral("/dev/zero"), path); }},
    {"device node", [](const QString& path) { return ::mknod(QFile::encodeName(path), S_IFCHR | 0600, makedev(1, 5)) == 0; }},
    {"socket",
     [](const QString& path) {
         const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         const QByteArray name = QFile::encodeName(path);
         // The address field has a fixed size. A name that fills it would leave no zero at the
         // end, so such a path counts as one that can't be made.
         if (fd < 0 || name.size() >= static_cast<qsizetype>(sizeof address.sun_path))
             return false;
         std::memcpy(address.sun_path, name.constData(), static_cast<std::size_t>(name.size()));
         // Binding creates the socket's entry in the file system, and it stays there after the
         // descriptor is closed.
         const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
         ::close(fd);
         return bound;
     }},
};

TEST(ResultsFile, WhatIsNotARegularFileIsNeitherReadNorReplaced)
{
    for (const Intruder& intruder : Intruders) {
        SCOPED_TRACE(intruder.name);
        ScratchDir dir;
        // A device node needs privileges and a socket a short enough path, so those cases may be
        // skipped. The FIFO may not, or the whole test could pass with nothing checked.
        if (!intruder.make(dir.path())) {
            EXPECT_NE(std::string(intruder.name), "FIFO") << "every user can make a FIFO";
            continue;
        }
        struct stat before {};
        // stat follows links, so for the linked cases it is the target that is compared before and
        // after.
        ASSERT_EQ(::stat(QFile::encodeName(dir.path()).constData(), &before), 0);
        ResultsTable table;
        expectError<InOutError>([&] { loadResults(table, dir.path()); }, "File access denied");
        EXPECT_TRUE(table.isEmpty());
        fillTable(table, {scoring(1, "a")});
        expectError<InOutError>([&] { saveResults(table, dir.path(), Russian); }, "File access denied");
        struct stat after {};
        ASSERT_EQ(::stat(QFile::encodeName(dir.path()).constData(), &after), 0);
        // The same inode and mode mean that no regular file was put in its place.
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(table.rowCount(), 1);
    }
}

} // namespace
} // namespace zertanki
