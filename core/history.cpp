// The history file: its line format, the checked append and the bounded read.
#include "history.h"

#include "files.h"
#include "notation.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <functional>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zertanki {
namespace {

// How long an append waits for another copy's append; it runs off the window's thread.
constexpr auto AppendPatience = std::chrono::seconds(10);

// Writes every byte, going on after an interrupted call; the failing call's error number, or 0.
int writeAll(int fd, std::string_view bytes)
{
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        done += static_cast<std::size_t>(written);
    }
    return 0;
}

[[noreturn]] void refuse(const std::string& path, const std::string& cause)
{
    throw HistoryError("История игр " + path + ": " + cause + ".");
}

template <typename Number>
bool readNumber(std::string_view text, Number& out)
{
    if (text.empty())
        return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
    return error == std::errc() && end == text.data() + text.size() && out >= 0;
}

bool plausibleDate(std::string_view date)
{
    // "2026-12-15T21:04:05+03:00", or the same with Z: digits where digits belong.
    if (date.size() < 20 || date.size() > 25 || date[4] != '-' || date[7] != '-' || date[10] != 'T')
        return false;
    for (const std::size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u, 11u, 12u, 14u, 15u, 17u, 18u})
        if (date[i] < '0' || date[i] > '9')
            return false;
    return true;
}

// The moves a solution holds as written ("R3" is three), or none when it is not written in move letters. A line
// whose writer was killed part-way ends in a solution cut short that still reads as moves: only this count,
// checked against the moves column, tells it from a game.
std::optional<std::int64_t> movesWritten(std::string_view solution)
{
    constexpr std::int64_t MaxRun = 1'000'000'000;
    std::int64_t total = 0;
    for (std::size_t i = 0; i < solution.size();) {
        const char c = solution[i++];
        if (c != 'U' && c != 'D' && c != 'L' && c != 'R')
            return std::nullopt;
        std::int64_t run = 1;
        if (i < solution.size() && solution[i] >= '0' && solution[i] <= '9') {
            run = 0;
            for (; i < solution.size() && solution[i] >= '0' && solution[i] <= '9'; ++i) {
                run = run * 10 + (solution[i] - '0');
                if (run > MaxRun)
                    return std::nullopt;
            }
        }
        total += run;
    }
    return total;
}

// The moves' times as written, or none when they do not fit the game: one a move, each a whole number of
// milliseconds, none before the one before it, the last the game's time.
std::optional<std::vector<std::int64_t>> timesWritten(std::string_view text, int moves, std::int64_t timeMs)
{
    std::vector<std::int64_t> times;
    // Reserved by the text's own size too: a moves column that claims more than the text holds costs nothing.
    times.reserve(std::min<std::size_t>(static_cast<std::size_t>(moves), text.size() / 2 + 1));
    std::int64_t previous = 0;
    for (bool more = !text.empty(); more;) {
        const std::size_t space = text.find(' ');
        std::int64_t at = 0;
        if (!readNumber(text.substr(0, space), at) || at < previous || at > timeMs ||
            times.size() == static_cast<std::size_t>(moves))
            return std::nullopt;
        times.push_back(at);
        previous = at;
        more = space != std::string_view::npos;
        if (more)
            text.remove_prefix(space + 1);
    }
    // The last move ends the game: its time is the game's, which also tells a number cut short at the line's end.
    if (times.size() != static_cast<std::size_t>(moves) || (!times.empty() && times.back() != timeMs))
        return std::nullopt;
    return times;
}

// Whether the first bytes of a file are the header whole, up to its line end.
bool beginsWithHeader(std::string_view head, std::string_view header)
{
    if (head.substr(0, header.size()) != header)
        return false;
    const std::string_view after = head.substr(header.size());
    return after.empty() || after[0] == '\n' || after[0] == '\r';
}

// Which columns a file takes, from its first bytes: the eleven or ten columns' header whole, or else nine.
HistoryColumns columnsOf(std::string_view head)
{
    if (beginsWithHeader(head, HistoryHeaderEleven))
        return HistoryColumns::Eleven;
    return beginsWithHeader(head, HistoryHeader) ? HistoryColumns::Ten : HistoryColumns::Nine;
}

bool isHeader(std::string_view line)
{
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return line == HistoryHeader || line == HistoryHeaderNine || line == HistoryHeaderEleven;
}

