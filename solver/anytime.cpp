// The search's thread and the answers it hands over.
#include "anytime.h"

namespace zertanki {

// Runs the solver on a background thread and publishes each strictly shorter answer under the
// mutex, raising the count and waking waiters. Readers get a copy of the progress, so they hold no
// lock while using it.
AnytimeSearch::AnytimeSearch(Solver& solver, Position position, Clock::duration time)
    : position_(std::move(position))
{
    thread_ = std::thread([this, &solver, time] {
        const auto better = [this](const Answer& answer) {
            const std::lock_guard lock(mutex_);
            if (progress_.best && answer.length() >= progress_.best->length())
                return;
            progress_.best = answer;
            ++progress_.answers;
            changed_.notify_all();
        };
        std::optional<Answer> last = solver.solve(position_, &cancel_, time, better);
        const std::lock_guard lock(mutex_);
        // A solved position's empty answer comes without a call of `better`.
        if (last && (!progress_.best || last->length() < progress_.best->length())) {
            progress_.best = std::move(last);
            ++progress_.answers;
        }
        // Set under the same lock as the last answer, so whoever sees `finished` also sees the
        // final `best`.
        progress_.finished = true;
        changed_.notify_all();
    });
}

AnytimeSearch::~AnytimeSearch()
{
    // The thread uses this object's members, so it must end before they go; cancelling first
    // shortens the join.
    stop();
    thread_.join();
}

AnytimeSearch::Progress AnytimeSearch::progress() const
{
    const std::lock_guard lock(mutex_);
    return progress_;
}

AnytimeSearch::Progress AnytimeSearch::waitBeyond(int seen, Clock::duration timeout) const
{
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, timeout, [&] { return progress_.answers > seen || progress_.finished; });
    return progress_;
}

void AnytimeSearch::stop()
{
    // Only raises the flag: waiters wake when the thread finishes.
    cancel_.store(true);
}

} // namespace zertanki
