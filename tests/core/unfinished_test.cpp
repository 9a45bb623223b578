// The paused clock of a session, and the unfinished game's file written and read back.
#include "core/notation.h"
#include "core/unfinished.h"

#include <gtest/gtest.h>

namespace zertanki {
namespace {

using namespace std::chrono_literals;

TEST(GameSessionPause, PausedTimeNeverCounts)
{
    GameSession session;
    session.begin(*parsePosition("1 2 3/4 5 6/0 7 8"), Tiles::Numbers, 1'000ms);
    session.record(Slide::Left, 3'000ms);
    session.pause(4'000ms);
    EXPECT_TRUE(session.paused());
    EXPECT_EQ(session.elapsed(60'000ms), 3'000ms) << "the clock stands still while paused";
    session.pause(70'000ms);
    session.resume(100'000ms);
    EXPECT_FALSE(session.paused());
    EXPECT_EQ(session.elapsed(101'000ms), 4'000ms);
    session.record(Slide::Left, 102'000ms);
    EXPECT_EQ(session.moves().back().at, 5'000ms);
    session.pause(103'000ms);
    EXPECT_EQ(session.finish(200'000ms).time, 6'000ms) << "a finish while paused ends the pause first";
}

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
    EXPECT_EQ(unfinishedText(game), "version\t1\nboard\t4x4\ntiles\tpicture\npicture\t/home/аня/картинка.bmp\n"
                                    "time_ms\t1234\nranked\thint\nstart\t1 2 3 4/5 6 7 8/9 10 0 11/13 14 15 12\n"
                                    "solution\tLR\n");
    const UnfinishedRead back = parseUnfinished(unfinishedText(game));
    ASSERT_TRUE(back.game) << back.cause;
    EXPECT_EQ(*back.game, game);

    // Restored, the session goes on with the same start, moves, time and ranking.
    GameSession restored;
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
    const auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = good;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    struct Case {
        std::string text;
        const char* cause;
    };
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
         }) {
        const UnfinishedRead read = parseUnfinished(c.text);
        EXPECT_FALSE(read.game) << c.text;
        EXPECT_EQ(read.cause, c.cause) << c.text;
    }
}

} // namespace
} // namespace zertanki
