// The command-line solver.
#include "solvecommand.h"

#include "core/notation.h"

#include <chrono>
#include <future>
#include <set>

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

} // namespace

SolveAnswer solveLine(std::string_view text, Solver& solver)
{
    const PositionRead read = readPosition(text);
    if (!read.position)
        return {"- " + read.cause, true};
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
    std::set<std::pair<int, int>> ready;
    const auto answer = [&](std::string_view text, std::size_t number, bool tooLong) {
        SolveAnswer result;
        if (tooLong) {
            result = {"- строка длиннее 1 МБ", true};
        } else {
            // A board of at most 16 cells needs its tables: built when missing, which can take a few seconds.
            if (const PositionRead read = readPosition(text);
                read.position && read.position->cellCount() <= 16 && !ready.count({read.position->cols, read.position->rows})) {
                const int cols = read.position->cols;
                const int rows = read.position->rows;
                auto tables = std::async(std::launch::async, [&] { return solver.exactSolver(cols, rows); });
                if (tables.wait_for(std::chrono::seconds(1)) != std::future_status::ready)
                    err << "zertanki: готовлю таблицы для поля " << cols << "x" << rows << "…" << std::endl;
                tables.get();
                ready.insert({cols, rows});
            }
            result = solveLine(text, solver);
        }
        out << result.line << '\n' << std::flush;
        if (result.refused) {
            refusedAny = true;
            err << "zertanki: строка " << number << ": " << result.line.substr(2) << std::endl;
        }
    };
    if (!positions.empty()) {
        for (std::size_t i = 0; i < positions.size(); ++i)
            answer(positions[i], i + 1, positions[i].size() > MaxSolveLine);
    } else {
        std::string line;
        bool tooLong = false;
        for (std::size_t number = 1; readLine(in, line, tooLong); ++number)
            if (tooLong || !blank(line))
                answer(line, number, tooLong);
    }
    return refusedAny ? 1 : 0;
}

} // namespace zertanki
