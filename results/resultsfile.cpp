// Reading and writing the results file.
#include "resultsfile.h"

#include "core/checksum.h"
#include "core/errors.h"
#include "core/files.h"
#include "scoring.h"

#include <QFile>
#include <QHash>
#include <QStringDecoder>

#include <algorithm>
#include <limits>
#include <array>
#include <unordered_map>

namespace zertanki {
namespace {

// Windows-1251 both ways, taken from the codec once: a single-byte code page maps each byte to one character, so
// lines decode straight from the file's bytes, and a name encodes without a converter per character.
struct CodePage {
    std::array<QChar, 256> chars{};
    // Every UTF-16 unit's byte, "?" where the code page has none.
    std::array<char, 65536> bytes{};
};

const CodePage& cp1251()
{
    static const CodePage page = [] {
        CodePage made;
        made.bytes.fill('?');
        QStringDecoder decoder("windows-1251");
        for (int b = 0; b < 256; ++b) {
            const char byte = static_cast<char>(b);
            const QString one = decoder.decode(QByteArrayView(&byte, 1));
            decoder.resetState();
            // A byte the code page leaves undefined reads as the replacement character and is never written.
            const bool defined = one.size() == 1 && one[0] != QChar(QChar::ReplacementCharacter);
            made.chars[static_cast<std::size_t>(b)] = defined ? one[0] : QChar(QChar::ReplacementCharacter);
            if (defined)
                made.bytes[one[0].unicode()] = byte;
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

// The named entries the file gained since this run last read or wrote it: those of the file beyond the ones this
// run knows, counted as a multiset of stored entries, so that two equal results of two copies are two entries.
std::vector<ResultRow> addedByOthers(const std::vector<ResultRow>& onDisk, const std::vector<std::uint64_t>& known)
{
    std::unordered_map<std::uint64_t, int> seen;
    seen.reserve(known.size());
    for (const std::uint64_t entry : known)
        ++seen[entry];
    std::vector<ResultRow> added;
    for (const ResultRow& row : onDisk) {
        if (row.cell(NameColumn).isEmpty())
            continue;
        const auto found = seen.find(storedEntryHash(row));
        if (found != seen.end() && found->second > 0)
            --found->second;
        else
            added.push_back(row);
    }
    return added;
}

// The first `count` named rows of the table ranked with the other copies' entries, each of those placed below
// every row that scores no more than it, as the ranking of a new entry would place it. Only what can reach the
// first `count` is scored and sorted: n log n at worst, whatever the size of the file.
std::vector<ResultRow> bestNamed(const std::vector<ResultRow>& ours, std::vector<ResultRow> added,
                                 const TimeFormat& format, std::size_t count)
{
    // A save never fails on an entry it cannot score (the ranking has said so already): the table's own are
    // written as the table holds them, and no other copy's entry goes before one of them; another copy's keeps
    // its place after the scored ones.
    const auto scoreOr = [&](const ResultRow& row, double unscored) {
        try {
            return rowScore(row, format);
        } catch (const PlatformError&) {
            return unscored;
        }
    };
    constexpr double Infinity = std::numeric_limits<double>::infinity();
    std::vector<std::pair<double, ResultRow>> theirs;
    theirs.reserve(added.size());
    for (ResultRow& row : added)
        theirs.emplace_back(scoreOr(row, Infinity), std::move(row));
    const auto better = [](const auto& a, const auto& b) { return a.first < b.first; };
    std::stable_sort(theirs.begin(), theirs.end(), better);
    std::vector<ResultRow> best;
    auto next = theirs.begin();
    for (const ResultRow& row : ours) {
        if (best.size() == count)
            return best;
        if (row.cell(NameColumn).isEmpty())
            continue;
        const double score = scoreOr(row, -Infinity);
        for (; next != theirs.end() && next->first < score && best.size() < count; ++next)
            best.push_back(std::move(next->second));
        if (best.size() < count)
            best.push_back(row);
    }
    for (; next != theirs.end() && best.size() < count; ++next)
        best.push_back(std::move(next->second));
    return best;
}

// Hands each Windows-1251 byte of a text to `take`: "?" for what the code page cannot hold, never the encoder's
// own substitute, Ctrl-Z, which would end the file at the next read; a character outside the basic plane is one
// "?".
template <typename Take>
void eachCp1251Byte(QStringView text, Take&& take)
{
    const auto& bytes = cp1251().bytes;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            ++i;
            take('?');
            continue;
        }
        take(bytes[text[i].unicode()]);
    }
}

} // namespace

QByteArray encodeCp1251(const QString& text)
{
    QByteArray encoded;
    encoded.reserve(text.size());
    eachCp1251Byte(text, [&](char byte) { encoded.append(byte); });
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
    }

