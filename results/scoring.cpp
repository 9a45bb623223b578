// Scoring and ranking of results.
#include "scoring.h"

#include "core/conversions.h"
#include "core/errors.h"
#include "resultsfile.h"

#include <algorithm>
#include <array>
#include <limits>

namespace zertanki {

// Turns finished games into scores and keeps the results table ranked by them, the lower score
// first. rowScore converts a row's cell texts back to numbers for Score, and qualifies and Reiting
// compare what comes out. Storing a result takes three steps in this order: makeRoomForResult
// readies the last row, addEntry fills it, and Reiting moves the entry up. Since qualifies looks
// at the last row alone, the table must already be in order.
double Score(int tiles, int moves, std::chrono::seconds time)
{
    const long long total = time.count();
    // Whole minutes are taken out in integers, leaving only the seconds as a fraction: 3725 s
    // gives 60 + 2 = 62 minutes, then 5/60 more.
    const long long wholeMinutes = total / 3600 * 60 + total / 60 % 60;
    const long double minutes = static_cast<long double>(wholeMinutes) + static_cast<long double>(total % 60) / 60.0L;
    const long double work = minutes * moves;
    // Tested by hand so that zero tiles throws instead of yielding infinity or NaN; zero work over
    // zero tiles is the invalid operation.
    if (tiles == 0)
        throw work == 0 ? FloatingPointError::invalidOperation() : FloatingPointError::divisionByZero();
    return static_cast<double>(work / tiles);
}

namespace {

// A cell as UTF-8 for the converters, without an allocation for the short ASCII texts cells nearly always hold:
// ranking a table at the size bound reads a million of them.
template <typename Use>
auto withUtf8(QStringView cell, Use&& use)
{
    std::array<char, 32> small{};
    if (cell.size() <= static_cast<qsizetype>(small.size()) &&
        std::all_of(cell.begin(), cell.end(), [](QChar c) { return c.unicode() < 0x80; })) {
        std::transform(cell.begin(), cell.end(), small.begin(), [](QChar c) { return static_cast<char>(c.unicode()); });
        // The view points into this local buffer, so what `use` returns must not refer to the
        // text.
        return use(std::string_view(small.data(), static_cast<std::size_t>(cell.size())));
    }
    const QByteArray utf8 = cell.toUtf8();
    return use(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

} // namespace

double rowScore(const ResultRow& row, const TimeFormat& format)
{
    if (row.isBlank())
        return std::numeric_limits<double>::infinity();
    const int tiles = withUtf8(row.cell(TilesColumn), strToInt);
    const int moves = withUtf8(row.cell(MovesColumn), strToInt);
    return Score(tiles, moves, withUtf8(row.cell(TimeColumn), [&](std::string_view t) { return format.parse(t); }));
}

double rowScore(const ResultsTable& table, int row, const TimeFormat& format)
{
    return rowScore(table.rowAt(row), format);
}

bool qualifies(const ResultsTable& table, const GameResult& result, const TimeFormat& format)
{
    // A short table returns before the time is parsed, so a malformed time does not throw here.
    if (table.rowCount() < RankedRows)
        return true;
    const double score = Score(result.tiles, result.moves, format.parse(result.time.toStdString()));
    return score < rowScore(table, table.rowCount() - 1, format);
}

bool makeRoomForResult(ResultsTable& table, const GameResult& result, const TimeFormat& format)
{
    if (!qualifies(table, result, format))
        return false;
    // A new entry never overwrites an earlier one: only a table without any entry lends its row.
    if (!table.allRowsBlank())
        table.setRowCount(table.rowCount() + 1);
    return true;
}

QString cleanName(const QString& name)
{
    QString clean = name;
    for (QChar& c : clean) {
        // Each character is replaced by one space, so the length stays and a CR LF pair becomes
        // two spaces.
        if (c == u'\r' || c == u'\n' || c == QChar(CtrlZ) || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = u' ';
    }
    return clean;
}

void addEntry(ResultsTable& table, const QString& name, const GameResult& result)
{
    // Needs at least one row and overwrites the last, hence makeRoomForResult first.
    const int last = table.rowCount() - 1;
    table.setCell(PlaceColumn, last, QString::number(table.rowCount()));
    table.setCell(NameColumn, last, cleanName(name));
    table.setCell(TilesColumn, last, QString::number(result.tiles));
    table.setCell(MovesColumn, last, QString::number(result.moves));
    table.setCell(TimeColumn, last, result.time);
}

void dropEntry(ResultsTable& table, int row)
{
    std::vector<ResultRow> rows = table.allRows();
    rows.erase(rows.begin() + row);
    for (std::size_t r = 0; r < rows.size(); ++r)
        rows[r].setCell(PlaceColumn, QString::number(r + 1));
    // Dropping the sole row would leave addEntry no last row to write to, so a fresh one numbered
    // 1 replaces it.
    if (rows.empty()) {
        rows.emplace_back();
        rows.back().setCell(PlaceColumn, QStringLiteral("1"));
    }
    table.replaceRows(std::move(rows));
}

void Reiting(ResultsTable& table, const TimeFormat& format, int* newestRow)
{
    int at = table.rowCount() - 1;
    if (newestRow)
        *newestRow = at;
    if (table.rowCount() <= 1)
        return;
    const double newest = rowScore(table, table.rowCount() - 1, format);
    for (int r = table.rowCount() - 2; r >= 0; --r) {
        // With rows scoring 10, 20, 30 and a newest of 15, it swaps with 30, then 20, and ends in
        // row 1, counted from 0.
        if (newest < rowScore(table, r, format)) {
            table.swapEntries(r, r + 1);
            if (at == r + 1)
                at = r;
            else if (at == r)
                at = r + 1;
            if (newestRow)
                *newestRow = at;
        }
    }
}

} // namespace zertanki
