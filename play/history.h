// The game's side of the history file: the fewest moves of each game's start searched while it is played, and
// every finished game appended on a thread of its own so that the finish never waits for the disk.
#pragma once

#include "core/history.h"
#include "hintsearch.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace zertanki {

// Appends lines in the order they are given, off the calling thread; what fails is said by failed(), on the
// thread that owns this object. Destroying it waits for the lines still queued.
class HistoryWriter : public QObject {
    Q_OBJECT
public:
    explicit HistoryWriter(std::string path, QObject* parent = nullptr);
    // Waits a little for the lines still queued; a line that another holder of the file keeps from being written
    // by then is kept with the pending games, for the next start, and said on standard error: the program ends
    // within a second whoever holds the file.
    ~HistoryWriter() override;

    void append(HistoryEntry entry);
    // Appends the games a run before left pending; once all are written, the file they were claimed in goes.
    void appendPending(PendingGames pending);
    // Waits until every line given so far is written or has failed.
    void flush();
    const std::string& path() const { return path_; }

signals:
    void failed(const QString& message);
    // A line given was written, or failed: the file is as it will stay, for a reader to read again.
    void settled();

private:
    void work();

    std::string path_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<HistoryEntry> queue_;
    bool busy_ = false;
    bool quitting_ = false;
    // Set at exit: an append waiting for another holder of the file gives up, and is kept pending.
    std::atomic<bool> abandon_ = false;
    std::vector<HistoryEntry> deferred_;
    // The claimed file of pending games, removed once the last of them is written.
    std::string claimedPath_;
    std::size_t pendingLeft_ = 0;
    bool pendingFailed_ = false;
    std::thread worker_;
};

// Boards of at most this many cells get the fewest moves of their start in the history.
inline constexpr int MaxOptimalCells = 16;

class GameHistory : public QObject {
    Q_OBJECT
public:
    // The fewest moves are searched with `solver`, the one the window's hint uses.
    GameHistory(std::string path, std::shared_ptr<Solver> solver, QObject* parent = nullptr);

    // A game started from `start`: its fewest moves are searched from now on, on small boards.
    void gameStarted(const Position& start);
    // A game finished: its line is appended, with the fewest moves when they are known by now. Precondition:
    // the game is the last one started (the controller tells every start), whose start alone optimal() is of.
    void gameFinished(const FinishedGame& game);
    // The fewest moves from the start of the last game started, once known.
    std::optional<int> optimal() const { return optimal_; }
    HistoryWriter& writer() { return writer_; }

signals:
    void failed(const QString& message);
    // A finished game's line is written or has failed.
    void settled();
    void optimalKnown(int moves);

private:
    std::shared_ptr<Solver> solver_;
    std::unique_ptr<HintSearch> search_;
    std::optional<Position> start_;
    unsigned question_ = 0;
    std::optional<int> optimal_;
    HistoryWriter writer_;
};

} // namespace zertanki