// Splits lines as they arrive, keeping at most one line's worth of bytes, and hands each one that may be a game
// to the sink with where it starts in the file (none for a line too long to be one); blank lines and the header
// are not games, nor damage.
using LineSink = std::function<void(std::optional<std::string_view> line, std::uint64_t place)>;

class LineSplitter {
public:
    explicit LineSplitter(LineSink sink) : sink_(std::move(sink)) {}

    void feed(std::string_view bytes)
    {
        while (!bytes.empty()) {
            const std::size_t end = bytes.find('\n');
            const std::string_view piece = bytes.substr(0, end);
            if (end != std::string_view::npos && line_.empty() && !tooLong_ && piece.size() <= MaxHistoryLine) {
                // A whole line within the bytes read: parsed where it lies, without a copy.
                take(piece);
                consume(bytes, end + 1);
                continue;
            }
            if (!tooLong_ && line_.size() + piece.size() > MaxHistoryLine) {
                tooLong_ = true;
                line_.clear();
            }
            if (!tooLong_)
                line_.append(piece);
            if (end == std::string_view::npos) {
                consume(bytes, bytes.size());
                return;
            }
            take(line_);
            consume(bytes, end + 1);
        }
    }

    void finish()
    {
        if (!line_.empty() || tooLong_)
            take(line_);
    }

private:
    void consume(std::string_view& bytes, std::size_t count)
    {
        bytes.remove_prefix(count);
        read_ += count;
        if (ended_) {
            lineStart_ = read_;
            ended_ = false;
        }
    }

    void take(std::string_view line)
    {
        if (tooLong_)
            sink_(std::nullopt, lineStart_);
        else if (!line.empty() && !(first_ && isHeader(line)))
            sink_(line, lineStart_);
        first_ = false;
        tooLong_ = false;
        line_.clear();
        // The next line starts past this one's end, which consume() is about to pass.
        ended_ = true;
    }

    LineSink sink_;
    std::string line_;
    std::uint64_t read_ = 0;
    std::uint64_t lineStart_ = 0;
    bool ended_ = false;
    bool tooLong_ = false;
    bool first_ = true;
};

} // namespace

std::string isoLocalTime(std::time_t when)
{
    std::tm local{};
    ::localtime_r(&when, &local);
    char text[40];
    const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S%z", &local);
    // strftime writes the offset as +0300; ISO 8601's extended form, which the rest of the date uses, is +03:00.
    if (length < 5)
        return std::string(text, length);
    return std::string(text, length - 2) + ':' + std::string(text + length - 2, 2);
}

HistoryEntry historyEntry(const FinishedGame& game, std::string date, std::optional<int> optimal)
{
    HistoryEntry entry;
    entry.date = std::move(date);
    entry.cols = game.cols;
    entry.rows = game.rows;
    entry.tiles = game.tiles;
    entry.timeMs = game.time.count();
    entry.moves = game.moves;
    entry.ranking = game.ranking;
    entry.optimal = optimal;
    entry.start = positionText(game.start);
    entry.solution = movesText(game.solution);
    entry.times.reserve(game.times.size());
    for (const std::chrono::milliseconds at : game.times)
        entry.times.push_back(at.count());
    entry.timing = game.timing;
    return entry;
}

std::string historyLine(const HistoryEntry& entry, HistoryColumns columns)
{
    std::string line;
    line.reserve(entry.date.size() + entry.start.size() + entry.solution.size() + 64);
    line += entry.date;
    line += '\t';
    line += std::to_string(entry.cols) + "x" + std::to_string(entry.rows);
    line += '\t';
    line += tilesName(entry.tiles);
    line += '\t';
    line += std::to_string(entry.timeMs);
    line += '\t';
    line += std::to_string(entry.moves);
    line += '\t';
    line += rankingName(entry.ranking);
    line += '\t';
    if (entry.optimal)
        line += std::to_string(*entry.optimal);
    line += '\t';
    line += entry.start;
    line += '\t';
    line += entry.solution;
    if (columns == HistoryColumns::Nine)
        return line;
    line += '\t';
    const std::size_t withoutTimes = line.size();
    // The timing column after the times needs its own room within the reader's bound.
    const std::size_t room = columns == HistoryColumns::Eleven ? MaxHistoryLine - 16 : MaxHistoryLine;
    for (std::size_t i = 0; i < entry.times.size(); ++i) {
        if (i > 0)
            line += ' ';
        line += std::to_string(entry.times[i]);
        // A line the reader would skip would lose the game; its pace is what gives way.
        if (line.size() > room) {
            line.resize(withoutTimes);
            break;
        }
    }
    if (columns == HistoryColumns::Eleven) {
        line += '\t';
        line += timingName(entry.timing);
    }
    return line;
}

