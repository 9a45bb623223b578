// The search for the moves left from a position, on a worker thread so that the game never waits for it.
#pragma once

#include "core/position.h"
#include "solver/solver.h"

#include <QObject>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace zertanki {

// The folder the solver keeps its tables in: $XDG_CACHE_HOME/zertanki, or ~/.cache/zertanki (see xdgFolder).
std::string solverCacheFolder();

// What the game asks of a search: questions about positions, answers handed back later on the owner's thread.
// A question may be answered more than once, a better answer after a first one; a question abandoned or
// replaced may still be answered, late, and the asker tells such an answer by its number.
class PositionSearch : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Asks about a position; returns the number its answers will carry.
    virtual unsigned ask(const Position& position) = 0;
    // Abandons any question.
    virtual void cancel() = 0;
    // How far the tables of the question's board are built, while they are.
    virtual std::optional<int> buildPercent() const = 0;

signals:
    void answered(unsigned question, const zertanki::Position& position, const zertanki::Answer& answer);
};

// Runs one search at a time on a thread of its own; a new question abandons the one before. Answers are handed
// back on the thread that owns this object: on a board of at most 16 cells the shortest, on a bigger one the
// first within a second and then each shorter one as the search finds it, for up to SearchTime.
// The searches of one solver share it, so that a board's tables are built once, whoever asks first; the first
// search destroyed stops the solver for all, so only searches that end together share one.
class HintSearch final : public PositionSearch {
    Q_OBJECT
public:
    // How long a big board's position is searched for better answers, unless a new question comes first.
    static constexpr std::chrono::seconds SearchTime{10};

    explicit HintSearch(std::shared_ptr<Solver> solver, QObject* parent = nullptr);
    ~HintSearch() override;

    unsigned ask(const Position& position) override;
    void cancel() override;
    std::optional<int> buildPercent() const override { return solver_->buildPercent(); }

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

} // namespace zertanki
