// Fuzzes the results-file reader and the scoring of every row it yields.
#include "core/errors.h"
#include "results/resultsfile.h"
#include "results/scoring.h"

#include <cstddef>
#include <cstdint>

// Puts one input through parsing, row-by-row scoring and the ranking of the whole table; a
// PlatformError from either scoring step is an accepted outcome.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace zertanki;
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    ResultsTable table;
    // Parsing stands outside the try blocks, so even a PlatformError from it ends the run.
    table.replaceRows(parseResultRows(bytes));
    const TimeFormat format = TimeFormat::usEnglish();
    for (int r = 0; r < table.rowCount(); ++r) {
        try {
            rowScore(table, r, format);
        } catch (const PlatformError&) {
        }
    }
    try {
        Reiting(table, format);
    } catch (const PlatformError&) {
    }
    return 0;
}