std::optional<HistoryEntry> parseHistoryLine(std::string_view line, HistoryTimes times)
{
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    std::string_view fields[11];
    std::size_t count = 0;
    for (;;) {
        const std::size_t tab = line.find('\t');
        if (count == 11)
            return std::nullopt;
        fields[count++] = line.substr(0, tab);
        if (tab == std::string_view::npos)
            break;
        line.remove_prefix(tab + 1);
    }
    if (count < 9)
        return std::nullopt;

    HistoryEntry entry;
    if (!plausibleDate(fields[0]))
        return std::nullopt;
    entry.date = fields[0];
    const std::string_view board = fields[1];
    const std::size_t x = board.find('x');
    if (x == std::string_view::npos || !readNumber(board.substr(0, x), entry.cols) ||
        !readNumber(board.substr(x + 1), entry.rows) || entry.cols < 3 || entry.cols > 10 || entry.rows < 3 ||
        entry.rows > 10)
        return std::nullopt;
    const auto tiles = tilesFromName(fields[2]);
    const auto ranking = rankingFromName(fields[5]);
    if (!tiles || !ranking || !readNumber(fields[3], entry.timeMs) || !readNumber(fields[4], entry.moves))
        return std::nullopt;
    entry.tiles = *tiles;
    entry.ranking = *ranking;
    if (!fields[6].empty()) {
        int optimal = 0;
        if (!readNumber(fields[6], optimal) || optimal > entry.moves)
            return std::nullopt;
        entry.optimal = optimal;
    }
    const auto start = parsePosition(fields[7]);
    if (!start || start->cols != entry.cols || start->rows != entry.rows || movesWritten(fields[8]) != entry.moves)
        return std::nullopt;
    entry.start = fields[7];
    entry.solution = fields[8];
    if (count == 11) {
        const auto timing = timingFromName(fields[10]);
        if (!timing)
            return std::nullopt;
        entry.timing = *timing;
    }
    if (count >= 10 && times == HistoryTimes::Keep) {
        if (auto written = timesWritten(fields[9], entry.moves, entry.timeMs))
            entry.times = std::move(*written);
    }
    return entry;
}

void appendHistory(const std::string& path, const HistoryEntry& entry, const std::function<bool()>& keepWaiting)
{
    // The type is looked at first: opening a FIFO or a device for writing may wait or act.
    struct stat before {};
    const bool existed = ::stat(path.c_str(), &before) == 0;
    if (existed && !S_ISREG(before.st_mode))
        refuse(path, S_ISDIR(before.st_mode) ? "это папка" : "это не обычный файл");
    const int fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0)
        refuse(path, errorCause(errno));
    const auto fail = [&](int code) {
        ::close(fd);
        refuse(path, errorCause(code));
    };
    struct stat status {};
    if (::fstat(fd, &status) != 0)
        fail(errno);
    if (!S_ISREG(status.st_mode)) {
        ::close(fd);
        refuse(path, "это не обычный файл");
    }
    // Another copy appending at the same moment waits its turn; the kernel drops the lock of one that dies.
    const LockWait wait = waitForLock(fd, AppendPatience, keepWaiting);
    switch (wait.outcome) {
    case LockWait::Outcome::Taken: break;
    case LockWait::Outcome::Failed: fail(wait.error); break;
    case LockWait::Outcome::Busy:
        ::close(fd);
        refuse(path, "другая копия игры не отпускает файл");
    case LockWait::Outcome::Stopped:
        ::close(fd);
        throw HistoryDeferred("История игр " + path + ": файл занят другой программой.");
    }
    if (::fstat(fd, &status) != 0)
        fail(errno);
    std::string bytes;
    HistoryColumns columns = HistoryColumns::Ten;
    if (status.st_size == 0) {
        columns = entry.timing == Timing::FromFirstMove ? HistoryColumns::Eleven : HistoryColumns::Ten;
        bytes = std::string(columns == HistoryColumns::Eleven ? HistoryHeaderEleven : HistoryHeader) + "\n";
    } else {
        char head[128];
        static_assert(sizeof head > std::char_traits<char>::length(HistoryHeaderEleven) + 1);
        const ssize_t got = ::pread(fd, head, sizeof head, 0);
        if (got < 0)
            fail(errno);
        columns = columnsOf(std::string_view(head, static_cast<std::size_t>(got)));
        // A line cut short by a crash stays as it is; this game starts on a line of its own.
        char last = '\n';
        if (::pread(fd, &last, 1, status.st_size - 1) != 1)
            fail(errno ? errno : EIO);
        if (last != '\n')
            bytes.push_back('\n');
    }
    bytes += historyLine(entry, columns);
    bytes += '\n';
    if (const int error = writeAll(fd, bytes); error != 0)
        fail(error);
    if (::fdatasync(fd) != 0)
        fail(errno);
    if (::close(fd) != 0)
        refuse(path, errorCause(errno));
    if (!existed) {
        // A new file counts once its name is on the disk too.
        try {
            syncFolderOf(path);
        } catch (const InOutError& error) {
            refuse(path, std::string("папка не записана на диск (") + error.what() + ")");
        }
    }
}

