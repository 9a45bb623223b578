// The game's flows through the controller alone, without a window: each game ends as a value whose solution
// replays from its start to the solved board.
#include "core/board.h"
#include "core/history.h"
#include "core/notation.h"
#include "play/controller.h"
#include "play/hintsearch.h"
#include "play/history.h"
#include "support/core/board_fixture.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <QDir>
#include <QTemporaryDir>

#include <ostream>
#include <string>
#include <vector>

namespace zertanki {

// Positions in failure messages as the players write them.
void PrintTo(const Position& position, std::ostream* out)
{
    *out << positionText(position);
}

namespace {

// A search answered by the test, when and as often as it likes.
class ScriptedSearch final : public PositionSearch {
public:
    // The number returned is also left in `question`, so a test can read it after the controller
    // has asked and address an answer to that question. Nothing is answered until the test calls
    // answer().
    unsigned ask(const Position& position) override
    {
        asked.push_back(position);
        return ++question;
    }
    // Moves the number on, so that an answer sent under the earlier number belongs to a question
    // no longer open.
    void cancel() override { ++question; }
    std::optional<int> buildPercent() const override { return std::nullopt; }

    // Passes on any number and position unchecked, so a test can send late or cancelled answers
    // and see whether the controller drops them.
    void answer(unsigned number, const Position& position, const Answer& given)
    {
        emit answered(number, position, given);
    }

    std::vector<Position> asked;
    unsigned question = 0;
};

// "1 2 3/4 5 6/7 0 8": the last tile one move from home.
Position oneMoveFromTheEnd()
{
    // Cells count from 0 along the rows, so cell 7 holds tile 8. It slides into the empty cell 8,
    // and move(8) brings it home again.
    return slid(solvedPosition(3, 3), 7);
}

// "1 2 3/4 0 6/7 5 8": two moves from the end, the first of them cell 7's tile.
Position twoMovesFromTheEnd()
{
    // Cell 4 holds tile 5, which slides down into the empty cell 7. The way back is therefore
    // move(7), then move(8).
    return slid(oneMoveFromTheEnd(), 4);
}

// Runs a real controller on a 3x3 board, with its files in a temporary folder and a scripted hint
// search. What the controller signals is collected in the vectors, which the tests read straight
// after each call.
class ControllerTest : public ::testing::Test {
protected:
    ControllerTest()
    {
        // The layout is set before the controller exists, as the positions dealt by these tests
        // are all 3x3.
        setBoardLayout(3, 3);
        auto search = std::make_unique<ScriptedSearch>();
        // The controller takes ownership two lines below, so the plain pointer has to be saved
        // first. It is valid only as long as the controller lives.
        hintSearch = search.get();
        controller = std::make_unique<GameController>(files(), nullptr, std::move(search));
        QObject::connect(controller.get(), &GameController::finished,
                         [this](const FinishedGame& game) { finished.push_back(game); });
        QObject::connect(controller.get(), &GameController::failed,
                         [this](const QString& message) { failures.push_back(message); });
        QObject::connect(controller.get(), &GameController::hintAnswered,
                         [this](const Position&, const Answer& answer) { hints.push_back(answer); });
    }
    ~ControllerTest() override
    {
        // Destroyed by hand while the vectors its signals fill still exist: they are declared
        // after it, so member destruction would remove them first. The temporary folder is still
        // there at this point too.
        controller.reset();
        // The count is global and would otherwise carry over into the next test.
        MoveCount = 0;
    }

    GameController::Files files() const
    {
        // Builds the paths afresh on every call, so files() can be used both to set up the
        // controller and later to find what it wrote.
        const auto path = [this](const char* name) { return QDir(dir.path()).filePath(QLatin1String(name)).toStdString(); };
        return {path("games.tsv"), path("unfinished.tsv"), path("unfinished.key")};
    }

    // A ranked game dealt at `start`, as "Новая" deals one.
    void newGameFrom(const Position& start)
    {
        // Replaces the random deal with a fixed one, so newGame still takes its usual ranked path
        // but the start is known. The position is captured by value because the controller keeps
        // the function after this method returns.
        controller->setShuffle([start] { return start; });
        controller->newGame(Tiles::Numbers);
    }

    const GameSession& session() const { return controller->session(); }

    // The one game finished, checked to be a record of a game that really ended solved.
    const FinishedGame& theFinishedGame()
    {
        EXPECT_EQ(finished.size(), 1u);
        const FinishedGame& game = finished.back();
        EXPECT_EQ(played(game.start, game.solution), solvedPosition(game.cols, game.rows)) << "the solution replays";
        EXPECT_EQ(game.moves, static_cast<int>(game.solution.size()));
        EXPECT_EQ(currentPosition(), solvedPosition(game.cols, game.rows)) << "the board mirrors the session";
        return game;
    }

