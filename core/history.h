// The history of every finished game, games.tsv: one tab-separated line a game, appended under a lock and
// never rewritten, read back skipping whatever it cannot parse.
#pragma once

#include "errors.h"
#include "session.h"

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zertanki {

inline constexpr const char* HistoryFileName = "games.tsv";
// A history made by the game has ten columns, the last the moves' times. The first histories had nine; a file
// that begins with their header keeps getting lines of nine, so that whatever read it before still reads it.
inline constexpr const char* HistoryHeader =
    "date\tboard\ttiles\ttime_ms\tmoves\tranked\toptimal\tstart\tsolution\ttimes";
inline constexpr const char* HistoryHeaderNine = "date\tboard\ttiles\ttime_ms\tmoves\tranked\toptimal\tstart\tsolution";
// An eleventh column names when the game's clock started. A new or empty history gets it with the first game
// timed from its first move, and keeps it; a history of nine or ten columns keeps its own.
inline constexpr const char* HistoryHeaderEleven =
    "date\tboard\ttiles\ttime_ms\tmoves\tranked\toptimal\tstart\tsolution\ttimes\ttiming";
enum class HistoryColumns { Nine, Ten, Eleven };
// readHistory() keeps every game in memory: a history larger than this is reported and not read whole. A
// HistoryStream keeps one line at a time and reads a history of any size.
inline constexpr std::uint64_t MaxHistoryBytes = 256ull << 20;
// Games left pending at exit are a few; a file of them past this is not one the game wrote.
inline constexpr std::uint64_t MaxPendingBytes = 4ull << 20;
// Longer lines are skipped: a 10x10 game of a hundred thousand moves still fits.
inline constexpr std::size_t MaxHistoryLine = 1u << 20;

// A failure with the history, said in Russian with its cause.
class HistoryError : public PlatformError {
public:
    using PlatformError::PlatformError;
};

// One game as the history keeps it.
struct HistoryEntry {
    std::string date;
    int cols = 0;
    int rows = 0;
    Tiles tiles = Tiles::Numbers;
    std::int64_t timeMs = 0;
    int moves = 0;
    Ranking ranking = Ranking::Ranked;
    std::optional<int> optimal;
    // In the players' notation, as stored: the start is checked to be a position of the board when read, the
    // solution to be written in move letters, as many as `moves` (a line cut short is no game); whether it
    // replays is checked when it is replayed.
    std::string start;
    std::string solution;
    // When each move was made, in milliseconds since the start, one a move; empty when not known (a game resumed
    // after an interruption, a line of nine columns, a times column that does not fit its game).
    std::vector<std::int64_t> times;
    // When the clock started; a line without the column was timed from its start.
    Timing timing = Timing::FromStart;

    bool operator==(const HistoryEntry&) const = default;
};

// Local date and time with its offset, to the second: "2026-12-15T21:04:05+03:00".
std::string isoLocalTime(std::time_t when);

// The entry of a finished game, dated and with the fewest moves when known.
HistoryEntry historyEntry(const FinishedGame& game, std::string date, std::optional<int> optimal);
// Its line, without the line end. With ten columns the times are written space-separated ("412 980 1533"), or
// left empty when unknown or when they would make the line longer than a reader takes.
std::string historyLine(const HistoryEntry& entry, HistoryColumns columns = HistoryColumns::Ten);
// What a read keeps of the times column: the times, or nothing. The statistics of a long history need none, and
// the times are most of its bytes: kept, they would double the time and the memory a read takes; historyTimes()
// reads one game's when it is replayed.
enum class HistoryTimes { Keep, Skip };

// A line of nine, ten or eleven columns read back, or none when it is not one the game writes (the headers included).
// A times column that does not fit the game (not one non-decreasing time a move, the last the game's time) is
// ignored: the game is whole without it.
std::optional<HistoryEntry> parseHistoryLine(std::string_view line, HistoryTimes times = HistoryTimes::Keep);

// Appends one line to the history at path: under an exclusive lock on the file, with O_APPEND, on a line of its
// own even when the file was cut short, then synced. A new or empty file gets the ten columns' header and lines
// of ten, or the eleven columns' for a game timed from its first move; a file that begins with the eleven or ten
// columns' header gets lines of as many; one that begins otherwise (the nine columns' header, or no header the
// game knows) gets lines of nine. Only a regular file is written to; a missing file is made. Throws HistoryError
// naming the cause.
// While another holder keeps the file locked it waits up to ten seconds, asking `keepWaiting` now and then: when
// that says no, it gives up with HistoryDeferred, having written nothing.
void appendHistory(const std::string& path, const HistoryEntry& entry,
                   const std::function<bool()>& keepWaiting = {});

// An append given up while the file was held by another: nothing was written, and the game is still to be kept.
class HistoryDeferred : public HistoryError {
public:
    using HistoryError::HistoryError;
};

// Games finished but not yet in the history when the program ended: kept beside it, one history line each, and
// appended to it at the next start.
std::string pendingHistoryPath(const std::string& path);
// Adds the entries to the file of pending games at pendingPath, synced; never through a link. A game timed from
// its first move is kept with its timing column. Throws HistoryError.
void keepPendingGames(const std::string& pendingPath, const std::vector<HistoryEntry>& entries);
// Takes the pending games for this run: the file is renamed to a name of this process's own, so that two copies
// starting at once never both append them, and read (bounded). Returns the games and the name they are kept under
// until written (empty when there are none).
struct PendingGames {
    std::vector<HistoryEntry> games;
    std::string claimedPath;
};
PendingGames claimPendingGames(const std::string& pendingPath);

struct HistoryRead {
    std::vector<HistoryEntry> games;
    // Lines that were not games the game writes: damaged, foreign, cut short or too long.
    std::size_t skipped = 0;
};
// Every game in the history at path, in the order the lines stand; a missing file is an empty history. Throws
// HistoryError for anything but a regular file, for a file over MaxHistoryBytes, and when it cannot be read.
// A reader that needs only figures or places streams it with HistoryStream instead.
HistoryRead readHistory(const std::string& path, HistoryTimes times = HistoryTimes::Keep);
// The same from the bytes of a history.
HistoryRead parseHistory(std::string_view bytes, HistoryTimes times = HistoryTimes::Keep);
// The moves' times of a game read without them: those of the first line in the history at path that is the same
// game written as the game writes it (the file is only ever appended to); empty when none is, or its times are
// not known. Throws HistoryError as readHistory does, but reads a history of any size, one line at a time.
std::vector<std::int64_t> historyTimes(const std::string& path, const HistoryEntry& game);

class ReadOnlyFile;

// The history at path opened for reading one line at a time: whatever its size, a read keeps at most one line
// (MaxHistoryLine) and a piece of the file. Its kind is checked when it is opened, so that a file that is not a
// history is refused at once, and the reading may then go on another thread. The file stays open: the places a
// read gave go on naming the same lines however the name is replaced meanwhile, and a history is only appended
// to. Reading from several threads at once is safe.
class HistoryStream {
public:
    // A missing file is an empty history. Throws HistoryError for anything but a regular file and when it
    // cannot be opened.
    explicit HistoryStream(const std::string& path);
    ~HistoryStream();
    HistoryStream(const HistoryStream&) = delete;
    HistoryStream& operator=(const HistoryStream&) = delete;

    // The bytes there are to read: the file's size when it was opened.
    std::uint64_t size() const;

    // Each game of a read, without its times, and where its line starts in the file.
    using GameSink = std::function<void(const HistoryEntry& game, std::uint64_t place)>;
    // Told after each piece read how many bytes are read so far; a false answer stops the read there.
    using GoOn = std::function<bool(std::uint64_t done)>;
    // Streams every game to the sink, in the order the lines stand, and returns the lines skipped as
    // readHistory() counts them; a read stopped by goOn returns what was counted so far. Throws HistoryError
    // when the file cannot be read.
    std::size_t read(const GameSink& game, const GoOn& goOn = {}) const;
    // The game whose line starts at place, read again without its times (reading no further into its line than
    // its solution), or none when no game stands there. Throws HistoryError when the file cannot be read.
    std::optional<HistoryEntry> gameAt(std::uint64_t place) const;

private:
    std::string path_;
    std::unique_ptr<ReadOnlyFile> file_;
};

} // namespace zertanki
