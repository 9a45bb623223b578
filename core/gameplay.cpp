// Game play: the sequences that start, stop and advance a game.
#include "gameplay.h"

#include "board.h"
#include "notation.h"
#include "shuffle.h"

namespace zertanki {

// Drives a game through three parties kept in step: the global board, the session that records it
// and the view that shows it. Starting or restoring sets the board first, then StartTime, the
// session and the view's tick. Ticks only redraw the time, worked out from StartTime, while moves
// change the board, the record and MoveCount together.
unsigned MoveCount = 0;
std::chrono::milliseconds StartTime{0};

std::chrono::milliseconds SteadyClock::now() const
{
    // The epoch is arbitrary, so only differences between two readings mean anything.
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
}

void GamePlay::NewGame()
{
    ResetBoard();
    Shuffle();
    view_.redrawBoard();
    StartTime = clock_.now();
    // Taken after the shuffle, so the recorded start is the shuffled board.
    session_.begin(currentPosition(), tiles_, StartTime);
    if (timing_ == Timing::FromFirstMove)
        session_.timeFromFirstMove();
    view_.setClockInterval(ClockPeriodMs);
    MoveCount = 0;
    showMoves();
}

void GamePlay::startFrom(const Position& start, Ranking ranking)
{
    setCurrentPosition(start);
    view_.redrawBoard();
    StartTime = clock_.now();
    session_.begin(start, tiles_, StartTime, ranking);
    if (timing_ == Timing::FromFirstMove)
        session_.timeFromFirstMove();
    view_.setClockInterval(ClockPeriodMs);
    MoveCount = 0;
    showMoves();
}

void GamePlay::pause()
{
    if (!session_.running() || session_.paused())
        return;
    session_.pause(clock_.now());
    stopClock();
}

void GamePlay::resume()
{
    if (!session_.paused())
        return;
    const auto now = clock_.now();
    // Resumed at 9000 ms with 5000 ms played, StartTime becomes 4000.
    session_.resume(now);
    // The time text counts from StartTime: moved on by the pause, so the paused time never shows.
    StartTime = now - session_.elapsed(now);
    view_.setClockInterval(ClockPeriodMs);
    Tick();
}

void GamePlay::restore(const Position& start, Tiles tiles, const std::vector<Slide>& moves,
                       std::chrono::milliseconds played, Ranking ranking)
{
    // The parameter played hides the function of that name, hence the qualifier. The result is
    // dereferenced unchecked, relying on the moves replaying from start.
    setCurrentPosition(*zertanki::played(start, moves));
    view_.redrawBoard();
    const auto now = clock_.now();
    StartTime = now - played;
    session_.restore(start, tiles, moves, played, ranking, now);
    view_.setClockInterval(ClockPeriodMs);
    MoveCount = static_cast<unsigned>(moves.size());
    showMoves();
    Tick();
}

void GamePlay::StopGame()
{
    session_.stop();
    stopClock();
    view_.showTimeText(TimeLabel);
    MoveCount = 0;
    view_.showMoveText(MovesLabel);
}

void GamePlay::Tick()
{
    view_.showTimeText(TimeLabel + clockText());
}

std::string GamePlay::clockText() const
{
    return session_.inspecting() ? InspectionLabel + elapsedText() : elapsedText();
}

void GamePlay::TryMove(std::int16_t pos)
{
    // Presses after the winning move stop here, so finishGame() is not called again for them.
    if (IsSolved())
        return;
    std::int16_t empty = -1;
    if (!FindEmptyNeighbour(pos, empty))
        return;
    const Slide direction = slideOf(Cols, pos, empty);
    SwapCells(pos, empty);
    // One reading serves the start, the record and the finish: timesWritten() in the history
    // rejects times whose last differs from the game's own.
    const auto now = clock_.now();
    // The first move of a game timed from it starts the clock: the time text counts from here.
    if (session_.inspecting())
        StartTime = now;
    session_.record(direction, now);
    view_.redrawCells(pos, empty);
    ++MoveCount;
    showMoves();
    if (IsSolved()) {
        session_.finish(now);
        view_.finishGame();
    }
}

void GamePlay::stopClock()
{
    view_.setClockInterval(0);
}

std::string GamePlay::elapsedText() const
{
    return format_.format(elapsed());
}

std::chrono::milliseconds GamePlay::elapsed() const
{
    // StartTime stays put during a pause, so subtracting it would count the paused time; the
    // session answers instead.
    return session_.paused() ? session_.elapsed(clock_.now()) : clock_.now() - StartTime;
}

void GamePlay::showMoves()
{
    view_.showMoveText(MovesLabel + std::to_string(MoveCount));
}

} // namespace zertanki
