// Scoring and ranking of results.
#include "scoring.h"

#include "core/conversions.h"
#include "core/errors.h"
#include "resultsfile.h"

#include <limits>

namespace zertanki {

double Score(int tiles, int moves, std::chrono::seconds time)
{
    const long long total = time.count();
    const long long wholeMinutes = total / 3600 * 60 + total / 60 % 60;
    const long double minutes = static_cast<long double>(wholeMinutes) + static_cast<long double>(total % 60) / 60.0L;
    const long double work = minutes * moves;
    if (tiles == 0)
        throw work == 0 ? FloatingPointError::invalidOperation() : FloatingPointError::divisionByZero();
    return static_cast<double>(work / tiles);
}

double RowScore(const ResultRow& row, const TimeFormat& format)
{
    if (row.IsBlank())
        return std::numeric_limits<double>::infinity();
    const int tiles = StrToInt(row.Cell(TilesColumn).toUtf8().toStdString());
    const int moves = StrToInt(row.Cell(MovesColumn).toUtf8().toStdString());
    return Score(tiles, moves, format.parse(row.Cell(TimeColumn).toUtf8().toStdString()));
}

double RowScore(const ResultsTable& table, int row, const TimeFormat& format)
{
    return RowScore(table.Row(row), format);
}

bool Qualifies(const ResultsTable& table, const GameResult& result, const TimeFormat& format)
{
    if (table.RowCount() < RankedRows)
        return true;
    const double score = Score(result.tiles, result.moves, format.parse(result.time.toStdString()));
    return score < RowScore(table, table.RowCount() - 1, format);
}

bool MakeRoomForResult(ResultsTable& table, const GameResult& result, const TimeFormat& format)
{
    if (!Qualifies(table, result, format))
        return false;
    // A new entry never overwrites an earlier one: only a table without any entry lends its row.
    if (!table.AllRowsBlank())
        table.SetRowCount(table.RowCount() + 1);
    return true;
}

QString CleanName(const QString& name)
{
    QString clean = name;
    for (QChar& c : clean) {
        if (c == u'\r' || c == u'\n' || c == QChar(CtrlZ) || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = u' ';
    }
    return clean;
}

void AddEntry(ResultsTable& table, const QString& name, const GameResult& result)
{
    const int last = table.RowCount() - 1;
    table.SetCell(PlaceColumn, last, QString::number(table.RowCount()));
    table.SetCell(NameColumn, last, CleanName(name));
    table.SetCell(TilesColumn, last, QString::number(result.tiles));
    table.SetCell(MovesColumn, last, QString::number(result.moves));
    table.SetCell(TimeColumn, last, result.time);
}

void Reiting(ResultsTable& table, const TimeFormat& format, int* newestRow)
{
    int at = table.RowCount() - 1;
    if (newestRow)
        *newestRow = at;
    if (table.RowCount() <= 1)
        return;
    const double newest = RowScore(table, table.RowCount() - 1, format);
    for (int r = table.RowCount() - 2; r >= 0; --r) {
        if (newest < RowScore(table, r, format)) {
            table.SwapEntries(r, r + 1);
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
