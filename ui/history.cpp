// The history's writer thread and the search for each start's fewest moves.
#include "history.h"

#include <ctime>

namespace zertanki {

// Appends finished games to the history file on a worker thread and finds the fewest moves for
// each game's start. append queues an entry under the mutex and wakes the worker, which writes
// with the mutex released and reports through signals queued to the object's own thread.
// gameStarted begins a search on boards small enough for it, and the exact length is kept in
// optimal_. gameFinished sends the entry to the writer, with that length if it is known by then
// for the same start.
HistoryWriter::HistoryWriter(std::string path, QObject* parent)
    : QObject(parent), path_(std::move(path)), worker_([this] { work(); })
{
}

HistoryWriter::~HistoryWriter()
{
    {
        const std::lock_guard lock(mutex_);
        quitting_ = true;
    }
    // The worker empties the queue before it ends, so the join below can wait for several file
    // writes.
    wake_.notify_one();
    worker_.join();
}

void HistoryWriter::append(HistoryEntry entry)
{
    {
        const std::lock_guard lock(mutex_);
        queue_.push_back(std::move(entry));
    }
    wake_.notify_one();
}

void HistoryWriter::flush()
{
    std::unique_lock lock(mutex_);
    // busy_ covers the entry already taken off the queue but not yet written; an empty queue alone
    // would end the wait too early.
    idle_.wait(lock, [this] { return queue_.empty() && !busy_; });
}

void HistoryWriter::work()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return quitting_ || !queue_.empty(); });
        // Quitting still writes what was queued: a finished game is never dropped on the way out.
        if (queue_.empty())
            return;
        HistoryEntry entry = std::move(queue_.front());
        queue_.pop_front();
        busy_ = true;
        // Released during the write so that append does not wait for the disk.
        lock.unlock();
        QString failure;
        try {
            appendHistory(path_, entry);
        } catch (const std::exception& error) {
            failure = QString::fromStdString(error.what());
        }
        // Queued so that both signals are emitted in this object's thread, not in the worker.
        QMetaObject::invokeMethod(
            this,
            [this, failure] {
                if (!failure.isEmpty())
                    emit failed(failure);
                emit settled();
            },
            Qt::QueuedConnection);
        lock.lock();
        busy_ = false;
        idle_.notify_all();
    }
}

GameHistory::GameHistory(std::string path, std::shared_ptr<Solver> solver, QObject* parent)
    : QObject(parent), solver_(std::move(solver)), writer_(std::move(path), this)
{
    connect(&writer_, &HistoryWriter::failed, this, &GameHistory::failed);
    connect(&writer_, &HistoryWriter::settled, this, &GameHistory::settled);
}

void GameHistory::gameStarted(const Position& start)
{
    start_ = start;
    optimal_.reset();
    if (start.cellCount() > MaxOptimalCells) {
        if (search_)
            search_->cancel();
        return;
    }
    if (!search_) {
        search_ = std::make_unique<HintSearch>(solver_);
        connect(search_.get(), &HintSearch::answered, this,
                [this](unsigned question, const Position& position, const Answer& answer) {
                    // Drops answers to earlier questions or other starts, and bounds that are not
                    // exact: the history records only a proven minimum.
                    if (question != question_ || !start_ || position != *start_ || !answer.exact)
                        return;
                    optimal_ = answer.length();
                    emit optimalKnown(*optimal_);
                });
    }
    question_ = search_->ask(start);
}

void GameHistory::gameFinished(const FinishedGame& game)
{
    // A game finished before its search, or on a board too large for one, is written without a
    // minimum.
    const bool known = optimal_ && start_ && *start_ == game.start;
    writer_.append(historyEntry(game, isoLocalTime(std::time(nullptr)), known ? optimal_ : std::nullopt));
}

} // namespace zertanki
