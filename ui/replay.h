// The replay of a finished game on a board of its own: step by step or at a steady pace, never touching the
// game on the main board.
#pragma once

#include "core/position.h"
#include "render/painting.h"
#include "widgets.h"

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QTimer>

#include <vector>

namespace zertanki {

// Moves a second the replay can play at.
inline constexpr int ReplaySpeeds[] = {2, 5, 10, 25};

class ReplayWindow : public QDialog {
    Q_OBJECT
public:
    // A game from its start and its moves in the players' notation. Throws HistoryError when they do not make a
    // game of the board: a start that is no position, a move with no tile to make it.
    ReplayWindow(const std::string& start, const std::string& solution, QWidget* parent = nullptr);

    TPaintBox* board;
    QLabel* stepLabel;
    QComboBox* speedChoice;
    QTimer* player;

    // The move shown: 0 is the start, moveCount() the end.
    int step() const { return step_; }
    int moveCount() const { return static_cast<int>(moves_.size()); }
    const Position& shown() const { return shown_; }
    bool playing() const { return player->isActive(); }

    void goTo(int step);
    void stepForward();
    void stepBack();
    // Space: plays from here, or pauses.
    void togglePlaying();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void draw();
    void updateStep();

    Position start_;
    std::vector<Slide> moves_;
    Position shown_;
    int step_ = 0;
    BoardGeometry geometry_;
    BoardPainter painter_;
};

} // namespace zertanki
