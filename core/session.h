// The game as one value: where it started, every move with its time, its phase and what helped the player, so
// that the ranking, the history and the replay all read one record.
#pragma once

#include "position.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zertanki {

enum class Phase { Idle, Running, Finished };

// Whether a game may rank, or why not: the hint was shown, or the start was given rather than shuffled.
enum class Ranking { Ranked, Hint, Given };
// As the history writes it: "yes", "hint", "given".
const char* rankingName(Ranking ranking);
std::optional<Ranking> rankingFromName(std::string_view name);

enum class Tiles { Numbers, Picture };
const char* tilesName(Tiles tiles);
std::optional<Tiles> tilesFromName(std::string_view name);

// When a game's clock starts: with the game ("Новая"), or with its first move, the time before that being the
// player's inspection. A game's time is the solving time either way.
enum class Timing { FromStart, FromFirstMove };
// As the history writes it: "new", "first-move".
const char* timingName(Timing timing);
std::optional<Timing> timingFromName(std::string_view name);

struct TimedMove {
    Slide direction;
    // Since the start of the game, on the game's monotonic clock.
    std::chrono::milliseconds at;

    bool operator==(const TimedMove&) const = default;
};

// A game played to the solved board.
struct FinishedGame {
    int cols = 0;
    int rows = 0;
    Tiles tiles = Tiles::Numbers;
    std::chrono::milliseconds time{0};
    int moves = 0;
    Ranking ranking = Ranking::Ranked;
    Position start;
    std::vector<Slide> solution;
    // When each move was made, since the start, one a move; empty when not known (the game was resumed after an
    // interruption, which keeps no times).
    std::vector<std::chrono::milliseconds> times;
    Timing timing = Timing::FromStart;

    bool ranked() const { return ranking == Ranking::Ranked; }
    bool operator==(const FinishedGame&) const = default;
};

class GameSession {
public:
    Phase phase() const { return phase_; }
    // A game is running from its start to its finish, paused or not.
    bool running() const { return phase_ == Phase::Running; }
    bool paused() const { return pausedAt_.has_value(); }
    // Whether the game, as it stands, may enter the results table.
    bool mayRank() const { return ranking_ == Ranking::Ranked; }
    Ranking ranking() const { return ranking_; }
    // The start of the current game, or of the last one when none runs; none before the first.
    const std::optional<Position>& start() const { return start_; }
    const std::vector<TimedMove>& moves() const { return moves_; }
    Tiles tiles() const { return tiles_; }
    // The last game played to the end, kept until the next one ends.
    const std::optional<FinishedGame>& finished() const { return finished_; }

    // A game starts from `start`, at `now`; a given start (pasted, played again) never ranks.
    void begin(const Position& start, Tiles tiles, std::chrono::milliseconds now, Ranking ranking = Ranking::Ranked);
    // The game just begun is timed from its first move: until then the time is inspection, and the first move
    // starts the clock at 0.
    void timeFromFirstMove();
    // Whether the game waits for its first move to start the clock.
    bool inspecting() const { return running() && timing_ == Timing::FromFirstMove && moves_.empty(); }
    Timing timing() const { return timing_; }
    // The tile moved in `direction`, at `now`. Only while running.
    void record(Slide direction, std::chrono::milliseconds now);
    // The hint was shown during the game: it may no longer rank. A given start stays marked as given.
    void markHinted();
    // The game reached the solved board at `now`; its value is kept as finished(). Only while running.
    const FinishedGame& finish(std::chrono::milliseconds now);
    // Any game is abandoned; the start stays known.
    void stop();
    // The clock of a running game stops at `now` and goes on from there at resume(); paused time never counts.
    void pause(std::chrono::milliseconds now);
    void resume(std::chrono::milliseconds now);
    // A running game brought back as it was left: its start, the moves made, the time played, whether it may
    // rank; the clock goes on from `now`. The moves' own times are not kept, so each counts as made at `played`,
    // and the finished game says its times are not known.
    void restore(const Position& start, Tiles tiles, const std::vector<Slide>& moves, std::chrono::milliseconds played,
                 Ranking ranking, std::chrono::milliseconds now);

    // Time played at `now`, from the start; while inspecting, the inspection's time.
    std::chrono::milliseconds elapsed(std::chrono::milliseconds now) const;
    // The position the recorded moves lead to from the start, or none before the first game.
    std::optional<Position> current() const;

private:
    Phase phase_ = Phase::Idle;
    Ranking ranking_ = Ranking::Ranked;
    Tiles tiles_ = Tiles::Numbers;
    Timing timing_ = Timing::FromStart;
    std::optional<Position> start_;
    std::chrono::milliseconds startedAt_{0};
    // Time paused before the present pause, and when that began.
    std::chrono::milliseconds pausedFor_{0};
    std::optional<std::chrono::milliseconds> pausedAt_;
    std::vector<TimedMove> moves_;
    // Whether the moves' times are the times they were made: not after restore().
    bool timed_ = true;
    std::optional<FinishedGame> finished_;
};

} // namespace zertanki
