// Reading and writing the results file.
#include "resultsfile.h"

#include "core/errors.h"
#include "core/files.h"
#include "scoring.h"

#include <QFile>
#include <QHash>
#include <QStringDecoder>
#include <QStringEncoder>

#include <array>

namespace zertanki {
namespace {

// The code page's character for each byte, taken from the codec once: a single-byte code page decodes byte
// by byte, so each line can be decoded straight from the file's bytes without a copy of the whole text.
const std::array<QChar, 256>& cp1251Chars()
{
    static const std::array<QChar, 256> chars = [] {
        std::array<QChar, 256> table{};
        QStringDecoder decoder("windows-1251");
        for (int b = 0; b < 256; ++b) {
            const char byte = static_cast<char>(b);
            const QString one = decoder.decode(QByteArrayView(&byte, 1));
            decoder.resetState();
            table[static_cast<std::size_t>(b)] = one.size() == 1 ? one[0] : QChar(QChar::ReplacementCharacter);
        }
        return table;
    }();
    return chars;
}

// Appends one line's bytes as text; every CR is dropped (a CR before LF ends the line with it, a lone one is
// noise). Returns where the text now ends.
QChar* decodeLine(QByteArrayView bytes, QChar* out)
{
    const auto& chars = cp1251Chars();
    for (const char c : bytes) {
        if (c != '\r')
            *out++ = chars[static_cast<unsigned char>(c)];
    }
    return out;
}

std::string nativePath(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

// Ranks into `rows` every entry of the file that they do not hold, compared as a multiset of entries. Each one
// goes below the last row that scores no more than it, as the ranking of a new entry would place it.
void mergeMissing(std::vector<ResultRow>& rows, const std::vector<ResultRow>& onDisk, const TimeFormat& format)
{
    QHash<QString, int> held;
    for (const ResultRow& row : rows)
        ++held[row.EntryKey()];
    for (const ResultRow& entry : onDisk) {
        int& count = held[entry.EntryKey()];
        if (count > 0) {
            --count;
            continue;
        }
        const double score = RowScore(entry, format);
        std::size_t at = rows.size();
        while (at > 0 && score < RowScore(rows[at - 1], format))
            --at;
        rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(at), entry);
    }
}

} // namespace

QByteArray EncodeCp1251(const QString& text)
{
    QStringEncoder encoder("windows-1251");
    QStringDecoder decoder("windows-1251");
    QByteArray bytes = encoder.encode(text);
    if (decoder.decode(bytes) == text)
        return bytes;
    // The encoder's own substitute (Ctrl-Z) would end the file at the next read: take each code point alone.
    bytes.clear();
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype width = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString one = text.mid(i, width);
        QStringEncoder single("windows-1251");
        const QByteArray encoded = single.encode(one);
        const bool held = encoded.size() == 1 && !single.hasError() && QStringDecoder("windows-1251").decode(encoded) == one;
        bytes.append(held ? encoded : QByteArray("?"));
        i += width;
    }
    return bytes;
}

QString DecodeCp1251(QByteArrayView bytes)
{
    QStringDecoder decoder("windows-1251");
    return decoder.decode(bytes);
}

std::vector<ResultRow> ParseResultRows(QByteArrayView bytes)
{
    if (const qsizetype end = bytes.indexOf(CtrlZ); end >= 0)
        bytes = bytes.first(end);
    const qsizetype lines = bytes.count('\n') + (bytes.isEmpty() || bytes.back() == '\n' ? 0 : 1);
    std::vector<ResultRow> rows;
    rows.reserve(static_cast<std::size_t>((lines + 3) / 4));
    for (qsizetype start = 0; start < bytes.size();) {
        // One entry: up to four lines, decoded straight into the row's one string after its place.
        std::array<QByteArrayView, 4> cells;
        for (QByteArrayView& cell : cells) {
            if (start >= bytes.size())
                break;
            qsizetype end = bytes.indexOf('\n', start);
            if (end < 0)
                end = bytes.size();
            cell = bytes.sliced(start, end - start);
            start = end + 1;
        }
        const QString place = QString::number(rows.size() + 1);
        qsizetype length = place.size();
        for (const QByteArrayView& cell : cells)
            length += cell.size();
        QString text(length, Qt::Uninitialized);
        QChar* out = std::copy(place.begin(), place.end(), text.data());
        ResultRow::Ends ends{};
        ends[PlaceColumn] = static_cast<int>(place.size());
        for (std::size_t c = 0; c < cells.size(); ++c) {
            out = decodeLine(cells[c], out);
            ends[c + 1] = static_cast<int>(out - text.constData());
        }
        text.truncate(out - text.constData());
        rows.emplace_back(std::move(text), ends);
    }
    return rows;
}

std::optional<std::vector<ResultRow>> ReadResultsFile(const QString& path)
{
    const ReadOnlyFile file(nativePath(path));
    switch (file.kind()) {
    case ReadOnlyFile::Kind::Missing:
    case ReadOnlyFile::Kind::Directory: return std::nullopt;
    case ReadOnlyFile::Kind::NotRegular: throw InOutError::accessDenied();
    case ReadOnlyFile::Kind::Regular: break;
    }
    const auto tooLarge = [&] {
        return FileRefused(QStringLiteral("Файл результатов «%1» слишком велик (больше %2 МБ): он не будет ни "
                                          "прочитан, ни перезаписан.")
                               .arg(path)
                               .arg(MaxResultsFileBytes / 1024 / 1024)
                               .toStdString());
    };
    if (file.size() > MaxResultsFileBytes)
        throw tooLarge();
    // One byte more than it had tells a file that grew since it was opened, and whether it passed the bound.
    const std::string bytes = file.Read(0, file.size() + 1);
    if (bytes.size() > MaxResultsFileBytes)
        throw tooLarge();
    return ParseResultRows(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

void LoadResults(ResultsTable& table, const QString& path)
{
    // The table starts over at one numbered row whether or not the file can be read.
    table.SetRowCount(1);
    table.SetCell(PlaceColumn, 0, QStringLiteral("1"));
    auto rows = ReadResultsFile(path);
    if (rows && !rows->empty())
        table.ReplaceRows(std::move(*rows));
}

void SaveResults(ResultsTable& table, const QString& path, const TimeFormat& format)
{
    const FileLock lock(nativePath(path));
    std::vector<ResultRow> rows = table.Rows();
    if (const auto onDisk = ReadResultsFile(path))
        mergeMissing(rows, *onDisk, format);

    std::vector<ResultRow> kept;
    QByteArray text;
    for (ResultRow& row : rows) {
        if (kept.size() == static_cast<std::size_t>(RankedRows))
            break;
        if (row.Cell(NameColumn).isEmpty())
            continue;
        for (int c = NameColumn; c <= TimeColumn; ++c)
            text += EncodeCp1251(row.Cell(c).toString()) + "\r\n";
        row.SetCell(PlaceColumn, QString::number(kept.size() + 1));
        kept.push_back(std::move(row));
    }
    ReplaceFile(nativePath(path), std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
    if (kept.empty()) {
        kept.emplace_back();
        kept.back().SetCell(PlaceColumn, QStringLiteral("1"));
    }
    table.ReplaceRows(std::move(kept));
}

} // namespace zertanki