namespace {

LineSink collect(HistoryRead& out, HistoryTimes times)
{
    return [&out, times](std::optional<std::string_view> line, std::uint64_t) {
        if (!line)
            ++out.skipped;
        else if (auto entry = parseHistoryLine(*line, times))
            out.games.push_back(std::move(*entry));
        else
            ++out.skipped;
    };
}

// The piece of the file a read takes at a time.
constexpr std::size_t ReadPiece = 1u << 20;

// Every line of a regular history, streamed to the sink; goOn may stop it after any piece.
void streamLines(const ReadOnlyFile& file, LineSink sink, const HistoryStream::GoOn& goOn)
{
    LineSplitter lines(std::move(sink));
    std::string chunk(ReadPiece, '\0');
    for (std::uint64_t offset = 0; offset < file.size();) {
        const std::size_t got = file.readInto(offset, chunk.data(), std::min<std::uint64_t>(chunk.size(), file.size() - offset));
        if (got == 0)
            break;
        lines.feed(std::string_view(chunk.data(), got));
        offset += got;
        if (goOn && !goOn(offset))
            return;
    }
    lines.finish();
}

// The history at path opened, or none when it is missing; anything but a regular file is refused.
std::unique_ptr<ReadOnlyFile> openHistory(const std::string& path)
{
    try {
        auto file = std::make_unique<ReadOnlyFile>(path);
        switch (file->kind()) {
        case ReadOnlyFile::Kind::Missing: return nullptr;
        case ReadOnlyFile::Kind::Directory: refuse(path, "это папка");
        case ReadOnlyFile::Kind::NotRegular: refuse(path, "это не обычный файл");
        case ReadOnlyFile::Kind::Regular: break;
        }
        return file;
    } catch (const InOutError& error) {
        refuse(path, std::string("не читается (") + error.what() + ")");
    }
}

} // namespace

HistoryStream::HistoryStream(const std::string& path) : path_(path), file_(openHistory(path)) {}

HistoryStream::~HistoryStream() = default;

std::uint64_t HistoryStream::size() const
{
    return file_ ? file_->size() : 0;
}

std::size_t HistoryStream::read(const GameSink& game, const GoOn& goOn) const
{
    std::size_t skipped = 0;
    if (!file_)
        return skipped;
    try {
        streamLines(
            *file_,
            [&](std::optional<std::string_view> line, std::uint64_t place) {
                std::optional<HistoryEntry> entry;
                if (line)
                    entry = parseHistoryLine(*line, HistoryTimes::Skip);
                if (entry)
                    game(*entry, place);
                else
                    ++skipped;
            },
            goOn);
    } catch (const InOutError& error) {
        refuse(path_, std::string("не читается (") + error.what() + ")");
    }
    return skipped;
}

