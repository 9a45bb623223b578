// The replay of a finished game on a board of its own: step by step, at a steady pace or at the pace it was
// played, never touching the game on the main board, and every step told to a screen reader.
#pragma once

#include "core/history.h"
#include "core/position.h"
#include "render/painting.h"
#include "ui/kit/widgets.h"

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QTimer>

#include <cstdint>
#include <vector>

namespace zertanki {

// Moves a second the replay can play at.
inline constexpr int ReplaySpeeds[] = {2, 5, 10, 25};
// While it plays, the replay tells its step at most once in this many milliseconds of the replay's own time, and
// where it stops: step numbers told one by one at 25 a second would only cut each other off.
inline constexpr int ReplayTellEvery = 1000;

class ReplayWindow : public QDialog {
    Q_OBJECT
public:
    // A game of the history: its date, board and time name it, its start and moves make the replay, and the
    // moves' times, when known, let it play at the game's own pace. Throws HistoryError when the moves do not make
    // a game of the board: a start that is no position, a move with no tile to make it.
    explicit ReplayWindow(const HistoryEntry& game, QWidget* parent = nullptr);

    TPaintBox* board;
    // Which game: its date, board, time and moves, as the title says too.
    QLabel* gameLabel;
    QLabel* stepLabel;
    // "Скорость:", the choice's label and its key (Alt+С).
    QLabel* speedLabel;
    // The moves a second, after the game's own pace ("как игралась") when its moves' times are known.
    QComboBox* speedChoice;
    QTimer* player;

    // The move shown: 0 is the start, moveCount() the end.
    int step() const { return step_; }
    int moveCount() const { return static_cast<int>(moves_.size()); }
    const Position& shown() const { return shown_; }
    bool playing() const { return playing_; }
    // Whether the game's own pace is chosen.
    bool ownPace() const;
    // How long the replay waits before the move after the one shown, in milliseconds.
    int nextDelay() const;

    // Shows the given move and tells it ("Ход N из M"); the two cells of a single move are told as a move.
    void goTo(int step);
    void stepForward();
    void stepBack();
    // Space: plays from here (from the start when at the end), or pauses.
    void togglePlaying();
    // One move of the playing replay, which the player's timer makes: the cells are not told, only the step now
    // and then and where it stops.
    void advance();
    // + and -: the next or the previous speed in the choice, told to a screen reader.
    void changeSpeed(int by);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void draw();
    // Shows the move; with told, a screen reader hears the cells that changed.
    void moveTo(int step, bool told);
    void pause();
    void tellStep();

    Position start_;
    std::vector<Slide> moves_;
    // Since the game's start, one a move; empty when not known.
    std::vector<std::int64_t> times_;
    Position shown_;
    int step_ = 0;
    bool playing_ = false;
    // The replay's own time while it plays, and when its step was last told.
    std::int64_t playedFor_ = 0;
    std::int64_t toldAt_ = 0;
    BoardGeometry geometry_;
    BoardPainter painter_;
};

} // namespace zertanki
