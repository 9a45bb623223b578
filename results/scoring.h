// The score of a result, the test whether a result enters the table, and the ranking of the newest entry.
#pragma once

#include "core/timetext.h"
#include "resultstable.h"

#include <QString>

#include <chrono>

namespace zertanki {

inline constexpr int RankedRows = 10;

// A finished game as the ranking sees it: the tiles of its board, its moves, its time as the game showed it.
struct GameResult {
    int tiles = 0;
    int moves = 0;
    QString time;
};

// Minutes taken times moves, over tiles; lower is better. Throws FloatingPointError for zero tiles.
double Score(int tiles, int moves, std::chrono::seconds time);

// Score of a row's texts; a row holding no entry scores +infinity, below every result.
// Throws ConversionError for a cell that is not a number or a time.
double rowScore(const ResultRow& row, const TimeFormat& format);
double rowScore(const ResultsTable& table, int row, const TimeFormat& format);

// Whether a finished game enters the table: always while it has fewer than ten rows, else only when it
// scores strictly less than the last row.
bool qualifies(const ResultsTable& table, const GameResult& result, const TimeFormat& format);

// The finish's ranking rule: whether a finished game enters the table and, when it does, the row its entry
// will take made ready: the table's last row, a new one unless no row holds an entry yet (an empty table lends
// its single row). Throws as Qualifies does, leaving the table as it was.
bool makeRoomForResult(ResultsTable& table, const GameResult& result, const TimeFormat& format);

// A name as the table may hold it: line breaks and Ctrl-Z become spaces, so an entry is always four lines.
QString cleanName(const QString& name);

// Writes the newest entry into the last row, numbering it.
void addEntry(ResultsTable& table, const QString& name, const GameResult& result);

// Takes a row's entry out of the table, the rows below moving up and every place renumbered; the table keeps at
// least one row. Precondition: row is a row of the table.
void dropEntry(ResultsTable& table, int row);

// Moves the last row's entry up past every entry that scores more; equal scores keep the older entry first.
// When newestRow is given it follows the entry at each exchange, so it names the entry's row even when a
// later comparison fails.
void Reiting(ResultsTable& table, const TimeFormat& format, int* newestRow = nullptr);

} // namespace zertanki