std::optional<HistoryEntry> HistoryStream::gameAt(std::uint64_t place) const
{
    if (!file_ || place >= file_->size())
        return std::nullopt;
    // The line without its times, which are most of a long line and not needed for a game whole: up to the tab
    // that opens them, then, past them, the timing that an eleven-column line ends with.
    std::string line;
    std::string timing;
    constexpr std::size_t MaxTimingName = 32;
    char piece[4096];
    int tabs = 0;
    const auto game = [&]() -> std::optional<HistoryEntry> {
        if (tabs == 10)
            line += "\t\t" + timing;
        return parseHistoryLine(line, HistoryTimes::Skip);
    };
    try {
        std::uint64_t scanned = 0;
        for (std::uint64_t at = place; at < file_->size();) {
            const std::size_t got = file_->readInto(at, piece, std::min<std::uint64_t>(sizeof piece, file_->size() - at));
            if (got == 0)
                break;
            at += got;
            for (std::size_t i = 0; i < got; ++i) {
                const char c = piece[i];
                if (c == '\n')
                    return game();
                if (++scanned > MaxHistoryLine || timing.size() > MaxTimingName)
                    return std::nullopt;
                if (c == '\t' && tabs < 10) {
                    // The tabs between the first nine fields stay; the times' own are left out with them.
                    if (++tabs < 9)
                        line += c;
                } else if (tabs < 9) {
                    line += c;
                } else if (tabs == 10) {
                    timing += c;
                }
            }
        }
    } catch (const InOutError& error) {
        refuse(path_, std::string("не читается (") + error.what() + ")");
    }
    return game();
}

HistoryRead parseHistory(std::string_view bytes, HistoryTimes times)
{
    HistoryRead out;
    LineSplitter lines(collect(out, times));
    lines.feed(bytes);
    lines.finish();
    return out;
}

HistoryRead readHistory(const std::string& path, HistoryTimes times)
{
    HistoryRead out;
    const std::unique_ptr<ReadOnlyFile> file = openHistory(path);
    if (!file)
        return out;
    if (file->size() > MaxHistoryBytes)
        refuse(path, "файл больше 256 МБ, он не читается целиком");
    try {
        streamLines(*file, collect(out, times), {});
    } catch (const InOutError& error) {
        refuse(path, std::string("не читается (") + error.what() + ")");
    }
    return out;
}

std::vector<std::int64_t> historyTimes(const std::string& path, const HistoryEntry& game)
{
    // The game's line as the game writes it, up to its times: a line that begins so is the game.
    const std::string key = historyLine(game, HistoryColumns::Nine) + '\t';
    std::vector<std::int64_t> times;
    const std::unique_ptr<ReadOnlyFile> file = openHistory(path);
    if (!file)
        return times;
    try {
        streamLines(
            *file,
            [&](std::optional<std::string_view> line, std::uint64_t) {
                if (!times.empty() || !line || line->substr(0, key.size()) != key)
                    return;
                if (auto entry = parseHistoryLine(*line))
                    times = std::move(entry->times);
            },
            [&](std::uint64_t) { return times.empty(); });
    } catch (const InOutError& error) {
        refuse(path, std::string("не читается (") + error.what() + ")");
    }
    return times;
}

std::string pendingHistoryPath(const std::string& path)
{
    return path + ".pending";
}

void keepPendingGames(const std::string& pendingPath, const std::vector<HistoryEntry>& entries)
{
    std::string bytes;
    for (const HistoryEntry& entry : entries)
        bytes += historyLine(entry, entry.timing == Timing::FromFirstMove ? HistoryColumns::Eleven : HistoryColumns::Ten) +
                 "\n";
    const int fd = ::open(pendingPath.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0)
        refuse(pendingPath, errorCause(errno));
    const auto fail = [&](int code) {
        ::close(fd);
        refuse(pendingPath, errorCause(code));
    };
    struct stat status {};
    if (::fstat(fd, &status) != 0)
        fail(errno);
    if (!S_ISREG(status.st_mode) || status.st_nlink != 1)
        fail(ENXIO);
    if (const int error = writeAll(fd, bytes); error != 0)
        fail(error);
    if (::fsync(fd) != 0)
        fail(errno);
    if (::close(fd) != 0)
        refuse(pendingPath, errorCause(errno));
}

PendingGames claimPendingGames(const std::string& pendingPath)
{
    PendingGames pending;
    struct stat status {};
    if (::lstat(pendingPath.c_str(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_nlink != 1 ||
        static_cast<std::uint64_t>(status.st_size) > MaxPendingBytes)
        return pending;
    const std::string claimed = pendingPath + "." + std::to_string(::getpid());
    if (::rename(pendingPath.c_str(), claimed.c_str()) != 0)
        return pending;
    try {
        const ReadOnlyFile file(claimed, false);
        std::string bytes(static_cast<std::size_t>(file.size()), '\0');
        bytes.resize(file.readInto(0, bytes.data(), bytes.size()));
        pending.games = parseHistory(bytes).games;
    } catch (const std::exception&) {
        // Unreadable: left under its claimed name for the player to look at.
        return pending;
    }
    pending.claimedPath = claimed;
    return pending;
}

} // namespace zertanki
