// The running game: new game, stop, clock ticks and moves, talking to its window through GameView.
#pragma once

#include "session.h"
#include "timetext.h"

#include <chrono>
#include <cstdint>
#include <string>

namespace zertanki {

inline constexpr int ClockPeriodMs = 50;
inline constexpr const char* TimeLabel = "Время:";
inline constexpr const char* MovesLabel = "Количество ходов:";
// Before the time while a game timed from its first move waits for it: "Время:осмотр 0:00:05".
inline constexpr const char* InspectionLabel = "осмотр ";

// Moves made in the current game.
extern unsigned MoveCount;

// When the current game started, on the game's monotonic clock.
extern std::chrono::milliseconds StartTime;

// What the game asks of the window that shows it.
class GameView {
public:
    virtual ~GameView() = default;
    virtual void redrawBoard() = 0;
    virtual void redrawCells(std::int16_t a, std::int16_t b) = 0;
    virtual void showTimeText(const std::string& text) = 0;
    virtual void showMoveText(const std::string& text) = 0;
    // Runs the periodic tick with this period, or stops it for 0.
    virtual void setClockInterval(int milliseconds) = 0;
    // The move just made solved the board; the game's value is the session's finished().
    virtual void finishGame() = 0;
};

// Time that only moves forward: a change of the system clock or midnight never disturbs a game.
class MonotonicClock {
public:
    virtual ~MonotonicClock() = default;
    virtual std::chrono::milliseconds now() const = 0;
};

class SteadyClock final : public MonotonicClock {
public:
    std::chrono::milliseconds now() const override;
};

class GamePlay {
public:
    GamePlay(GameView& view, const MonotonicClock& clock) : view_(view), clock_(clock) {}

    void setTimeFormat(const TimeFormat& format) { format_ = format; }
    const TimeFormat& timeFormat() const { return format_; }
    // What the next game's tiles show; kept with the game for its history.
    void setTiles(Tiles tiles) { tiles_ = tiles; }
    // When the next game's clock starts: with the game, or with its first move.
    void setTiming(Timing timing) { timing_ = timing; }
    Timing timing() const { return timing_; }

    // The record of the game: the one answer to whether a game runs, whether it may rank and where it started.
    const GameSession& session() const { return session_; }
    // The hint was shown: the running game may no longer rank.
    void markHinted() { session_.markHinted(); }

    // Shuffles a fresh board and starts the count and the clock.
    void NewGame();
    // Starts a game from a given position of the current layout, as NewGame does from a shuffled one; a given
    // game never ranks, a start shuffled elsewhere may. Precondition: the position has the layout's shape.
    void startFrom(const Position& start, Ranking ranking = Ranking::Given);
    // Abandons any game: clock stopped, texts cleared. The caller resets the board.
    void StopGame();
    // Stops a running game's clock, the time text as it was, until resume(); the paused time never counts.
    void pause();
    void resume();
    // Brings back a game left running: its board, count and clock as they were, the clock going on from there.
    // Precondition: the layout has the start's shape, and the moves replay from the start.
    void restore(const Position& start, Tiles tiles, const std::vector<Slide>& moves, std::chrono::milliseconds played,
                 Ranking ranking);
    void Tick();
    // The player pressed on cell pos.
    void TryMove(std::int16_t pos);
    // Stops the clock alone, leaving texts, count and start time as they are.
    void stopClock();

    // The time text's value: the elapsed time as text, after InspectionLabel while the game inspects.
    std::string clockText() const;
    // Elapsed time of the current game as text.
    std::string elapsedText() const;
    // Elapsed time of the current game.
    std::chrono::milliseconds elapsed() const;

private:
    void showMoves();

    GameView& view_;
    const MonotonicClock& clock_;
    TimeFormat format_;
    Tiles tiles_ = Tiles::Numbers;
    Timing timing_ = Timing::FromStart;
    GameSession session_;
};

} // namespace zertanki
