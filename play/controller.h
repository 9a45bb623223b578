// The one object that plays the game: its clock, its session, the hint's search, the history and the kept
// games; the windows call its commands and draw what its signals say.
#pragma once

#include "core/gameplay.h"
#include "core/history.h"
#include "core/notation.h"
#include "core/unfinished.h"
#include "hintsearch.h"
#include "seal.h"
#include "results/scoring.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace zertanki {

class GameHistory;

// Why a text too long to be a position is refused, before it is read.
inline constexpr const char* PasteTooLong = "текст в буфере обмена слишком длинный для позиции";

// What taking up the last kept game found: the game, or why it cannot be taken up (missing: there is no file).
struct KeptGameTaken {
    std::optional<UnfinishedGame> game;
    QString refusal;
    bool missing = false;
};

class GameController : public QObject, private GameView {
    Q_OBJECT
public:
    // The files the game keeps, in the working folder unless given otherwise.
    struct Files {
        std::string history = HistoryFileName;
        std::string unfinished = UnfinishedFileName;
        std::string sealKey = SealKeyFileName;
    };
    // Where a failure to keep the running game is said: failed() while the player is here, standard error on
    // the way out (a signal, the session's end), where no box may wait.
    enum class KeepFailure { Signal, ToStandardError };

    // With no search given, the hint searches with the shared solver on a thread of its own.
    explicit GameController(QObject* parent = nullptr, std::unique_ptr<PositionSearch> hintSearch = nullptr);
    GameController(Files files, QObject* parent = nullptr, std::unique_ptr<PositionSearch> hintSearch = nullptr);
    ~GameController() override;

    const GameSession& session() const { return game_.session(); }
    GamePlay& game() { return game_; }
    // The history, its writer started (and the games an earlier run deferred appended) the first time it is
    // needed, never before the first window is up.
    GameHistory& history();
    // The clock's timer: it runs while a game's time is shown going.
    QTimer* clockTimer() const { return timer_; }
    const TimeFormat& timeFormat() const { return game_.timeFormat(); }
    void setTimeFormat(const TimeFormat& format) { game_.setTimeFormat(format); }
    void setTiming(Timing timing) { game_.setTiming(timing); }
    // How often the clock ticks, asked each time it starts (the window draws it faster or slower); a running
    // clock's rate is the window's to change.
    void setClockPeriod(std::function<int()> period) { clockPeriod_ = std::move(period); }
    // Whether a ranked game that beats the player's best is told so (newRecord()).
    void setTellNewRecords(bool tell) { tellNewRecords_ = tell; }
    // Where new games' starts come from: the shuffle, or for tests a given position of the layout's shape.
    void setShuffle(std::function<Position()> shuffle) { shuffle_ = std::move(shuffle); }
    // The picture file the tiles show, kept with a kept game; empty for numbers.
    void setPicturePath(std::string path) { picturePath_ = std::move(path); }

    // A new shuffled game on the current layout.
    void newGame(Tiles tiles);
    // A game from a given start of the current layout's shape; it never ranks.
    void startGiven(const Position& start, Tiles tiles);
    // Abandons any game; the board stays as it was.
    void stopGame();
    // What a layout taken ends with: the board in solved order, and any game abandoned.
    void newLayout();
    // The player pressed on a cell: true when a tile moved; none moves while the game is paused.
    bool move(int cell);
    // The tile on the given side of the empty cell slides into it: true when there is one and it moved.
    bool slide(Slide direction);
    // The clock's tick: the time text.
    void tick() { game_.Tick(); }
    void pause();
    void resume();
    // The hint was shown: the running game no longer ranks.
    void markHinted() { game_.markHinted(); }

    // A pasted text as a position to play, or the cause in Russian why it is not one.
    PositionRead readPasted(const QString& text) const;
    // The start "Сыграть эту раскладку снова" plays: the running game's, or the last finished one's when none
    // runs; none before the first game.
    std::optional<Position> playAgainStart() const;

    // Whether there is a kept game to take up.
    bool hasKeptGame() const;
    // Keeps the running game beside the other kept games; nothing when no game runs. False when it could not
    // be kept, said as `failure` says.
    bool keep(KeepFailure failure = KeepFailure::Signal);
    // Keeps a running game with a move made before a command replaces it; false when it could not be.
    bool keepBeforeReplacing();
    // Takes the last kept game out of the kept games; the game on the board, when worth keeping, takes its place
    // in the same step.
    KeptGameTaken takeKeptGame();
    // Plays a taken game on from where it was left. Precondition: the layout has its start's shape.
    void resumeKeptGame(const UnfinishedGame& game, Tiles tiles);

    // The hint's search: asks about the position on the board; its answers come in hintAnswered().
    void askHint(const Position& position);
    void cancelHint();
    std::optional<int> hintBuildPercent() const;

    // The ranking's result of a finished game: its tiles, moves and time text.
    GameResult resultOf(const FinishedGame& finished) const;
    // The new record the last finished game set, as the end says it; empty for none.
    const QString& newRecord() const { return newRecord_; }

signals:
    // A game started from `start`: the board is drawn from it.
    void started(const zertanki::Position& start);
    // The whole board changed (a start, a stop).
    void boardChanged();
    // A tile moved between two cells.
    void moved(int from, int to);
    void timeTextChanged(const QString& text);
    void moveTextChanged(const QString& text);
    // The clock started or stopped.
    void clockRunning(bool running);
    // The game reached the solved board; it is in the history by now.
    void finished(const zertanki::FinishedGame& game);
    // A failure the player is told of in a box.
    void failed(const QString& message);
    // Whether kept games are there to take up changed.
    void keptGamesChanged(bool any);
    // An answer for the position on the board; a position may be answered again, better. An answer for a
    // position the game has left is never passed on.
    void hintAnswered(const zertanki::Position& position, const zertanki::Answer& answer);
    // The history could not keep a game.
    void historyFailed(const QString& message);
    // A line of the history is written or has failed: a reader may read it again.
    void historySettled();

private:
    // GameView
    void redrawBoard() override;
    void redrawCells(std::int16_t a, std::int16_t b) override;
    void showTimeText(const std::string& text) override;
    void showMoveText(const std::string& text) override;
    void setClockInterval(int milliseconds) override;
    void finishGame() override;

    void useHintSearch(std::unique_ptr<PositionSearch> search);
    UnfinishedGame runningGame() const;
    bool worthKeeping() const;
    QString newRecordOf(const FinishedGame& finished) const;

    Files files_;
    SteadyClock clock_;
    GamePlay game_;
    QTimer* timer_;
    std::function<int()> clockPeriod_;
    std::shared_ptr<Solver> solver_;
    GameHistory* history_ = nullptr;
    std::unique_ptr<PositionSearch> hintSearch_;
    unsigned hintQuestion_ = 0;
    std::function<Position()> shuffle_;
    std::string picturePath_;
    bool tellNewRecords_ = false;
    QString newRecord_;
};

} // namespace zertanki
