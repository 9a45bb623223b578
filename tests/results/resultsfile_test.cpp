// The results file: its code page, its line ends, loading into the table and saving without losing anything.
#include "core/errors.h"
#include "results/scoring.h"
#include "results_fixture.h"

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

namespace zertanki {
namespace {

using namespace testing;

TEST(Cp1251, EncodesRussianTextAndMarksWhatItCannotHold)
{
    EXPECT_EQ(EncodeCp1251(QStringLiteral("Жё№ Az")), QByteArray("\xc6\xb8\xb9 Az"));
    EXPECT_EQ(DecodeCp1251(QByteArray("\xc6\xb8\xb9 Az")), QStringLiteral("Жё№ Az"));
    // Never the encoder's own substitute, Ctrl-Z, which would end the file at the next read.
    EXPECT_EQ(EncodeCp1251(QStringLiteral("Ян 日本 \U0001F600!")), QByteArray("\xdf\xed ?? ?!"));
}

struct SplitCase {
    const char* name;
    QByteArray bytes;
    QStringList lines;
};

TEST(SplitResultLines, AcceptsEveryLineEndAndStopsAtCtrlZ)
{
    const SplitCase cases[] = {
        {"CR LF", "a\r\nb\r\n", {"a", "b"}},
        {"LF", "a\nb\n", {"a", "b"}},
        {"lone CR dropped", "a\rb\r\nc", {"ab", "c"}},
        {"no final line end", "a\r\nb", {"a", "b"}},
        {"empty lines kept", "a\r\n\r\nb\r\n", {"a", "", "b"}},
        {"Ctrl-Z ends the text", QByteArray("a\r\nb\x1a\r\nc\r\n"), {"a", "b"}},
        {"empty", "", {}},
        {"only Ctrl-Z", "\x1a", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitResultLines(c.bytes), c.lines) << c.name;
}

TEST(LoadResults, NoFileLeavesTheTableEmptyWithPlaceOne)
{
    ScratchDir dir;
    ResultsTable table;
    LoadResults(table, dir.Path());
    EXPECT_EQ(table.RowCount(), 1);
    EXPECT_EQ(table.Cell(PlaceColumn, 0), "1");
    EXPECT_TRUE(table.IsEmpty());

    QDir(dir.Path(QString())).mkdir(ResultsFileName);
    LoadResults(table, dir.Path());
    EXPECT_TRUE(table.IsEmpty()) << "a directory of that name is no file";
}

TEST(LoadResults, EachEntryFillsARowNumberedInFileOrder)
{
    ScratchDir dir;
    ResultsTable table;
    LoadResults(table, dir.Write("\xc0\xed\xff\r\n15\r\n40\r\n0:00:50\r\nBob\r\n24\r\n90\r\n0:03:00\r\nC\r\n35\r\n200\r\n0:09:09\r\n"));
    EXPECT_EQ(Column(table, PlaceColumn), QStringList({"1", "2", "3"}));
    EXPECT_EQ(Column(table, NameColumn), QStringList({"Аня", "Bob", "C"}));
    EXPECT_EQ(Column(table, TilesColumn), QStringList({"15", "24", "35"}));
    EXPECT_EQ(Column(table, TimeColumn), QStringList({"0:00:50", "0:03:00", "0:09:09"}));
}

TEST(LoadResults, ATruncatedLastEntryFillsOnlyItsFirstCells)
{
    ScratchDir dir;
    ResultsTable table;
    LoadResults(table, dir.Write("A\r\n15\r\n40\r\n0:00:50\r\nB\r\n24"));
    ASSERT_EQ(table.RowCount(), 2);
    EXPECT_EQ(table.Cell(TilesColumn, 1), "24");
    EXPECT_EQ(table.Cell(MovesColumn, 1), "");
    EXPECT_EQ(table.Cell(TimeColumn, 1), "");
}

TEST(LoadResults, EveryEntryOfALongFileIsRead)
{
    ScratchDir dir;
    QByteArray text;
    for (int i = 0; i < 13; ++i)
        text += "P" + QByteArray::number(i) + "\n15\n" + QByteArray::number(10 + i) + "\n0:01:00\n";
    ResultsTable table;
    LoadResults(table, dir.Write(text));
    EXPECT_EQ(table.RowCount(), 13);
    EXPECT_EQ(table.Cell(PlaceColumn, 12), "13");
    EXPECT_EQ(table.Cell(NameColumn, 12), "P12");
}

TEST(LoadResults, GarbageAndVeryLongLinesAreReadAsText)
{
    ScratchDir dir;
    QByteArray garbage;
    for (int i = 0; i < 4096; ++i)
        garbage += static_cast<char>((i * 37 + 11) % 256 == 26 ? 0 : (i * 37 + 11) % 256);
    ResultsTable table;
    LoadResults(table, dir.Write(garbage));
    EXPECT_GE(table.RowCount(), 1);
    EXPECT_THROW(Reiting(table, TimeFormat::russian()), PlatformError) << "garbage is no result";

    const QByteArray longName(1 << 20, 'n');
    LoadResults(table, dir.Write(longName + "\r\n15\r\n40\r\n0:00:50\r\n"));
    ASSERT_EQ(table.RowCount(), 1);
    EXPECT_EQ(table.Cell(NameColumn, 0).size(), 1 << 20);
    EXPECT_EQ(table.Cell(TimeColumn, 0), "0:00:50");
}

TEST(LoadResults, AnUnreadableFileIsAccessDenied)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    ScratchDir dir;
    QFile::setPermissions(dir.Write("A\r\n15\r\n40\r\n0:00:50\r\n"), QFileDevice::WriteOwner);
    ResultsTable table;
    try {
        LoadResults(table, dir.Path());
        ADD_FAILURE() << "loaded";
    } catch (const InOutError& e) {
        EXPECT_STREQ(e.what(), "File access denied");
    }
}

TEST(SaveResults, WritesFourCrLfLinesAnEntryAndReadsBackTheSame)
{
    ScratchDir dir;
    ResultsTable table;
    FillTable(table, {{"Аня", "15", "40", "0:00:50"}, {"Bob Smith", "99", "1234", "25:00:05"}, {"日", "8", "3", "12:00:03 AM"}});
    SaveResults(table, dir.Path());
    EXPECT_EQ(dir.Read(), QByteArray("\xc0\xed\xff\r\n15\r\n40\r\n0:00:50\r\nBob Smith\r\n99\r\n1234\r\n25:00:05\r\n"
                                     "?\r\n8\r\n3\r\n12:00:03 AM\r\n"));
    ResultsTable read;
    LoadResults(read, dir.Path());
    for (int c = PlaceColumn; c < ResultColumnCount; ++c) {
        if (c != NameColumn) {
            EXPECT_EQ(Column(read, c), Column(table, c)) << c;
        }
    }
    EXPECT_EQ(Column(read, NameColumn), QStringList({"Аня", "Bob Smith", "?"}));
}

TEST(SaveResults, KeepsTheFirstTenRowsAndSkipsNamelessOnes)
{
    ScratchDir dir;
    ResultsTable table;
    FillTable(table, {Scoring(1, "a"), Scoring(2, ""), Scoring(3, "c"), Scoring(4, "d"), Scoring(5, "e"),
                      Scoring(6, "f"), Scoring(7, "g"), Scoring(8, "h"), Scoring(9, "i"), Scoring(10, "j"),
                      Scoring(11, "k")});
    SaveResults(table, dir.Path());
    EXPECT_EQ(table.RowCount(), 10);
    ResultsTable read;
    LoadResults(read, dir.Path());
    EXPECT_EQ(Column(read, NameColumn), QStringList({"a", "c", "d", "e", "f", "g", "h", "i", "j"}));

    table.SetRowCount(11);
    EXPECT_TRUE(table.HoldsNoEntry(10)) << "a row added later starts empty";
    EXPECT_EQ(table.Cell(PlaceColumn, 10), "");
}

TEST(SaveResults, ALongNameWithLineBreaksStaysOneEntry)
{
    ScratchDir dir;
    ResultsTable table;
    const QString name = QString(10'000, u'ж') + QStringLiteral("\r\nдва\x1a три");
    AddEntry(table, name, "15", "40", "0:00:50");
    SaveResults(table, dir.Path());
    ResultsTable read;
    LoadResults(read, dir.Path());
    ASSERT_EQ(read.RowCount(), 1);
    EXPECT_EQ(read.Cell(NameColumn, 0), QString(10'000, u'ж') + QStringLiteral("  два  три"));
    EXPECT_EQ(read.Cell(TimeColumn, 0), "0:00:50");
}

class FailedSave : public ::testing::Test {
protected:
    FailedSave()
    {
        oldFile = QByteArray("Old\r\n15\r\n40\r\n0:00:50\r\n");
        FillTable(table, {Scoring(1, "a"), Scoring(2, "b"), Scoring(3, "c"), Scoring(4, "d"), Scoring(5, "e"),
                          Scoring(6, "f"), Scoring(7, "g"), Scoring(8, "h"), Scoring(9, "i"), Scoring(10, "j"),
                          Scoring(11, "k")});
    }

    void ExpectNothingLost(const QString& path)
    {
        EXPECT_THROW(SaveResults(table, path), InOutError);
        EXPECT_EQ(table.RowCount(), 11) << "the table is not trimmed";
    }

    ScratchDir dir;
    QByteArray oldFile;
    ResultsTable table;
};

TEST_F(FailedSave, OntoADirectoryNamedLikeTheFile)
{
    QDir(dir.Path(QString())).mkdir(ResultsFileName);
    ExpectNothingLost(dir.Path());
    EXPECT_TRUE(QFileInfo(dir.Path()).isDir());
}

TEST_F(FailedSave, PartWayThroughLeavesTheOldFileIntact)
{
    dir.Write(oldFile);
    // A file-size limit makes the write fail after a few bytes, for root too.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction previous {};
    sigaction(SIGXFSZ, &ignore, &previous);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit tiny = saved;
    tiny.rlim_cur = 16;
    setrlimit(RLIMIT_FSIZE, &tiny);
    ExpectNothingLost(dir.Path());
    setrlimit(RLIMIT_FSIZE, &saved);
    sigaction(SIGXFSZ, &previous, nullptr);
    EXPECT_EQ(dir.Read(), oldFile);
    EXPECT_EQ(QDir(dir.Path(QString())).entryList(QDir::Files), QStringList({ResultsFileName})) << "no leftovers";
}

TEST_F(FailedSave, IntoAReadOnlyDirectory)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only directories";
    dir.Write(oldFile);
    QFile::setPermissions(dir.Path(QString()), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    try {
        SaveResults(table, dir.Path());
        ADD_FAILURE() << "saved";
    } catch (const InOutError& e) {
        EXPECT_STREQ(e.what(), "File access denied");
    }
    QFile::setPermissions(dir.Path(QString()), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(dir.Read(), oldFile);
    EXPECT_EQ(table.RowCount(), 11);
}

} // namespace
} // namespace zertanki
