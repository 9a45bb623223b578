// The paused clock of a session, and the unfinished game's file written and read back.
#include "core/errors.h"
#include "core/notation.h"
#include "core/unfinished.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

namespace zertanki {
namespace {

using namespace std::chrono_literals;

// Checks a session's timekeeping with made-up clock readings, then the text form an unfinished
// game takes on disk. A session becomes an UnfinishedGame, that becomes tab-separated text, and
// parsing gives the game back or a cause for refusing it. On top of that text the file behaves as
// a stack: keeping appends a game, taking removes the newest. A seal can add a checksum that
// decides whether a game read back still counts as ranked. Tests that touch the disk each work in
// a folder of their own, so they share no state.
TEST(GameSessionPause, PausedTimeNeverCounts)
{
    GameSession session;
    session.begin(*parsePosition("1 2 3/4 5 6/0 7 8"), Tiles::Numbers, 1'000ms);
    session.record(Slide::Left, 3'000ms);
    session.pause(4'000ms);
    EXPECT_TRUE(session.paused());
    EXPECT_EQ(session.elapsed(60'000ms), 3'000ms) << "the clock stands still while paused";
    // A second pause must not move the moment the clock stopped. The pause therefore runs from
    // 4'000 to 100'000, and 96'000 ms are left out of every later reading.
    session.pause(70'000ms);
    session.resume(100'000ms);
    EXPECT_FALSE(session.paused());
    // 101'000 less the start at 1'000 less the 96'000 paused gives 4'000.
    EXPECT_EQ(session.elapsed(101'000ms), 4'000ms);
    session.record(Slide::Left, 102'000ms);
    // A move's time is game time without pauses, not the raw clock reading: 102'000 - 1'000 -
    // 96'000 = 5'000.
    EXPECT_EQ(session.moves().back().at, 5'000ms);
    session.pause(103'000ms);
    EXPECT_EQ(session.finish(200'000ms).time, 6'000ms) << "a finish while paused ends the pause first";
}

// Builds a hinted picture game that is still open: Left moves tile 11 into the gap and Right moves
// it back, so the board after both moves equals the start. The table of damaged files edits this
// game's text, so its values must stay in step with the strings searched for there.
UnfinishedGame sample()
{
    GameSession session;
    session.begin(*parsePosition("1 2 3 4/5 6 7 8/9 10 0 11/13 14 15 12"), Tiles::Picture, 0ms);
    session.record(Slide::Left, 500ms);
    session.record(Slide::Right, 900ms);
    session.markHinted();
    return unfinishedGame(session, "/home/аня/картинка.bmp", 1'234ms);
}

TEST(UnfinishedFile, ASessionWrittenAndReadBackIsTheSameGame)
{
    const UnfinishedGame game = sample();
    // Pins the exact text: one key and value a line, separated by a tab, in a fixed order. A game
    // that is not paused has no "paused" line.
    EXPECT_EQ(unfinishedText(game), "version\t1\nboard\t4x4\ntiles\tpicture\npicture\t/home/аня/картинка.bmp\n"
                                    "time_ms\t1234\nranked\thint\nstart\t1 2 3 4/5 6 7 8/9 10 0 11/13 14 15 12\n"
                                    "solution\tLR\n");
    const UnfinishedRead back = parseUnfinished(unfinishedText(game));
    ASSERT_TRUE(back.game) << back.cause;
    EXPECT_EQ(*back.game, game);

    // Restored, the session goes on with the same start, moves, time and ranking.
    GameSession restored;
    // The time already played is handed over together with the current clock reading, so the clock
    // goes on from 1'234 ms: one second after the restore it reads 2'234.
    restored.restore(back.game->start, back.game->tiles, back.game->solution, back.game->time, back.game->ranking,
                     50'000ms);
    EXPECT_TRUE(restored.running());
    EXPECT_EQ(restored.elapsed(51'000ms), 2'234ms);
    EXPECT_EQ(restored.current(), played(game.start, game.solution));
    EXPECT_EQ(restored.ranking(), Ranking::Hint);
}

TEST(UnfinishedFile, DamagedOrForeignFilesAreRefusedWithTheirCause)
{
    const std::string good = unfinishedText(sample());
    // Changes the first occurrence only. If the searched text is absent, find gives npos and
    // replace throws, so a case can't silently test the undamaged text after the format changes.
    const auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = good;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    struct Case {
        std::string text;
        const char* cause;
    };
    // Each case breaks one rule of an otherwise good text, so the cause shows which check refused
    // it. "R3" reads as three slides right: tiles 10 and 9 move, then the gap is at the left edge
    // and the third has no tile to move. "LU" brings 11 and then 12 home, which makes the game
    // solved and no longer unfinished. The three huge times cover the largest signed 64-bit value,
    // one that doesn't fit 64 bits, and one that fits but is still too long.
    for (const Case& c : {
             Case{"", "нет ключа «version»"},
             Case{"hello world", "в строке 1 нет табуляции между ключом и значением"},
             Case{replaced("version\t1", "version\t2"), "версия «2», а игра читает версию 1"},
             Case{good + "board\t4x4\n", "ключ «board» повторяется"},
             Case{replaced("tiles\tpicture", "tiles\tcolours"), "плитки «colours»: бывают numbers и picture"},
             Case{replaced("picture\t/home/аня/картинка.bmp\n", ""), "для игры с картинкой нет пути к картинке"},
             Case{replaced("time_ms\t1234", "time_ms\t-5"), "время «-5» — не число миллисекунд"},
             Case{replaced("ranked\thint", "ranked\tmaybe"), "ranked «maybe»: бывает yes, hint или given"},
             Case{replaced("board\t4x4", "board\t3x3"), "поле «3x3», а начальная позиция — поля 4x4"},
             Case{replaced("13 14 15 12", "13 15 14 12"),
                  "начальная позиция не принята: эту позицию решить нельзя: она в одной перестановке двух плиток от "
                  "решаемой"},
             Case{replaced("solution\tLR", "solution\tR3"),
                  "ходы не ведут от начальной позиции: один из них упирается в край поля"},
             Case{replaced("solution\tLR", "solution\tLX"),
                  "ходы не приняты: «X» (знак 2) не ход: ходы пишутся буквами U, D, L, R"},
             Case{replaced("solution\tLR", "solution\tLU"), "эта игра уже решена"},
             Case{good.substr(0, good.find("start\t")) + "start\t1 2 3 4/5 6 7 8/9 10 11 12/13 14 15 0\nsolution\t\n",
                  "начальная позиция уже собрана"},
             Case{good + "paused\tperhaps\n", "paused «perhaps»: бывает yes или no"},
             Case{replaced("time_ms\t1234", "time_ms\t9223372036854775807"),
                  "время «9223372036854775807» больше, чем может длиться игра"},
             Case{replaced("time_ms\t1234", "time_ms\t99999999999999999999"),
                  "время «99999999999999999999» больше, чем может длиться игра"},
             Case{replaced("time_ms\t1234", "time_ms\t1000000000000000000"),
                  "время «1000000000000000000» больше, чем может длиться игра"},
             Case{replaced("картинка.bmp", "картинка\\q.bmp"), "путь к картинке записан с ошибкой"},
         }) {
        const UnfinishedRead read = parseUnfinished(c.text);
        EXPECT_FALSE(read.game) << c.text;
        EXPECT_EQ(read.cause, c.cause) << c.text;
    }
}

// Makes a game without going through a session, with tiles and ranking left at their defaults. The
// start must be a valid position, as the parse result is dereferenced unchecked. The time of 777
// ms is searched for by the seal test's edit.
UnfinishedGame numbered(const char* start, std::vector<Slide> moves, bool paused = false)
{
    UnfinishedGame game;
    game.start = *parsePosition(start);
    game.solution = std::move(moves);
    game.time = std::chrono::milliseconds(777);
    game.paused = paused;
    return game;
}

// A folder of its own for each test, removed afterwards.
class KeptGamesFile : public ::testing::Test {
protected:
    KeptGamesFile()
    {
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not
        // a pointer to a literal.
        char pattern[] = "/tmp/kept-XXXXXX";
        folder = ::mkdtemp(pattern);
        path = folder + "/unfinished.tsv";
    }
    ~KeptGamesFile() override { std::filesystem::remove_all(folder); }

    // Reads the whole file as it is, line breaks included, so tests can compare it byte for byte.
    // A file that can't be opened gives an empty string.
    static std::string contents(const std::string& file)
    {
        std::ifstream in(file);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }
    std::string text() const { return contents(path); }

    std::string folder;
    std::string path;
};

TEST_F(KeptGamesFile, GamesAreTakenBackMostRecentFirstAndTheLastTakenRemovesTheFile)
{
    const UnfinishedGame first = numbered("1 2 3/4 5 6/7 0 8", {});
    const UnfinishedGame second = numbered("1 2 3/4 0 6/7 5 8", {Slide::Down}, true);
    keepUnfinished(path, first);
    keepUnfinished(path, second);
    // Keeping appends: the older game's text stays in front, unchanged, and the newest stands
    // last, where taking looks for it.
    EXPECT_EQ(text(), unfinishedText(first) + unfinishedText(second));
    UnfinishedTaken taken = takeUnfinished(path);
    ASSERT_TRUE(taken.game) << taken.cause;
    EXPECT_EQ(*taken.game, second);
    EXPECT_TRUE(taken.game->paused) << "a game left paused comes back paused";
    EXPECT_EQ(text(), unfinishedText(first));
    taken = takeUnfinished(path);
    ASSERT_TRUE(taken.game);
    EXPECT_EQ(*taken.game, first);
    EXPECT_FALSE(hasUnfinished(path));
    // With the last game gone the file is gone too, and taking again reports it as missing instead
    // of throwing.
    EXPECT_TRUE(takeUnfinished(path).missing);
}

TEST_F(KeptGamesFile, TakingOneGameWhileKeepingAnotherSwapsThem)
{
    const UnfinishedGame kept = numbered("1 2 3/4 5 6/7 0 8", {});
    const UnfinishedGame playing = numbered("1 2 3/4 0 6/7 5 8", {Slide::Down});
    keepUnfinished(path, kept);
    // The newest game must be picked out before the one being played is added. In the other order
    // the game just handed in would be the last in the file and would come straight back.
    UnfinishedTaken taken = takeUnfinished(path, &playing);
    ASSERT_TRUE(taken.game);
    EXPECT_EQ(*taken.game, kept);
    taken = takeUnfinished(path, &kept);
    ASSERT_TRUE(taken.game);
    EXPECT_EQ(*taken.game, playing);
    EXPECT_EQ(text(), unfinishedText(kept));
}

TEST_F(KeptGamesFile, AGameKeptMeanwhileByAnotherCopyStaysWhenOneIsTaken)
{
    // Another copy keeps its game between this copy's look at the file and its taking one out: the file is read
    // again under the lock, so nothing of the other's is lost.
    keepUnfinished(path, numbered("1 2 3/4 5 6/7 0 8", {}));
    ASSERT_TRUE(hasUnfinished(path));
    const UnfinishedGame others = numbered("1 2 3/4 0 6/7 5 8", {Slide::Down});
    keepUnfinished(path, others);
    const UnfinishedTaken taken = takeUnfinished(path);
    ASSERT_TRUE(taken.game);
    EXPECT_EQ(*taken.game, others);
    EXPECT_TRUE(hasUnfinished(path)) << "the older game is still kept";
}

TEST_F(KeptGamesFile, ADamagedLastGameIsRefusedAndTheFileLeftAsItIs)
{
    const std::string damaged = unfinishedText(numbered("1 2 3/4 5 6/7 0 8", {})) + "version\t1\nboard\t3x3\n";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is read.
    std::ofstream(path) << damaged;
    const UnfinishedTaken taken = takeUnfinished(path);
    EXPECT_FALSE(taken.game);
    // The last part has a version and a board but no tiles. The sound game before it is not handed
    // out in its place, since that would pass over the damage unnoticed.
    EXPECT_EQ(taken.cause, "нет ключа «tiles»");
    EXPECT_EQ(text(), damaged);
}

TEST_F(KeptGamesFile, NeverWrittenThroughALinkAndAFolderOfTheNameIsRefused)
{
    const std::string target = folder + "/bashrc";
    std::ofstream(target) << "mine\n";
    ASSERT_EQ(::symlink(target.c_str(), path.c_str()), 0);
    keepUnfinished(path, numbered("1 2 3/4 5 6/7 0 8", {}));
    EXPECT_EQ(contents(target), "mine\n") << "the file the link led to is untouched";
    struct stat status {};
    // lstat looks at the name itself. stat would follow a link and report the regular file behind
    // it, so the check would pass even with the link still there.
    ASSERT_EQ(::lstat(path.c_str(), &status), 0);
    EXPECT_TRUE(S_ISREG(status.st_mode)) << "the link's name now holds the game";

    std::filesystem::remove(path);
    std::filesystem::create_directory(path);
    EXPECT_THROW(keepUnfinished(path, numbered("1 2 3/4 5 6/7 0 8", {})), FileRefused);
}

TEST(UnfinishedParts, EachGameBeginsAtItsVersionLineAndTheOldestGoFirstPastTheBound)
{
    const std::string one = unfinishedText(numbered("1 2 3/4 5 6/7 0 8", {}));
    const std::string two = unfinishedText(numbered("1 2 3/4 0 6/7 5 8", {Slide::Down}));
    // The blank line between two games belongs to the part before it. The expected pieces are
    // views of temporary strings, which live until the comparison in this same expression is done.
    EXPECT_EQ(unfinishedParts(one + "\n" + two), (std::vector<std::string_view>{one + "\n", two}));
    // Text ahead of the first version line becomes a part of its own, so it can't spoil the game
    // that follows.
    EXPECT_EQ(unfinishedParts("junk\n" + one), (std::vector<std::string_view>{"junk\n", one}));
    EXPECT_TRUE(unfinishedParts("\n\n").empty());

    std::string full;
    // Fills up until one more copy would not fit. The second game's text is a letter longer than
    // the first's, for its one move, so adding it is sure to pass the bound and force older games
    // out.
    while (full.size() + one.size() <= MaxUnfinishedBytes)
        full += one;
    const std::string kept = withUnfinished(full, two);
    EXPECT_LE(kept.size(), MaxUnfinishedBytes);
    EXPECT_TRUE(kept.ends_with(two)) << "the newest game is always kept";
}

TEST(UnfinishedFile, TheLongestTimeAGameCanHaveIsKeptAndReadBack)
{
    UnfinishedGame game = numbered("1 2 3/4 5 6/7 0 8", {});
    game.time = MaxGameTime;
    const UnfinishedRead back = parseUnfinished(unfinishedText(game));
    ASSERT_TRUE(back.game) << back.cause;
    EXPECT_EQ(back.game->time, MaxGameTime);
    // Restored on a clock far into its run, the session's arithmetic stays in range.
    GameSession session;
    // The clock reads a hundred years of 365 days, about 3.15 * 10^12 ms. Asked for the time at
    // the very moment of the restore, the session must give back the restored time exactly.
    session.restore(game.start, game.tiles, game.solution, game.time, game.ranking,
                    std::chrono::milliseconds(std::chrono::hours(24 * 365 * 100)));
    EXPECT_EQ(session.elapsed(std::chrono::milliseconds(std::chrono::hours(24 * 365 * 100))), MaxGameTime);
}

TEST(UnfinishedFile, APicturesPathReadsBackExactlyWhateverItHolds)
{
    // Tabs and line breaks would break the file's own layout if written raw. The last path holds a
    // backslash followed by the letter n, which must not come back as a line break, so backslashes
    // need escaping as well.
    for (const std::string& path : {std::string("/tmp/a\tb.bmp"), std::string("/tmp/line\nbreak.bmp"),
                                   std::string("/tmp/cr\r.bmp"), std::string("C:\\pictures\\x.bmp"),
                                   std::string("/tmp/\xff\xfe not utf-8.bmp"), std::string("/tmp/\\n.bmp")}) {
        UnfinishedGame game = numbered("1 2 3/4 5 6/7 0 8", {});
        game.tiles = Tiles::Picture;
        game.picture = path;
        const std::string text = unfinishedText(game);
        // The eight are version, board, tiles, picture, time_ms, ranked, start and solution; a raw
        // line break in the path would make nine.
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 8) << "one line a key";
        const UnfinishedRead back = parseUnfinished(text);
        ASSERT_TRUE(back.game) << back.cause;
        EXPECT_EQ(back.game->picture, path);
    }
}

// A seal whose checksum is the text's length under a key, or none without one.
class FakeSeal final : public UnfinishedSeal {
public:
    explicit FakeSeal(std::optional<std::string> key) : key_(std::move(key)) {}
    std::optional<std::string> checksum(std::string_view text) const override
    {
        // Having no key is told apart from having a wrong one: no checksum can be made at all, and
        // the reader then lowers the ranking instead of refusing the game.
        if (!key_)
            return std::nullopt;
        // The hash makes edits that keep the length show up too. std::hash needs to agree with
        // itself only within one run of the program, which is enough as text is sealed and checked
        // in the same run.
        return *key_ + std::to_string(text.size()) + std::to_string(std::hash<std::string_view>{}(text));
    }

private:
    std::optional<std::string> key_;
};

TEST(UnfinishedSealTest, AChangedGameIsRefusedAndOneNothingVouchesForComesBackUnranked)
{
    const FakeSeal sealed(std::string("k"));
    const FakeSeal keyless(std::nullopt);
    const FakeSeal otherKey(std::string("other"));
    UnfinishedGame ranked = numbered("1 2 3/4 5 6/7 0 8", {});
    const std::string text = sealedText(ranked, &sealed);
    // Without this the "as kept" and "checksum removed" cases would hold the same text and yet
    // expect different rankings.
    ASSERT_NE(text, unfinishedText(ranked)) << "the checksum follows the game";
    const auto edited = [&](const std::string& from, const std::string& to) {
        std::string changed = text;
        changed.replace(changed.find(from), from.size(), to);
        return changed;
    };
    struct Case {
        const char* name;
        std::string text;
        const UnfinishedSeal* seal;
        std::optional<Ranking> ranking; // none: refused as changed
    };
    // A checksum that is there and doesn't match means refusal, whether the text or the key
    // differs. A checksum that is absent or can't be computed lets the game through as Given,
    // though its own line claims a ranked game.
    const Case cases[] = {
        {"as kept", text, &sealed, Ranking::Ranked},
        {"time edited", edited("time_ms\t777", "time_ms\t0"), &sealed, std::nullopt},
        {"a given game made ranked", [&] {
             UnfinishedGame given = ranked;
             given.ranking = Ranking::Given;
             std::string changed = sealedText(given, &sealed);
             // 12 is the length of "ranked", the tab and "given". The seal was made over the given
             // game, so raising its ranking afterwards no longer matches.
             changed.replace(changed.find("ranked\tgiven"), 12, "ranked\tyes");
             return changed;
         }(), &sealed, std::nullopt},
        {"another key", text, &otherKey, std::nullopt},
        {"no key to check with", text, &keyless, Ranking::Given},
        {"checksum removed", unfinishedText(ranked), &sealed, Ranking::Given},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const UnfinishedRead read = parseSealed(c.text, c.seal);
        if (!c.ranking) {
            EXPECT_FALSE(read.game);
            EXPECT_EQ(read.cause, "она изменена вне игры");
        } else {
            ASSERT_TRUE(read.game) << read.cause;
            EXPECT_EQ(read.game->ranking, *c.ranking);
        }
    }
}

TEST_F(KeptGamesFile, AFileWithASecondNameIsNeverWrittenOrTaken)
{
    keepUnfinished(path, numbered("1 2 3/4 5 6/7 0 8", {}));
    const std::string other = folder + "/bashrc";
    // A hard link makes both names lead to the same data, so writing in place through one would
    // change the other. Unlike with a symbolic link, lstat on the path shows a regular file here.
    ASSERT_EQ(::link(path.c_str(), other.c_str()), 0);
    const std::string before = contents(other);
    EXPECT_THROW(keepUnfinished(path, numbered("1 2 3/4 0 6/7 5 8", {Slide::Down})), FileRefused);
    EXPECT_THROW(takeUnfinished(path), FileRefused);
    EXPECT_EQ(contents(other), before);
}

} // namespace
} // namespace zertanki
