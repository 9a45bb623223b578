// The results file: four Windows-1251 lines per entry, read into and written from the results table.
#pragma once

#include "resultstable.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace zertanki {

inline const QString ResultsFileName = QStringLiteral("Txt.txt");
inline constexpr int MaxSavedRows = 10;

// Text in Windows-1251; a character the code page cannot hold becomes "?".
QByteArray EncodeCp1251(const QString& text);
QString DecodeCp1251(QByteArrayView bytes);

// The lines of a results file's bytes: LF or CR LF ends a line, a lone CR is dropped, Ctrl-Z ends the text,
// and a last line without a line end still counts.
QStringList SplitResultLines(const QByteArray& bytes);

// Fills the table from the file at path; a missing file (or a directory of that name) leaves it empty.
// Throws InOutError when the file exists but cannot be read.
void LoadResults(ResultsTable& table, const QString& path);

// Writes the first ten rows' entries (rows without a name are skipped), then trims the table to those rows.
// The old file is replaced only once the new one is complete: on failure it stays intact, the table is not
// trimmed, and InOutError is thrown.
void SaveResults(ResultsTable& table, const QString& path);

} // namespace zertanki
