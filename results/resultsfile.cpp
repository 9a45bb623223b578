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

namespace {

// Lays a results file's lines out four to a row as its bytes arrive, decoding them into one string that all the
// rows share. Sized up front from the file's length and line count, so nothing is copied as it grows.
class RowBuilder {
public:
    RowBuilder(qsizetype bytes, qsizetype lines)
        : text_(std::make_shared<QString>(bytes + (lines / 4 + 1) * MaxPlaceDigits, Qt::Uninitialized)),
          out_(text_->data()), maxRows_(static_cast<std::size_t>(lines / 4 + 1))
    {
        rows_.reserve(maxRows_);
    }

    // Takes the next bytes; everything after a Ctrl-Z is ignored.
    void Feed(QByteArrayView bytes)
    {
        const auto& chars = cp1251Chars();
        for (const char c : bytes) {
            if (ended_ || c == CtrlZ) {
                ended_ = true;
                return;
            }
            // A CR before LF ends the line with it; a lone one is noise.
            if (c == '\r')
                continue;
            if (!open_ && !openRow()) {
                ended_ = true;
                return;
            }
            if (c == '\n')
                endCell();
            else
                *out_++ = chars[static_cast<unsigned char>(c)];
        }
    }

    std::vector<ResultRow> Finish()
    {
        // A last line without a line end still counts; a short last entry leaves its last cells empty.
        if (open_) {
            for (int c = cell_; c < ResultColumnCount; ++c)
                ends_[static_cast<std::size_t>(c)] = position() - rowStart_;
            rows_.emplace_back(text_, rowStart_, ends_);
        }
        text_->truncate(position());
        return std::move(rows_);
    }

private:
    // Places count rows, and a file within the size bound holds fewer than ten million.
    static constexpr int MaxPlaceDigits = 7;

    int position() const { return static_cast<int>(out_ - text_->constData()); }

    // Opens the next row, unless the file holds more lines than it did when they were counted: the string has
    // room for the places of the rows counted, and no more.
    bool openRow()
    {
        if (rows_.size() == maxRows_)
            return false;
        rowStart_ = position();
        const QString place = QString::number(rows_.size() + 1);
        out_ = std::copy(place.begin(), place.end(), out_);
        ends_[PlaceColumn] = static_cast<int>(place.size());
        cell_ = NameColumn;
        open_ = true;
        return true;
    }

    void endCell()
    {
        ends_[static_cast<std::size_t>(cell_)] = position() - rowStart_;
        if (++cell_ == ResultColumnCount) {
            rows_.emplace_back(text_, rowStart_, ends_);
            open_ = false;
        }
    }

    std::shared_ptr<QString> text_;
    QChar* out_;
    std::size_t maxRows_;
    std::vector<ResultRow> rows_;
    ResultRow::Ends ends_{};
    int rowStart_ = 0;
    int cell_ = NameColumn;
    bool open_ = false;
    bool ended_ = false;
};

// How much of a file is read at a time while it is laid out.
constexpr std::size_t ReadChunk = 64 * 1024;

} // namespace

std::vector<ResultRow> ParseResultRows(QByteArrayView bytes)
{
    RowBuilder builder(bytes.size(), bytes.count('\n') + 1);
    builder.Feed(bytes);
    return builder.Finish();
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
    // Streamed twice through one small buffer: once to count the lines, once to lay them out, so the file is
    // never held whole beside its rows. A file that grows meanwhile is read only as far as it first reached.
    const auto size = static_cast<std::size_t>(file.size());
    std::vector<char> buffer(ReadChunk);
    const auto each = [&](auto&& use) {
        for (std::size_t offset = 0; offset < size;) {
            const std::size_t got = file.ReadInto(offset, buffer.data(), std::min(ReadChunk, size - offset));
            if (got == 0)
                break;
            use(QByteArrayView(buffer.data(), static_cast<qsizetype>(got)));
            offset += got;
        }
    };
    qsizetype lines = 1;
    each([&](QByteArrayView chunk) { lines += chunk.count('\n'); });
    RowBuilder builder(static_cast<qsizetype>(size), lines);
    each([&](QByteArrayView chunk) { builder.Feed(chunk); });
    return builder.Finish();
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
