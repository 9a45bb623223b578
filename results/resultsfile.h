// The results file: four Windows-1251 lines per entry, read into and written from the results table.
#pragma once

#include "core/timetext.h"
#include "resultstable.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace zertanki {

inline const QString ResultsFileName = QStringLiteral("Txt.txt");
// The character that ends a results file's text wherever it stands.
inline constexpr char CtrlZ = 26;
// A file of ten entries takes a few hundred bytes; one this large is not a results file.
inline constexpr std::uint64_t MaxResultsFileBytes = 16ULL * 1024 * 1024;

// Text in Windows-1251; a character the code page cannot hold becomes "?".
QByteArray encodeCp1251(const QString& text);
QString decodeCp1251(QByteArrayView bytes);

// An entry (columns 1 to 4) as the file stores it: four Windows-1251 lines, each ended by CR LF.
QByteArray storedEntry(const ResultRow& row);
// A 64-bit hash of an entry's stored form: entries that read back alike once stored hash alike.
std::uint64_t storedEntryHash(const ResultRow& row);

// The rows a results file's bytes hold, laid out four lines to a row and numbered 1, 2, 3 … in column 0.
// LF or CR LF ends a line, a lone CR is dropped, Ctrl-Z ends the text, and a last line without a line end
// still counts; a short last entry leaves its last cells empty.
std::vector<ResultRow> parseResultRows(QByteArrayView bytes);

// The rows of the file at path, or nothing when there is no file (a directory of that name is none).
// Throws InOutError when it cannot be read or is not a regular file, FileRefused when it is over
// MaxResultsFileBytes.
std::optional<std::vector<ResultRow>> readResultsFile(const QString& path);

// Fills the table from the file at path; with no file the table is left with one row numbered 1.
// Throws as ReadResultsFile does, after the table was started over.
void loadResults(ResultsTable& table, const QString& path);

// Saves the table: under a lock beside the file, reads the file again and ranks into the table's entries
// those of the file that the table does not hold (another copy of the game wrote them), then writes the ten
// first rows that hold a name and makes the table exactly those rows. Any failure leaves the file and the
// table as they were: InOutError or FileRefused from reading or writing, ConversionError for an entry of the
// file that cannot be scored.
// While another copy holds the lock, whileWaiting is called now and then.
void saveResults(ResultsTable& table, const QString& path, const TimeFormat& format,
                 const std::function<void()>& whileWaiting = {});

} // namespace zertanki
