// The command-line solver.
#include "solvecommand.h"

#include "core/errors.h"
#include "core/notation.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <system_error>
#include <thread>

namespace zertanki {
namespace {

// Reads one line of at most MaxSolveLine bytes; a longer one is consumed to its end and reported as too long.
// Returns false at the end of the input.
bool readLine(std::istream& in, std::string& line, bool& tooLong)
{
    line.clear();
    tooLong = false;
    std::streambuf* buffer = in.rdbuf();
    bool any = false;
    for (;;) {
        const int c = buffer->sbumpc();
        if (c == std::char_traits<char>::eof())
            return any;
        any = true;
        if (c == '\n')
            return true;
        if (line.size() < MaxSolveLine)
            line.push_back(static_cast<char>(c));
        else
            tooLong = true;
    }
}

bool blank(std::string_view text)
{
    return text.find_first_not_of(" \t\r") == std::string_view::npos;
}

using Clock = std::chrono::steady_clock;

// What the answer to line `number` has got to after `seconds`: the tables being built, or the search with the
// tables' lower bound for the position.
std::string progressText(std::size_t number, long long seconds, std::optional<int> buildPercent, int bound)
{
    std::string text = "zertanki: строка " + std::to_string(number) + ": ";
    if (buildPercent)
        text += "готовлю таблицы поиска: " + std::to_string(*buildPercent) + " %";
    else if (bound >= 0)
        text += "ищу кратчайшее решение, ходов не меньше " + std::to_string(bound);
    else
        text += "ищу решение";
    return text + ", " + std::to_string(seconds) + " с";
}

// Says on `err`, once a second, how far the answer being found has got, from one thread of its own for the whole
// run (a thread for each answer would cost more than most answers). An answer found within its first second says
// nothing. `err` is written only between begin() and end(), the caller writing it at other times.
class ProgressTold {
public:
    ProgressTold(const Solver& solver, std::ostream& err) : solver_(solver), err_(err)
    {
        try {
            thread_ = std::thread([this] { run(); });
        } catch (const std::system_error&) {
            // No thread to be had: the answers are found untold.
        }
    }
    ~ProgressTold()
    {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_one();
        if (thread_.joinable())
            thread_.join();
    }
    ProgressTold(const ProgressTold&) = delete;
    ProgressTold& operator=(const ProgressTold&) = delete;

    void begin(std::size_t number)
    {
        const std::lock_guard lock(mutex_);
        bound.store(-1);
        number_ = number;
        started_ = Clock::now();
        ++answer_;
        running_ = true;
        // A reporter waiting for an earlier answer's second wakes by itself and sees this one.
        if (idle_)
            changed_.notify_one();
    }
    void end()
    {
        const std::lock_guard lock(mutex_);
        running_ = false;
    }

    // The tables' lower bound for the position being solved, when known; see solveLine.
    std::atomic<int> bound{-1};

private:
    void run()
    {
        std::unique_lock lock(mutex_);
        std::uint64_t seen = 0;
        Clock::time_point next;
        while (!stopping_) {
            if (!running_) {
                idle_ = true;
                changed_.wait(lock);
                idle_ = false;
                continue;
            }
            if (answer_ != seen) {
                seen = answer_;
                next = started_ + std::chrono::seconds(1);
            }
            const Clock::time_point now = Clock::now();
            if (now < next) {
                changed_.wait_until(lock, next);
                continue;
            }
            // The next report waits for the next whole second since the start: a stalled report is never
            // followed by a burst of others.
            const long long seconds = std::chrono::duration_cast<std::chrono::seconds>(now - started_).count();
            err_ << progressText(number_, seconds, solver_.buildPercent(), bound.load()) << std::endl;
            next = started_ + std::chrono::seconds(seconds + 1);
        }
    }

    const Solver& solver_;
    std::ostream& err_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::size_t number_ = 0;
    Clock::time_point started_;
    std::uint64_t answer_ = 0;
    bool running_ = false;
    bool idle_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

// Writes one answer and flushes it, so that a reader sees each answer as soon as it is found. Returns the report
// of the call that failed, or none.
std::optional<std::string> writeAnswer(std::ostream& out, const std::string& line)
{
    const auto failed = [](const char* call) {
        const int code = errno != 0 ? errno : EIO;
        return std::string("zertanki: ответ не записан на стандартный вывод (") + call + "): " +
               InOutError::fromErrno(code).what();
    };
    errno = 0;
    out << line << '\n';
    if (!out)
        return failed("write");
    out.flush();
    if (!out)
        return failed("flush");
    return std::nullopt;
}

} // namespace

SolveAnswer solveLine(std::string_view text, Solver& solver, std::atomic<int>* bound, std::chrono::milliseconds time)
{
    const PositionRead read = readPosition(text);
    if (!read.position)
        return {"- " + read.cause, true};
    // A board of at most 16 cells needs its tables: built when missing, which can take a few seconds.
    if (read.position->cellCount() <= MaxExactCells) {
        const std::shared_ptr<const ExactSolver> exact = solver.exactSolver(read.position->cols, read.position->rows);
        if (exact && bound)
            bound->store(exact->lowerBound(*read.position));
    }
    const std::optional<Answer> answer = solver.solve(*read.position, nullptr, time);
    if (!answer)
        return {"- поиск прерван", true};
    if (answer->moves.empty())
        return {"0", false};
    std::vector<Slide> moves;
    moves.reserve(answer->moves.size());
    Position at = *read.position;
    for (const int cell : answer->moves) {
        moves.push_back(slideOf(at, cell));
        slideInPlace(at, cell);
    }
    return {std::to_string(moves.size()) + " " + movesText(moves), false};
}

int runSolve(const std::vector<std::string>& positions, std::istream& in, std::ostream& out, std::ostream& err,
             Solver& solver, std::chrono::milliseconds time)
{
    bool refusedAny = false;
    ProgressTold progress(solver, err);
    // Returns false when the answer could not be written: nothing more is worth solving then.
    const auto answer = [&](std::string_view text, std::size_t number, bool tooLong) {
        SolveAnswer result{"- строка длиннее 1 МБ", true};
        if (!tooLong) {
            progress.begin(number);
            result = solveLine(text, solver, &progress.bound, time);
            progress.end();
        }
        if (const std::optional<std::string> failure = writeAnswer(out, result.line)) {
            err << *failure << std::endl;
            return false;
        }
        if (result.refused) {
            refusedAny = true;
            err << "zertanki: строка " << number << ": " << result.line.substr(2) << std::endl;
        }
        return true;
    };
    if (!positions.empty()) {
        for (std::size_t i = 0; i < positions.size(); ++i)
            if (!answer(positions[i], i + 1, positions[i].size() > MaxSolveLine))
                return 1;
    } else {
        std::string line;
        bool tooLong = false;
        for (std::size_t number = 1; readLine(in, line, tooLong); ++number)
            if ((tooLong || !blank(line)) && !answer(line, number, tooLong))
                return 1;
    }
    return refusedAny ? 1 : 0;
}

} // namespace zertanki