    std::vector<HistoryEntry> historyGames()
    {
        // Entries go through a writer, so it is flushed before the file is read; otherwise the
        // newest game might not be on disk yet.
        controller->history().writer().flush();
        return readHistory(files().history, HistoryTimes::Skip).games;
    }

    testing::BoardFixture board;
    QTemporaryDir dir;
    // Not owned: the controller holds the search.
    ScriptedSearch* hintSearch = nullptr;
    std::unique_ptr<GameController> controller;
    std::vector<FinishedGame> finished;
    std::vector<QString> failures;
    std::vector<Answer> hints;
};

TEST_F(ControllerTest, ARankedGameFinishesRankedWithOneTimeForTheResultAndTheHistory)
{
    newGameFrom(oneMoveFromTheEnd());
    ASSERT_TRUE(session().running());
    EXPECT_TRUE(session().mayRank());
    EXPECT_TRUE(controller->clockTimer()->isActive());
    EXPECT_TRUE(controller->move(8));
    const FinishedGame& game = theFinishedGame();
    EXPECT_EQ(game.ranking, Ranking::Ranked);
    EXPECT_EQ(game.start, oneMoveFromTheEnd());
    EXPECT_FALSE(controller->clockTimer()->isActive());
    const GameResult result = controller->resultOf(game);
    // A 3x3 board has eight tiles, one less than its cells.
    EXPECT_EQ(result.tiles, 8);
    EXPECT_EQ(result.moves, 1);
    EXPECT_EQ(result.time, QString::fromStdString(controller->timeFormat().format(game.time)));
    const std::vector<HistoryEntry> history = historyGames();
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0].ranking, Ranking::Ranked);
    // The history keeps the very milliseconds of the finished game. Reading the clock a second
    // time for the entry could give a slightly different number from the one shown to the player.
    EXPECT_EQ(history[0].timeMs, game.time.count()) << "one reading of the clock for the game";
    EXPECT_EQ(history[0].start, positionText(game.start));
}

TEST_F(ControllerTest, AHintedGameFinishesUnranked)
{
    newGameFrom(twoMovesFromTheEnd());
    controller->askHint(currentPosition());
    // The ranking is lost at once, not at the finish: mayRank() is already false before the first
    // move.
    controller->markHinted();
    EXPECT_FALSE(session().mayRank());
    EXPECT_TRUE(controller->move(7));
    EXPECT_TRUE(controller->move(8));
    EXPECT_EQ(theFinishedGame().ranking, Ranking::Hint);
    ASSERT_EQ(historyGames().size(), 1u);
    EXPECT_EQ(historyGames()[0].ranking, Ranking::Hint);
}

TEST_F(ControllerTest, AGivenGameFromAPastedTextStartsThereAndNeverRanks)
{
    // Spaces in front and the line break at the end are accepted, as copied text often carries
    // them. Reading doesn't start anything; the game begins with startGiven.
    const PositionRead read = controller->readPasted(QStringLiteral("  1 2 3/4 5 6/7 0 8\n"));
    ASSERT_TRUE(read.position) << read.cause;
    controller->startGiven(*read.position, Tiles::Numbers);
    EXPECT_EQ(currentPosition(), oneMoveFromTheEnd());
    EXPECT_EQ(session().ranking(), Ranking::Given);
    EXPECT_TRUE(controller->move(8));
    const FinishedGame& game = theFinishedGame();
    EXPECT_EQ(game.ranking, Ranking::Given);
    EXPECT_EQ(game.start, oneMoveFromTheEnd());
}

TEST_F(ControllerTest, ARefusedPasteSaysWhyAndLeavesTheRunningGameToFinish)
{
    struct Case {
        QString text;
        const char* cause;
    };
    // Text of blanks alone counts as no text. A solved position is well formed but leaves nothing
    // to play. The last text has 65'537 characters and is turned away for its length, not for what
    // it says.
    const Case cases[] = {
        {QString(), "в буфере обмена нет текста"},
        {QStringLiteral(" \n\t"), "в буфере обмена нет текста"},
        {QStringLiteral("1 2 3/4 5 6/7 8 0"), "она уже собрана"},
        {QString(64 * 1024 + 1, u'1'), "текст в буфере обмена слишком длинный для позиции"},
    };
    newGameFrom(oneMoveFromTheEnd());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cause);
        const PositionRead read = controller->readPasted(c.text);
        EXPECT_FALSE(read.position);
        EXPECT_EQ(read.cause, c.cause);
    }
    const PositionRead garbled = controller->readPasted(QStringLiteral("1 2 3/4 5"));
    EXPECT_FALSE(garbled.position);
    EXPECT_FALSE(garbled.cause.empty());
    // A refusal must not touch the game in progress: it keeps its start and its right to rank, and
    // can still be finished.
    EXPECT_TRUE(session().running());
    EXPECT_EQ(session().start(), oneMoveFromTheEnd());
    EXPECT_TRUE(controller->move(8));
    EXPECT_EQ(theFinishedGame().ranking, Ranking::Ranked);
}

