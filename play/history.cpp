// The history's writer thread and the search for each start's fewest moves.
#include "history.h"

#include <cstdio>
#include <ctime>
#include <iterator>

#include <unistd.h>

namespace zertanki {

// Writes history lines on a worker thread and searches a start's fewest moves while the game is
// played. append() and appendPending() put entries in queue_ under mutex_ and wake work(), which
// takes them from the front one at a time and reports back through signals queued to the owning
// thread. GameHistory joins the two halves: gameStarted() asks the search, and gameFinished()
// hands the writer whatever answer has arrived. worker_ is declared last in HistoryWriter, so the
// members work() uses exist before its thread starts.
HistoryWriter::HistoryWriter(std::string path, QObject* parent)
    : QObject(parent), path_(std::move(path)), worker_([this] { work(); })
{
}

HistoryWriter::~HistoryWriter()
{
    constexpr auto Grace = std::chrono::milliseconds(500);
    std::unique_lock lock(mutex_);
    // A line on its way to the disk is written; one kept waiting by another holder of the file is not waited for.
    if (!idle_.wait_for(lock, Grace, [this] { return queue_.empty() && !busy_; })) {
        abandon_ = true;
        // The worker may take further lines before this thread gets the mutex back. Each is
        // written, fails or lands in deferred_ before busy_ falls, so what is still queued follows
        // in order.
        idle_.wait(lock, [this] { return !busy_; });
        std::move(queue_.begin(), queue_.end(), std::back_inserter(deferred_));
        queue_.clear();
    }
    // Set under the mutex, so the worker cannot miss it between testing its condition and going to
    // sleep. The unlock must come before join(), since work() needs the mutex to return.
    quitting_ = true;
    lock.unlock();
    wake_.notify_one();
    worker_.join();
    if (deferred_.empty())
        return;
    const std::string pending = pendingHistoryPath(path_);
    // A destructor must not let an exception out, as that would end the program; hence the catch.
    try {
        keepPendingGames(pending, deferred_);
        std::fprintf(stderr, "zertanki: %s — %zu игр не записаны, пока другая программа держит файл; отложены в %s "
                             "и будут дописаны при следующем запуске\n",
                     path_.c_str(), deferred_.size(), pending.c_str());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "zertanki: %s — игры не записаны и не отложены: %s\n", path_.c_str(), error.what());
    }
}

void HistoryWriter::append(HistoryEntry entry)
{
    {
        const std::lock_guard lock(mutex_);
        queue_.push_back(std::move(entry));
    }
    wake_.notify_one();
}

void HistoryWriter::appendPending(PendingGames pending)
{
    // An empty path means no file was claimed, so there is nothing to write or remove.
    if (pending.claimedPath.empty())
        return;
    if (pending.games.empty()) {
        ::unlink(pending.claimedPath.c_str());
        return;
    }
    {
        const std::lock_guard lock(mutex_);
        claimedPath_ = std::move(pending.claimedPath);
        // work() lowers this for every line it finishes, whichever line that is, so the count fits
        // only if no other line is under way. GameHistory's constructor calls this before any game
        // can be appended.
        pendingLeft_ = pending.games.size();
        // They go first: they were finished before any game of this run.
        queue_.insert(queue_.begin(), std::make_move_iterator(pending.games.begin()),
                      std::make_move_iterator(pending.games.end()));
    }
    wake_.notify_one();
}

void HistoryWriter::flush()
{
    std::unique_lock lock(mutex_);
    // An empty queue is not enough, because the line being written has already left it. The
    // signals for these lines are queued, so on the owning thread they arrive only after this
    // returns.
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
        // Set under the same lock as the pop, so no waiter sees an empty queue and an idle worker
        // while a line is in hand.
        busy_ = true;
        lock.unlock();
        QString failure;
        bool deferred = false;
        try {
            // Runs without the mutex, so append() never waits for the disk. That is why abandon_
            // is atomic.
            appendHistory(path_, entry, [this] { return !abandon_; });
        } catch (const HistoryDeferred&) {
            deferred = true;
        } catch (const std::exception& error) {
            failure = QString::fromStdString(error.what());
        }
        QMetaObject::invokeMethod(
            this,
            [this, failure] {
                // A deferred line leaves failure empty and so emits settled() alone.
                if (!failure.isEmpty())
                    emit failed(failure);
                emit settled();
            },
            Qt::QueuedConnection);
        lock.lock();
        if (deferred)
            deferred_.push_back(std::move(entry));
        if (pendingLeft_ > 0) {
            // One failure marks the whole batch: with three pending games and the second failing,
            // the count still runs 3, 2, 1, 0, but the claimed file stays.
            pendingFailed_ = pendingFailed_ || deferred || !failure.isEmpty();
            // Every pending game written: the claimed file has done its work. One that failed keeps it.
            if (--pendingLeft_ == 0 && !pendingFailed_)
                ::unlink(claimedPath_.c_str());
        }
        busy_ = false;
        idle_.notify_all();
    }
}

GameHistory::GameHistory(std::string path, std::shared_ptr<Solver> solver, QObject* parent)
    : QObject(parent), solver_(std::move(solver)), writer_(std::move(path), this)
{
    connect(&writer_, &HistoryWriter::failed, this, &GameHistory::failed);
    connect(&writer_, &HistoryWriter::settled, this, &GameHistory::settled);
    writer_.appendPending(claimPendingGames(pendingHistoryPath(writer_.path())));
}

void GameHistory::gameStarted(const Position& start)
{
    start_ = start;
    optimal_.reset();
    // The limit is inclusive: a 4x4 board has 16 cells and is searched, a 5x4 one has 20 and is
    // not.
    if (start.cellCount() > MaxOptimalCells) {
        if (search_)
            search_->cancel();
        return;
    }
    if (!search_) {
        search_ = std::make_unique<HintSearch>(solver_);
        connect(search_.get(), &HintSearch::answered, this,
                [this](unsigned question, const Position& position, const Answer& answer) {
                    // Drops answers to an earlier question or for another start, and inexact ones,
                    // whose length need not be the fewest.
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
    // optimal_ is still empty if the search has not answered by now; the line is appended without
    // waiting for it.
    writer_.append(historyEntry(game, isoLocalTime(std::time(nullptr)), optimal_));
}

} // namespace zertanki
