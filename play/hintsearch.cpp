// The hint's worker thread.
#include "hintsearch.h"

#include "folders.h"

#include <QFile>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace zertanki {
namespace {

// The worker, and the threads it starts (which take its priority), give way to the window: a search on every
// core, or the tables being built, never keeps a press from being drawn at once. Each thread has its own nice
// value here; where it cannot be lowered, the worker runs as it is.
void giveWayToTheWindow()
{
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), 10);
}

} // namespace

std::string solverCacheFolder()
{
    return QFile::encodeName(xdgFolder("XDG_CACHE_HOME", QStringLiteral(".cache"))).toStdString();
}

HintSearch::HintSearch(std::shared_ptr<Solver> solver, QObject* parent)
    : PositionSearch(parent), solver_(std::move(solver)), worker_([this] { work(); })
{
}

HintSearch::~HintSearch()
{
    {
        const std::lock_guard lock(mutex_);
        quitting_ = true;
    }
    solver_->stop();
    abandon_.store(true);
    wake_.notify_one();
    worker_.join();
}

unsigned HintSearch::ask(const Position& position)
{
    const std::lock_guard lock(mutex_);
    pending_ = position;
    abandon_.store(true);
    wake_.notify_one();
    return ++question_;
}

void HintSearch::cancel()
{
    const std::lock_guard lock(mutex_);
    pending_.reset();
    ++question_;
    abandon_.store(true);
}

void HintSearch::work()
{
    giveWayToTheWindow();
    for (;;) {
        Position position;
        unsigned question = 0;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return quitting_ || pending_; });
            if (quitting_)
                return;
            position = std::move(*pending_);
            pending_.reset();
            question = question_;
            abandon_.store(false);
        }
        std::optional<std::size_t> told;
        const auto tell = [&](const Answer& answer) {
            if (told && answer.moves.size() >= *told)
                return;
            told = answer.moves.size();
            // Queued to the owner's thread, where the question's number tells a stale answer from the current one.
            QMetaObject::invokeMethod(
                this, [this, question, position, answer] { emit answered(question, position, answer); },
                Qt::QueuedConnection);
        };
        if (const std::optional<Answer> answer = solver_->solve(position, &abandon_, SearchTime, tell))
            tell(*answer);
    }
}

} // namespace zertanki