TEST_F(ControllerTest, APausedGameTakesNoMoveAndGoesOnWhenResumed)
{
    newGameFrom(oneMoveFromTheEnd());
    controller->pause();
    EXPECT_TRUE(session().paused());
    EXPECT_FALSE(controller->clockTimer()->isActive());
    // The refused move has to leave all three alone: the return value is false, the board stays,
    // and nothing is recorded that would later break the replay of the solution.
    EXPECT_FALSE(controller->move(8));
    EXPECT_EQ(currentPosition(), oneMoveFromTheEnd());
    EXPECT_TRUE(session().moves().empty());
    controller->resume();
    EXPECT_FALSE(session().paused());
    EXPECT_TRUE(controller->clockTimer()->isActive());
    EXPECT_TRUE(controller->move(8));
    EXPECT_EQ(theFinishedGame().ranking, Ranking::Ranked);
}

TEST_F(ControllerTest, AKeptGameIsTakenUpWhereItWasLeftAndFinishesAsOneGame)
{
    std::vector<bool> keptSaid;
    QObject::connect(controller.get(), &GameController::keptGamesChanged, [&](bool any) { keptSaid.push_back(any); });
    EXPECT_FALSE(controller->hasKeptGame());
    newGameFrom(twoMovesFromTheEnd());
    ASSERT_TRUE(controller->move(7));
    ASSERT_TRUE(controller->keep());
    EXPECT_TRUE(failures.empty());
    EXPECT_EQ(keptSaid, std::vector<bool>{true});
    EXPECT_TRUE(controller->hasKeptGame());

    // Drops the session, so what follows can come only from the file.
    controller->newLayout();
    EXPECT_FALSE(session().running());
    // Taking and resuming are separate steps: the first reads the game out or says why not, the
    // second puts it on the board.
    const KeptGameTaken taken = controller->takeKeptGame();
    ASSERT_TRUE(taken.game) << taken.refusal.toStdString();
    EXPECT_EQ(taken.game->start, twoMovesFromTheEnd());
    controller->resumeKeptGame(*taken.game, Tiles::Numbers);
    EXPECT_TRUE(session().running());
    EXPECT_TRUE(session().mayRank());
    // The board shows the position after the move made before keeping, while the game's start is
    // still the first deal.
    EXPECT_EQ(currentPosition(), oneMoveFromTheEnd());
    EXPECT_FALSE(controller->hasKeptGame());
    EXPECT_EQ(keptSaid.back(), false);

    EXPECT_TRUE(controller->move(8));
    const FinishedGame& game = theFinishedGame();
    EXPECT_EQ(game.start, twoMovesFromTheEnd());
    // One move before keeping and one after. Counting from the restored position would give 1, and
    // the solution would not replay from the recorded start.
    EXPECT_EQ(game.moves, 2);
    EXPECT_EQ(game.ranking, Ranking::Ranked);
}

TEST_F(ControllerTest, NoKeptGameIsRefusedWithItsCause)
{
    const KeptGameTaken taken = controller->takeKeptGame();
    EXPECT_FALSE(taken.game);
    EXPECT_TRUE(taken.missing);
    // The refusal names the file, and `missing` lets a caller tell an absent file from a damaged
    // one.
    EXPECT_EQ(taken.refusal, QStringLiteral("файла %1 больше нет").arg(QString::fromStdString(files().unfinished)));
}

TEST_F(ControllerTest, PlayingAgainAfterAFinishedGameWhileANewOneRunsPlaysTheRunningGamesStart)
{
    EXPECT_FALSE(controller->playAgainStart()) << "nothing before the first game";
    newGameFrom(oneMoveFromTheEnd());
    ASSERT_TRUE(controller->move(8));
    EXPECT_EQ(controller->playAgainStart(), oneMoveFromTheEnd()) << "the game just finished";

    newGameFrom(twoMovesFromTheEnd());
    // A finished game is remembered while the next one runs, so playAgainStart() has to look at
    // the running game first.
    ASSERT_TRUE(session().finished()) << "the last finished game is still known";
    EXPECT_EQ(controller->playAgainStart(), twoMovesFromTheEnd()) << "the running game, not the finished one";

    // A start chosen by the player counts as given, so the replay doesn't rank even though the
    // game it repeats was dealt.
    controller->startGiven(*controller->playAgainStart(), Tiles::Numbers);
    EXPECT_EQ(currentPosition(), twoMovesFromTheEnd());
    // Removes the first game's record, as theFinishedGame() expects exactly one.
    finished.clear();
    EXPECT_TRUE(controller->move(7));
    EXPECT_TRUE(controller->move(8));
    const FinishedGame& game = theFinishedGame();
    EXPECT_EQ(game.start, twoMovesFromTheEnd());
    EXPECT_EQ(game.ranking, Ranking::Given);
}