    // Takes the next bytes; everything after a Ctrl-Z is ignored.
    void feed(QByteArrayView bytes)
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

    std::vector<ResultRow> finish()
    {
        // A last line without a line end still counts; a short last entry leaves its last cells empty.
        if (open_) {
            for (int c = cell_; c < ResultColumnCount; ++c)
                ends_[static_cast<std::size_t>(c)] = position() - rowStart_;
            closeRow();
        }
        text_->truncate(position());
        text_->squeeze();
        rows_.shrink_to_fit();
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
        if (opened_ == maxRows_)
            return false;
        ++opened_;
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
        if (++cell_ == ResultColumnCount)
            closeRow();
    }

    // Keeps the row unless all four of its lines are empty: such a row holds no entry, is never saved, and a
    // file of nothing but empty lines would otherwise cost a row each.
    void closeRow()
    {
        open_ = false;
        if (ends_[PlaceColumn] == ends_[TimeColumn]) {
            out_ = text_->data() + rowStart_;
            return;
        }
        rows_.emplace_back(text_, rowStart_, ends_);
    }

    std::shared_ptr<QString> text_;
    QChar* out_;
    std::size_t maxRows_;
    std::size_t opened_ = 0;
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

std::uint64_t storedEntryHash(const ResultRow& row)
{
    // Over the bytes storedEntry would make, without making them.
    Fnv1a hash;
    const auto mix = [&](char byte) { hash.add(static_cast<unsigned char>(byte)); };
    for (int c = NameColumn; c <= TimeColumn; ++c) {
        eachCp1251Byte(row.cell(c), mix);
        hash.add('\r');
        hash.add('\n');
    }
    return hash.value();
}

std::vector<ResultRow> parseResultRows(QByteArrayView bytes)
{
    RowBuilder builder(bytes.size(), bytes.count('\n') + 1);
    builder.feed(bytes);
    return builder.finish();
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
    each([&](QByteArrayView chunk) { builder.feed(chunk); });
    return builder.finish();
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
    std::vector<std::uint64_t> entries;
    entries.reserve(rows->size());
    for (const ResultRow& row : *rows)
        entries.push_back(storedEntryHash(row));
    table.setFileEntries(std::move(entries));
    table.replaceRows(std::move(*rows));
}

void saveResults(ResultsTable& table, const QString& path, const TimeFormat& format,
                 const std::function<void()>& whileWaiting)
{
    // Locked, read and written where the file really is: two names linked to one file share one lock.
    const std::string target = realFile(nativePath(path));
    const FileLock lock(target, whileWaiting);
    std::vector<ResultRow> added;
    if (const auto onDisk = readResultsFile(QFile::decodeName(QByteArray::fromStdString(target))))
        added = addedByOthers(*onDisk, table.fileEntries());
    std::vector<ResultRow> kept = bestNamed(table.allRows(), std::move(added), format, RankedRows);

    std::vector<std::uint64_t> written;
    QByteArray text;
    for (std::size_t r = 0; r < kept.size(); ++r) {
        written.push_back(storedEntryHash(kept[r]));
        text += storedEntry(kept[r]);
        kept[r].setCell(PlaceColumn, QString::number(r + 1));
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
