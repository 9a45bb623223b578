// The game's flows: start, move, finish, pause, keep, resume, paste and the hint.
#include "controller.h"

#include "history.h"
#include "records.h"

#include "core/board.h"
#include "core/errors.h"

#include <cstdio>

namespace zertanki {

GameController::GameController(QObject* parent, std::unique_ptr<PositionSearch> hintSearch)
    : GameController(Files{}, parent, std::move(hintSearch))
{
}

GameController::GameController(Files files, QObject* parent, std::unique_ptr<PositionSearch> hintSearch)
    : QObject(parent), files_(std::move(files)), game_(*this, clock_), timer_(new QTimer(this))
{
    timer_->setObjectName(QStringLiteral("Timer1"));
    // One solver for the hint and the history's fewest moves: a board's tables are built once, not once each.
    solver_ = std::make_shared<Solver>(solverCacheFolder());
    if (hintSearch)
        useHintSearch(std::move(hintSearch));
}

GameHistory& GameController::history()
{
    if (!history_) {
        history_ = new GameHistory(files_.history, solver_, this);
        connect(history_, &GameHistory::failed, this, &GameController::historyFailed);
        connect(history_, &GameHistory::settled, this, &GameController::historySettled);
    }
    return *history_;
}

void GameController::useHintSearch(std::unique_ptr<PositionSearch> search)
{
    hintSearch_ = std::move(search);
    connect(hintSearch_.get(), &PositionSearch::answered, this,
            [this](unsigned question, const Position& position, const Answer& answer) {
                // Asked before the last move, answered after it: the answer is for a position the board has left.
                if (question != hintQuestion_ || !session().running() || session().current() != position)
                    return;
                emit hintAnswered(position, answer);
            });
}

GameController::~GameController()
{
    // The search goes before the solver it shares with the history.
    hintSearch_.reset();
}

void GameController::newGame(Tiles tiles)
{
    game_.setTiles(tiles);
    if (shuffle_)
        game_.startFrom(shuffle_(), Ranking::Ranked);
    else
        game_.NewGame();
    history().gameStarted(*session().start());
    emit started(*session().start());
}

void GameController::startGiven(const Position& start, Tiles tiles)
{
    game_.setTiles(tiles);
    game_.startFrom(start, Ranking::Given);
    history().gameStarted(start);
    emit started(start);
}

void GameController::stopGame()
{
    game_.StopGame();
}

void GameController::newLayout()
{
    ResetBoard();
    game_.StopGame();
}

bool GameController::move(int cell)
{
    // The hidden board of a paused game takes no move: its clock stands.
    if (session().paused())
        return false;
    const unsigned before = MoveCount;
    game_.TryMove(static_cast<std::int16_t>(cell));
    return MoveCount != before;
}

bool GameController::slide(Slide direction)
{
    const int tile = tileToSlide(currentPosition(), direction);
    return tile >= 0 && move(tile);
}

void GameController::pause()
{
    game_.pause();
}

void GameController::resume()
{
    game_.resume();
}

PositionRead GameController::readPasted(const QString& text) const
{
    // A position is a few hundred characters; a clipboard of megabytes is not one, and is not read through.
    constexpr int MaxPositionText = 64 * 1024;
    PositionRead read;
    // The length is looked at first: a text of megabytes is not copied again to be trimmed.
    if (text.size() > MaxPositionText) {
        read.cause = PasteTooLong;
    } else if (text.trimmed().isEmpty()) {
        read.cause = "в буфере обмена нет текста";
    } else {
        read = readPosition(text.toStdString());
        // A game from the solved board could never end: no move leaves it and back.
        if (read.position && isSolved(*read.position)) {
            read.position.reset();
            read.cause = "она уже собрана";
        }
    }
    return read;
}

std::optional<Position> GameController::playAgainStart() const
{
    if (!session().running() && session().finished())
        return session().finished()->start;
    return session().start();
}

bool GameController::hasKeptGame() const
{
    return hasUnfinished(files_.unfinished);
}

UnfinishedGame GameController::runningGame() const
{
    return unfinishedGame(session(), picturePath_, clock_.now());
}

bool GameController::worthKeeping() const
{
    return session().running() && !session().moves().empty();
}

bool GameController::keep(KeepFailure failure)
{
    if (!session().running())
        return true;
    try {
        const KeySeal seal(files_.sealKey, true);
        keepUnfinished(files_.unfinished, runningGame(), &seal);
    } catch (const PlatformError& error) {
        const QString message = QStringLiteral("Прерванная игра не сохранена (%1): %2")
                                    .arg(QString::fromStdString(files_.unfinished), QString::fromStdString(error.what()));
        // On the way out no box is waited on: the process ends all the same, and standard error says why.
        if (failure == KeepFailure::ToStandardError)
            std::fprintf(stderr, "zertanki: %s\n", message.toLocal8Bit().constData());
        else
            emit failed(message);
        return false;
    }
    emit keptGamesChanged(true);
    return true;
}

bool GameController::keepBeforeReplacing()
{
    return !worthKeeping() || keep(KeepFailure::Signal);
}

KeptGameTaken GameController::takeKeptGame()
{
    // The game on the board takes the resumed one's place in the same step: F3 twice swaps two games.
    std::optional<UnfinishedGame> replaced;
    if (worthKeeping())
        replaced = runningGame();
    UnfinishedTaken taken;
    KeptGameTaken result;
    try {
        const KeySeal seal(files_.sealKey, replaced.has_value());
        taken = takeUnfinished(files_.unfinished, replaced ? &*replaced : nullptr, &seal);
    } catch (const FileRefused& error) {
        result.refusal = QString::fromStdString(error.what());
        return result;
    } catch (const InOutError& error) {
        result.refusal = QStringLiteral("игру на поле сохранить нельзя (%1)").arg(QString::fromStdString(error.what()));
        return result;
    }
    if (taken.missing) {
        result.missing = true;
        result.refusal = QStringLiteral("файла %1 больше нет").arg(QString::fromStdString(files_.unfinished));
        emit keptGamesChanged(false);
        return result;
    }
    if (!taken.game)
        result.refusal = QString::fromStdString(taken.cause);
    result.game = std::move(taken.game);
    return result;
}

void GameController::resumeKeptGame(const UnfinishedGame& game, Tiles tiles)
{
    game_.setTiles(tiles);
    game_.restore(game.start, tiles, game.solution, game.time, game.ranking);
    history().gameStarted(game.start);
    emit started(game.start);
    emit keptGamesChanged(hasKeptGame());
}

void GameController::askHint(const Position& position)
{
    // The search's thread starts with the first question, not with the window.
    if (!hintSearch_)
        useHintSearch(std::make_unique<HintSearch>(solver_));
    hintQuestion_ = hintSearch_->ask(position);
}

void GameController::cancelHint()
{
    if (hintSearch_)
        hintSearch_->cancel();
    ++hintQuestion_;
}

std::optional<int> GameController::hintBuildPercent() const
{
    return hintSearch_ ? hintSearch_->buildPercent() : std::nullopt;
}

GameResult GameController::resultOf(const FinishedGame& finished) const
{
    return GameResult{finished.cols * finished.rows - 1, finished.moves,
                      QString::fromStdString(game_.timeFormat().format(finished.time))};
}

QString GameController::newRecordOf(const FinishedGame& finished) const
{
    if (!tellNewRecords_ || !finished.ranked())
        return {};
    try {
        // Read before the game's own line is appended: its best is the best before it.
        const HistoryRead read = readHistory(files_.history, HistoryTimes::Skip);
        return newRecordNote(read.games, historyEntry(finished, {}, std::nullopt));
    } catch (const PlatformError&) {
        // A history that cannot be read has no best to beat; the history's own writer says what is wrong.
        return {};
    }
}

void GameController::redrawBoard()
{
    emit boardChanged();
}

void GameController::redrawCells(std::int16_t a, std::int16_t b)
{
    emit moved(a, b);
}

void GameController::showTimeText(const std::string& text)
{
    emit timeTextChanged(QString::fromStdString(text));
}

void GameController::showMoveText(const std::string& text)
{
    emit moveTextChanged(QString::fromStdString(text));
}

void GameController::setClockInterval(int milliseconds)
{
    const int period = clockPeriod_ ? clockPeriod_() : milliseconds;
    if (milliseconds == 0)
        timer_->stop();
    else if (!timer_->isActive() || timer_->interval() != period)
        timer_->start(period);
    emit clockRunning(milliseconds != 0);
}

void GameController::finishGame()
{
    game_.stopClock();
    // The game as it finished: nothing run while the window's boxes are up can change whether it ranks.
    const FinishedGame finished = *session().finished();
    newRecord_ = newRecordOf(finished);
    history().gameFinished(finished);
    emit this->finished(finished);
}

} // namespace zertanki
