// Reading and writing the results file.
#include "resultsfile.h"

#include "core/errors.h"
#include "core/files.h"
#include "scoring.h"

#include <QFile>
#include <QHash>
#include <QStringDecoder>

#include <algorithm>
#include <array>

namespace zertanki {
namespace {

// Windows-1251 both ways, taken from the codec once: a single-byte code page maps each byte to one character, so
// lines decode straight from the file's bytes, and a name encodes without a converter per character.
struct CodePage {
    std::array<QChar, 256> chars{};
    QHash<char16_t, char> bytes;
};

const CodePage& cp1251()
{
    static const CodePage page = [] {
        CodePage made;
        QStringDecoder decoder("windows-1251");
        for (int b = 0; b < 256; ++b) {
            const char byte = static_cast<char>(b);
            const QString one = decoder.decode(QByteArrayView(&byte, 1));
            decoder.resetState();
            // A byte the code page leaves undefined reads as the replacement character and is never written.
            const bool defined = one.size() == 1 && one[0] != QChar(QChar::ReplacementCharacter);
            made.chars[static_cast<std::size_t>(b)] = defined ? one[0] : QChar(QChar::ReplacementCharacter);
            if (defined)
                made.bytes.insert(one[0].unicode(), byte);
        }
        return made;
    }();
    return page;
}

std::string nativePath(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

FileRefused tooLargeToKeep(const QString& path)
{
    return FileRefused(QStringLiteral("Результаты не сохранены: файл «%1» стал бы больше %2 МБ, и игра не смогла бы "
                                      "его прочитать.")
                           .arg(path)
                           .arg(MaxResultsFileBytes / 1024 / 1024)
                           .toStdString());
}

// The entries the file gained since this run last read or wrote it: those of the file beyond the ones this run
// knows, counted as a multiset of stored entries, so that two equal results of two copies are two entries.
std::vector<ResultRow> addedByOthers(const std::vector<ResultRow>& onDisk, const std::vector<QByteArray>& known)
{
    QHash<QByteArray, int> seen;
    for (const QByteArray& entry : known)
        ++seen[entry];
    std::vector<ResultRow> added;
    for (const ResultRow& row : onDisk) {
        int& count = seen[storedEntry(row)];
        if (count > 0)
            --count;
        else
            added.push_back(row);
    }
    return added;
}

// Ranks the other copies' entries into the ranked `rows`, each below every row that scores no more than it, as
// the ranking of a new entry would place it: every score worked out once, the two lists merged, n log n.
void rankIn(std::vector<ResultRow>& rows, std::vector<ResultRow> added, const TimeFormat& format)
{
    if (added.empty())
        return;
    std::vector<std::pair<double, ResultRow>> theirs;
    theirs.reserve(added.size());
    for (ResultRow& row : added)
        theirs.emplace_back(rowScore(row, format), std::move(row));
    std::stable_sort(theirs.begin(), theirs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<ResultRow> merged;
    merged.reserve(rows.size() + theirs.size());
    auto next = theirs.begin();
    for (ResultRow& row : rows) {
        const double score = rowScore(row, format);
        for (; next != theirs.end() && next->first < score; ++next)
            merged.push_back(std::move(next->second));
        merged.push_back(std::move(row));
    }
    for (; next != theirs.end(); ++next)
        merged.push_back(std::move(next->second));
    rows = std::move(merged);
}

} // namespace

QByteArray encodeCp1251(const QString& text)
{
    // "?" for what the code page cannot hold, never the encoder's own substitute, Ctrl-Z, which would end the
    // file at the next read; a character outside the basic plane is one "?".
    const auto& bytes = cp1251().bytes;
    QByteArray encoded;
    encoded.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        encoded.append(bytes.value(text[i].unicode(), '?'));
    }
    return encoded;
}

QString decodeCp1251(QByteArrayView bytes)
{
    const auto& chars = cp1251().chars;
    QString decoded(bytes.size(), Qt::Uninitialized);
    std::transform(bytes.begin(), bytes.end(), decoded.begin(),
                   [&](char c) { return chars[static_cast<unsigned char>(c)]; });
    return decoded;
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
        const auto& chars = cp1251().chars;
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

QByteArray storedEntry(const ResultRow& row)
{
    QByteArray stored;
    for (int c = NameColumn; c <= TimeColumn; ++c)
        stored += encodeCp1251(row.cell(c).toString()) + "\r\n";
    return stored;
}

std::vector<ResultRow> parseResultRows(QByteArrayView bytes)
{
    RowBuilder builder(bytes.size(), bytes.count('\n') + 1);
    builder.Feed(bytes);
    return builder.Finish();
}

std::optional<std::vector<ResultRow>> readResultsFile(const QString& path)
{
    const ReadOnlyFile file(nativePath(path));
    switch (file.kind()) {
    case ReadOnlyFile::Kind::Missing:
    case ReadOnlyFile::Kind::Directory: return std::nullopt;
    case ReadOnlyFile::Kind::NotRegular: throw InOutError::accessDenied();
    case ReadOnlyFile::Kind::Regular: break;
    }
    if (file.size() > MaxResultsFileBytes)
        throw FileRefused(QStringLiteral("Файл результатов «%1» слишком велик (больше %2 МБ): он не будет ни "
                                         "прочитан, ни перезаписан.")
                              .arg(path)
                              .arg(MaxResultsFileBytes / 1024 / 1024)
                              .toStdString());
    // Streamed twice through one small buffer: once to count the lines, once to lay them out, so the file is
    // never held whole beside its rows. A file that grows meanwhile is read only as far as it first reached.
    const auto size = static_cast<std::size_t>(file.size());
    std::vector<char> buffer(ReadChunk);
    const auto each = [&](auto&& use) {
        for (std::size_t offset = 0; offset < size;) {
            const std::size_t got = file.readInto(offset, buffer.data(), std::min(ReadChunk, size - offset));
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

void loadResults(ResultsTable& table, const QString& path)
{
    // The table starts over at one numbered row whether or not the file can be read.
    table.setRowCount(1);
    table.setCell(PlaceColumn, 0, QStringLiteral("1"));
    table.setFileEntries({});
    auto rows = readResultsFile(path);
    if (!rows || rows->empty())
        return;
    std::vector<QByteArray> entries;
    entries.reserve(rows->size());
    for (const ResultRow& row : *rows)
        entries.push_back(storedEntry(row));
    table.setFileEntries(std::move(entries));
    table.replaceRows(std::move(*rows));
}

void saveResults(ResultsTable& table, const QString& path, const TimeFormat& format,
                 const std::function<void()>& whileWaiting)
{
    // Locked, read and written where the file really is: two names linked to one file share one lock.
    const std::string target = realFile(nativePath(path));
    const FileLock lock(target, whileWaiting);
    std::vector<ResultRow> rows = table.allRows();
    if (const auto onDisk = readResultsFile(QFile::decodeName(QByteArray::fromStdString(target))))
        rankIn(rows, addedByOthers(*onDisk, table.fileEntries()), format);

    std::vector<ResultRow> kept;
    std::vector<QByteArray> written;
    QByteArray text;
    for (ResultRow& row : rows) {
        if (kept.size() == static_cast<std::size_t>(RankedRows))
            break;
        if (row.cell(NameColumn).isEmpty())
            continue;
        written.push_back(storedEntry(row));
        text += written.back();
        row.setCell(PlaceColumn, QString::number(kept.size() + 1));
        kept.push_back(std::move(row));
    }
    // What the next start would refuse is never written: the file stays as it was.
    if (static_cast<std::uint64_t>(text.size()) > MaxResultsFileBytes)
        throw tooLargeToKeep(path);
    replaceFile(target, std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
    table.setFileEntries(std::move(written));
    if (kept.empty()) {
        kept.emplace_back();
        kept.back().setCell(PlaceColumn, QStringLiteral("1"));
    }
    table.replaceRows(std::move(kept));
}

} // namespace zertanki
