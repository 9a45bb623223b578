// The command-line solver.
#include "solvecommand.h"

#include "core/errors.h"
#include "core/notation.h"

#include <cerrno>
#include <chrono>
#include <future>
#include <system_error>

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

// What the answer to line `number` has got to after `seconds`: the tables being built, or the search with the
// least number of moves it can still find.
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

// Answers one line on a thread of its own and, while it runs, says on `err` once a second how far it has got; an
// answer found within the first second says nothing.
SolveAnswer answerTold(std::string_view text, std::size_t number, Solver& solver, std::ostream& err)
{
    std::atomic<int> bound{-1};
    std::future<SolveAnswer> pending;
    try {
        pending = std::async(std::launch::async, [&] { return solveLine(text, solver, &bound); });
    } catch (const std::system_error&) {
        // No thread to be had: answered here, untold.
        return solveLine(text, solver);
    }
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    // Each report waits for the next whole second since the start, so a stalled report is never followed by a
    // burst of others.
    for (long long next = 1; pending.wait_until(start + std::chrono::seconds(next)) != std::future_status::ready;) {
        const long long seconds = std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - start).count();
        err << progressText(number, seconds, solver.buildPercent(), bound.load()) << std::endl;
        next = seconds + 1;
    }
    return pending.get();
}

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

SolveAnswer solveLine(std::string_view text, Solver& solver, std::atomic<int>* bound)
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
    const std::optional<Answer> answer = solver.solve(*read.position);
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
             Solver& solver)
{
    bool refusedAny = false;
    // Returns false when the answer could not be written: nothing more is worth solving then.
    const auto answer = [&](std::string_view text, std::size_t number, bool tooLong) {
        const SolveAnswer result =
            tooLong ? SolveAnswer{"- строка длиннее 1 МБ", true} : answerTold(text, number, solver, err);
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
