// The hint window: how many moves are left from the board's position and which tile starts that way, found on
// a worker thread so the game never waits.
#pragma once

#include "core/position.h"
#include "solver/solver.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QObject>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace zertanki {

// The folder the solver keeps its tables in: $XDG_CACHE_HOME/zertanki, or ~/.cache/zertanki (see xdgFolder).
std::string solverCacheFolder();

// Runs one search at a time on a thread of its own; a new question abandons the one before, and only the
// newest question's answer is handed back, on the thread that owns this object.
// The searches of one window share its solver, so that a board's tables are built once, whoever asks first; the
// first search destroyed stops the solver for all, so only searches that end together share one.
class HintSearch : public QObject {
    Q_OBJECT
public:
    explicit HintSearch(std::shared_ptr<Solver> solver, QObject* parent = nullptr);
    ~HintSearch() override;

    // Asks about a position; returns the number the answer will carry.
    unsigned ask(const Position& position);
    // Abandons any question.
    void cancel();
    // How far the tables of the question's board are built, while they are.
    std::optional<int> buildPercent() const { return solver_->buildPercent(); }

signals:
    void answered(unsigned question, const zertanki::Position& position, const zertanki::Answer& answer);

private:
    void work();

    std::shared_ptr<Solver> solver_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<Position> pending_;
    unsigned question_ = 0;
    bool quitting_ = false;
    std::atomic<bool> abandon_{false};
    std::thread worker_;
};

class HintWindow : public QDialog {
    Q_OBJECT
public:
    HintWindow(std::shared_ptr<Solver> solver, QWidget* parent = nullptr);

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

    HintSearch search_;
    unsigned question_ = 0;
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
