// The game session: one record of a game, from its start to its finish.
#include "session.h"

#include "notation.h"

namespace zertanki {

// Keeps the record of one game and translates its enumerations to and from their written names.
// begin resets the record, record appends moves stamped by elapsed, and finish copies everything
// into a FinishedGame. The caller passes the present moment in, so all of them must be given times
// from the same clock. Time is not accumulated: it is derived from the starting moment, the sum of
// past pauses and the pause now open.
const char* rankingName(Ranking ranking)
{
    switch (ranking) {
    case Ranking::Ranked: return "yes";
    case Ranking::Hint: return "hint";
    case Ranking::Given: return "given";
    }
    return "";
}

std::optional<Ranking> rankingFromName(std::string_view name)
{
    // Names are matched against what rankingName writes, so the spelling lives in one place; a new
    // enumerator has to join this list to be read back.
    for (const Ranking ranking : {Ranking::Ranked, Ranking::Hint, Ranking::Given})
        if (name == rankingName(ranking))
            return ranking;
    return std::nullopt;
}

const char* tilesName(Tiles tiles)
{
    return tiles == Tiles::Numbers ? "numbers" : "picture";
}

std::optional<Tiles> tilesFromName(std::string_view name)
{
    for (const Tiles tiles : {Tiles::Numbers, Tiles::Picture})
        if (name == tilesName(tiles))
            return tiles;
    return std::nullopt;
}

const char* timingName(Timing timing)
{
    return timing == Timing::FromStart ? "new" : "first-move";
}

std::optional<Timing> timingFromName(std::string_view name)
{
    for (const Timing timing : {Timing::FromStart, Timing::FromFirstMove})
        if (name == timingName(timing))
            return timing;
    return std::nullopt;
}

void GameSession::begin(const Position& start, Tiles tiles, std::chrono::milliseconds now, Ranking ranking)
{
    phase_ = Phase::Running;
    ranking_ = ranking;
    tiles_ = tiles;
    start_ = start;
    startedAt_ = now;
    pausedFor_ = std::chrono::milliseconds{0};
    pausedAt_.reset();
    moves_.clear();
    timed_ = true;
    timing_ = Timing::FromStart;
}

void GameSession::timeFromFirstMove()
{
    // Refused once a move exists, because recorded moves already carry times counted from the
    // start.
    if (running() && moves_.empty())
        timing_ = Timing::FromFirstMove;
}

void GameSession::pause(std::chrono::milliseconds now)
{
    // A second pause keeps the first one's moment, so the time between them stays uncounted.
    if (running() && !pausedAt_)
        pausedAt_ = now;
}

void GameSession::resume(std::chrono::milliseconds now)
{
    if (!pausedAt_)
        return;
    pausedFor_ += now - *pausedAt_;
    pausedAt_.reset();
}

void GameSession::restore(const Position& start, Tiles tiles, const std::vector<Slide>& moves,
                          std::chrono::milliseconds played, Ranking ranking, std::chrono::milliseconds now)
{
    // The start is set back by the time played, so elapsed(now) equals `played` at once: 30 s
    // played at moment 100 s gives a start at 70 s. begin sets timed_ to true, so the line
    // clearing it must follow.
    begin(start, tiles, now - played, ranking);
    timed_ = false;
    moves_.reserve(moves.size());
    for (const Slide direction : moves)
        moves_.push_back({direction, played});
}

void GameSession::record(Slide direction, std::chrono::milliseconds now)
{
    if (!running())
        return;
    // The first move ends the inspection: the solving time starts here, and nothing paused before counts.
    if (inspecting()) {
        // Must run before the move is appended: inspecting() holds only while there are no moves,
        // and elapsed below reads the new start, which stamps the first move 0.
        startedAt_ = now;
        pausedFor_ = std::chrono::milliseconds{0};
        pausedAt_.reset();
    }
    moves_.push_back({direction, elapsed(now)});
}

void GameSession::markHinted()
{
    if (running() && ranking_ == Ranking::Ranked)
        ranking_ = Ranking::Hint;
}

const FinishedGame& GameSession::finish(std::chrono::milliseconds now)
{
    FinishedGame game;
    if (start_) {
        game.cols = start_->cols;
        game.rows = start_->rows;
        game.start = *start_;
    }
    game.tiles = tiles_;
    // Closes an open pause, so that paused() is false after the finish; the time itself comes out
    // the same either way.
    resume(now);
    game.time = elapsed(now);
    game.moves = static_cast<int>(moves_.size());
    game.ranking = ranking_;
    game.timing = timing_;
    game.solution.reserve(moves_.size());
    for (const TimedMove& move : moves_)
        game.solution.push_back(move.direction);
    if (timed_) {
        game.times.reserve(moves_.size());
        for (const TimedMove& move : moves_)
            game.times.push_back(move.at);
    }
    phase_ = Phase::Finished;
    finished_ = std::move(game);
    // The reference is into finished_, whose value the next finish replaces.
    return *finished_;
}

void GameSession::stop()
{
    phase_ = Phase::Idle;
    pausedAt_.reset();
}

std::chrono::milliseconds GameSession::elapsed(std::chrono::milliseconds now) const
{
    // While paused, `now` has no effect: a start at 1000 ms, 500 ms of earlier pauses and a pause
    // begun at 4000 ms give 2500 ms until resume.
    return (pausedAt_ ? *pausedAt_ : now) - startedAt_ - pausedFor_;
}

std::optional<Position> GameSession::current() const
{
    if (!start_)
        return std::nullopt;
    std::vector<Slide> directions;
    directions.reserve(moves_.size());
    for (const TimedMove& move : moves_)
        directions.push_back(move.direction);
    return played(*start_, directions);
}

} // namespace zertanki