TEST_F(ControllerTest, AHintAnswerForAPositionLeftIsDroppedAndALaterBetterOneIsPassedOn)
{
    newGameFrom(twoMovesFromTheEnd());
    controller->markHinted();
    controller->askHint(currentPosition());
    ASSERT_EQ(hintSearch->asked.size(), 1u);
    const unsigned first = hintSearch->question;
    // The board is now one move from the end, so the question about the earlier position has lost
    // its use.
    ASSERT_TRUE(controller->move(7));
    // The search answers the question asked before the move, after it.
    hintSearch->answer(first, twoMovesFromTheEnd(), Answer{{7, 8}, true});
    EXPECT_TRUE(hints.empty()) << "an answer for a position the board has left";

    controller->askHint(currentPosition());
    const unsigned second = hintSearch->question;
    // The old number is tried again with a new question open: having some question open must not
    // let in an answer to another.
    hintSearch->answer(first, twoMovesFromTheEnd(), Answer{{7, 8}, true});
    EXPECT_TRUE(hints.empty()) << "an answer to a question replaced";
    // A first bound, then a better one, for the position on the board.
    hintSearch->answer(second, oneMoveFromTheEnd(), Answer{{8, 5, 4, 7, 8}, false});
    // The same number answers twice. A first answer marked as not exact leaves the question open,
    // so the one-move answer can still replace the five-move one.
    hintSearch->answer(second, oneMoveFromTheEnd(), Answer{{8}, true});
    ASSERT_EQ(hints.size(), 2u);
    EXPECT_EQ(hints.back().length(), 1);
    EXPECT_TRUE(hints.back().exact);

    controller->cancelHint();
    // Number and position both fit the board here; only the cancelling makes this answer unwanted.
    hintSearch->answer(second, oneMoveFromTheEnd(), Answer{{8}, true});
    EXPECT_EQ(hints.size(), 2u) << "nothing after the hint is closed";

    EXPECT_TRUE(controller->move(8));
    EXPECT_EQ(theFinishedGame().ranking, Ranking::Hint);
}

// The real search on a board past the exact solver's: a first answer, then only shorter ones, each of them a way
// from the position asked about to the solved board.
TEST(HintSearchTest, ABigBoardsAnswersComeFirstQuicklyThenOnlyShorterOnesEachSolvingIt)
{
    // 400 random steps of the empty cell from the solved board.
    const Position asked = *parsePosition("1 8 7 18 6 12/26 2 15 4 29 11/31 5 9 3 33 17/20 0 16 22 19 14/"
                                          "21 32 10 30 23 27/13 25 28 34 35 24");
    // An unsolvable position could never be answered, and the test would only fail after the full
    // wait.
    ASSERT_TRUE(isSolvable(asked));
    auto solver = std::make_shared<Solver>(std::string());
    // Declared outside the inner block so that it outlives the search, whose handler writes to it.
    std::vector<Answer> answers;
    {
        HintSearch search(solver);
        QObject::connect(&search, &PositionSearch::answered,
                         [&](unsigned, const Position& position, const Answer& answer) {
                             EXPECT_EQ(position, asked);
                             answers.push_back(answer);
                         });
        search.ask(asked);
        // qWaitFor keeps processing events and returns as soon as the first answer is in; 20
        // seconds is the limit, not the usual wait.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !answers.empty(); }, 20000));
        // The search goes on after its first answer; whatever it finds in a while more is checked too.
        QTest::qWait(3000);
    }
    for (std::size_t i = 0; i < answers.size(); ++i) {
        SCOPED_TRACE(i);
        Position board = asked;
        for (const int cell : answers[i].moves) {
            // Each step is checked before it is made, so an answer with an impossible move fails
            // at that move and not merely by a wrong final board.
            ASSERT_TRUE(canSlide(board, cell));
            board = slid(board, cell);
        }
        EXPECT_EQ(board, solvedPosition(6, 6));
        if (i > 0) {
            // Strictly shorter: an equal length would be no improvement. With a single answer
            // there is nothing to compare, and the test still passes.
            EXPECT_LT(answers[i].length(), answers[i - 1].length());
        }
    }
}

} // namespace
} // namespace zertanki
