// The hint window: how many moves are left from the board's position and which tile starts that way, found on
// a worker thread so the game never waits.
#pragma once

#include "core/position.h"
#include "play/controller.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QObject>

#include <memory>
#include <optional>

namespace zertanki {

class HintWindow : public QDialog {
    Q_OBJECT
public:
    // Asks the controller about the positions it shows, and shows its answers.
    HintWindow(GameController& controller, QWidget* parent = nullptr);

    QLabel* countLabel;
    QLabel* nextLabel;
    QLabel* noteLabel;
    // Shown while the game may still rank: the count comes only once the player asks for it.
    QPushButton* showButton;

    // The position on the board while a game runs, none otherwise. The answer follows on its own.
    void showPosition(const std::optional<Position>& position);
    // The game is paused: nothing of the position is told until it goes on.
    void showPaused();
    // A game that may still rank runs: no count until the player asks (the button, or H).
    void showUnasked();
    // Names the tile by its place too ("строка 2, столбец 3"): in picture mode no number is seen on it.
    void setPictureMode(bool picture) { picture_ = picture; }
    // The cell whose tile starts the solution shown, or -1.
    int hintedCell() const { return hinted_; }
    // Places the window beside the area (the main window's frame) where the screen has room for it, otherwise
    // where it covers the least of the board.
    void placeBeside(const QRect& frame, const QRect& board);

signals:
    void hintedCellChanged(int cell);
    // The player asked for the count with the window's button.
    void asked();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showAnswer();
    // Tells a screen reader through the main window's notification, which it speaks even while this window is
    // not the active one.
    void announceText(const QString& text);
    void setHinted(int cell);
    void setText(QLabel* label, const QString& text);

    GameController& controller_;
    std::optional<Position> shown_;
    // The solution found for the position shown, less the moves the player has made along it.
    std::optional<Answer> answer_;
    int hinted_ = -1;
    bool picture_ = false;
    // The shortest bound told for the position before the last move: a move off the hinted way costs at most one.
    std::optional<std::pair<Position, Answer>> previous_;
    QTimer* slowNotice_;
    // Looks at the tables' build while an answer is awaited.
    QTimer* progress_;
    bool buildTold_ = false;
};

} // namespace zertanki
