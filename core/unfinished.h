// The game left running when the program ended, kept in unfinished.tsv until it is taken up again: one
// "key<TAB>value" a line, UTF-8, the start and the moves in the players' notation.
#pragma once

#include "session.h"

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

    bool operator==(const UnfinishedGame&) const = default;
};

// The running game of a session, at `now`. Precondition: session.running().
UnfinishedGame unfinishedGame(const GameSession& session, std::string picture, std::chrono::milliseconds now);

// The file's text: version, board, tiles, picture (in picture mode), time_ms, ranked, start, solution.
std::string unfinishedText(const UnfinishedGame& game);

// The game a file's text holds, or the cause in Russian why it holds none: another version, a missing or
// repeated key, a start that is no position of its board, moves that do not replay from it, or that already end
// solved.
struct UnfinishedRead {
    std::optional<UnfinishedGame> game;
    std::string cause;
};
UnfinishedRead parseUnfinished(std::string_view text);

} // namespace zertanki
