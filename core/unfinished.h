// The games left running when the program ended or another game replaced them, kept in unfinished.tsv until
// each is taken up again: one "key<TAB>value" a line, UTF-8, the start and the moves in the players' notation;
// each game begins at its "version" line, the most recently kept last.
#pragma once

#include "session.h"
#include "timetext.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zertanki {

inline constexpr const char* UnfinishedFileName = "unfinished.tsv";
// Its few lines hold a 10x10 start and a solution; far more is not a file the game wrote.
inline constexpr std::uint64_t MaxUnfinishedBytes = 4u << 20;

struct UnfinishedGame {
    Tiles tiles = Tiles::Numbers;
    // The picture file's full path, in picture mode.
    std::string picture;
    std::chrono::milliseconds time{0};
    Ranking ranking = Ranking::Ranked;
    Position start;
    std::vector<Slide> solution;
    // Left while paused: it comes back paused.
    bool paused = false;

    bool operator==(const UnfinishedGame&) const = default;
};

// A value as one line holds it: backslash, tab and line ends written as \\, \t, \n, \r, every other byte as it
// is (a path need not be UTF-8), so that it reads back exactly; none for a text no escaping made.
std::string escapedValue(std::string_view text);
std::optional<std::string> unescapedValue(std::string_view text);

// The running game of a session, at `now`. Precondition: session.running().
UnfinishedGame unfinishedGame(const GameSession& session, std::string picture, std::chrono::milliseconds now);

// One game's text: version, board, tiles, picture (in picture mode), time_ms, ranked, start, solution, and
// paused when it was.
std::string unfinishedText(const UnfinishedGame& game);

// The game one game's text holds, or the cause in Russian why it holds none: another version, a missing or
// repeated key, a start that is no position of its board or already solved, moves that do not replay from it,
// or that already end solved.
struct UnfinishedRead {
    std::optional<UnfinishedGame> game;
    std::string cause;
};
UnfinishedRead parseUnfinished(std::string_view text);

// A file's text split into its games' texts, oldest first; anything before the first "version" line is a part
// of its own.
std::vector<std::string_view> unfinishedParts(std::string_view text);

// The file's text with a game's text kept after the games already in it; the oldest go when all would not fit the
// bound.
std::string withUnfinished(std::string_view text, std::string_view added);

// What taking the most recently kept game out of the file found: the game, or the cause it is refused
// (the file is then left as it was); missing when there is no file.
struct UnfinishedTaken {
    std::optional<UnfinishedGame> game;
    std::string cause;
    bool missing = false;
};

// A keyed checksum of a kept game's text, so that an edited game is known: how it is computed and where its key
// lives is the caller's. It guards against a casual edit, not against a player who reads the key.
class UnfinishedSeal {
public:
    virtual ~UnfinishedSeal() = default;
    // The checksum of `text`, or none when there is no usable key.
    virtual std::optional<std::string> checksum(std::string_view text) const = 0;
};

// Keeps `game` in the file at path after those kept before, under the file's lock, so that copies of the game
// ending at once each keep theirs. The file is replaced by name, never written through a link. Throws
// InOutError, or FileRefused when the name is not a file or another copy holds the lock too long. With a seal
// that has a key, the game's text is followed by its "checksum" line.
void keepUnfinished(const std::string& path, const UnfinishedGame& game, const UnfinishedSeal* seal = nullptr);

// Takes the most recently kept game out of the file at path, under its lock: the file keeps the rest, or goes
// when none is left; where the file cannot be changed, the game is taken and stays in it too. With `instead`,
// that game is kept in the same step (the game a resumed one replaces), or nothing is taken and this throws.
// Throws as keepUnfinished does. With a seal, a game whose checksum differs from its text's is refused as changed
// outside the game; one without a checksum, or read with no usable key, comes back unranked.
UnfinishedTaken takeUnfinished(const std::string& path, const UnfinishedGame* instead = nullptr,
                               const UnfinishedSeal* seal = nullptr);

// A kept game's text with its checksum line, when the seal gives one.
std::string sealedText(const UnfinishedGame& game, const UnfinishedSeal* seal);
// One kept game's text read back through its seal, as takeUnfinished reads the last one.
UnfinishedRead parseSealed(std::string_view part, const UnfinishedSeal* seal);

// Whether the file at path holds anything to take up.
bool hasUnfinished(const std::string& path);

} // namespace zertanki
