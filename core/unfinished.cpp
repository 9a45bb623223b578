// The unfinished game's file: written from the session, read back with every part checked.
#include "unfinished.h"

#include "notation.h"

#include <charconv>
#include <map>

namespace zertanki {

UnfinishedGame unfinishedGame(const GameSession& session, std::string picture, std::chrono::milliseconds now)
{
    UnfinishedGame game;
    game.tiles = session.tiles();
    if (game.tiles == Tiles::Picture)
        game.picture = std::move(picture);
    game.time = session.elapsed(now);
    game.ranking = session.ranking();
    game.start = *session.start();
    for (const TimedMove& move : session.moves())
        game.solution.push_back(move.direction);
    return game;
}

std::string unfinishedText(const UnfinishedGame& game)
{
    std::string out = "version\t1\n";
    out += "board\t" + std::to_string(game.start.cols) + "x" + std::to_string(game.start.rows) + "\n";
    out += std::string("tiles\t") + tilesName(game.tiles) + "\n";
    if (game.tiles == Tiles::Picture)
        out += "picture\t" + game.picture + "\n";
    out += "time_ms\t" + std::to_string(game.time.count()) + "\n";
    out += std::string("ranked\t") + rankingName(game.ranking) + "\n";
    out += "start\t" + positionText(game.start) + "\n";
    out += "solution\t" + movesText(game.solution) + "\n";
    return out;
}

UnfinishedRead parseUnfinished(std::string_view text)
{
    const auto refuse = [](std::string cause) { return UnfinishedRead{std::nullopt, std::move(cause)}; };
    std::map<std::string, std::string, std::less<>> values;
    for (std::size_t lineNumber = 1; !text.empty(); ++lineNumber) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty())
            continue;
        const std::size_t tab = line.find('\t');
        if (tab == std::string_view::npos)
            return refuse("в строке " + std::to_string(lineNumber) + " нет табуляции между ключом и значением");
        const std::string key(line.substr(0, tab));
        if (!values.emplace(key, std::string(line.substr(tab + 1))).second)
            return refuse("ключ «" + key + "» повторяется");
    }
    const auto value = [&](const char* key) -> const std::string* {
        const auto found = values.find(key);
        return found == values.end() ? nullptr : &found->second;
    };
    // Another version may keep other keys: said first.
    if (value("version") && *value("version") != "1")
        return refuse("версия «" + *value("version") + "», а игра читает версию 1");
    for (const char* key : {"version", "board", "tiles", "time_ms", "ranked", "start", "solution"})
        if (!value(key))
            return refuse(std::string("нет ключа «") + key + "»");

    UnfinishedGame game;
    const auto tiles = tilesFromName(*value("tiles"));
    if (!tiles)
        return refuse("плитки «" + *value("tiles") + "»: бывают numbers и picture");
    game.tiles = *tiles;
    if (game.tiles == Tiles::Picture) {
        if (!value("picture") || value("picture")->empty())
            return refuse("для игры с картинкой нет пути к картинке");
        game.picture = *value("picture");
    }
    const auto ranking = rankingFromName(*value("ranked"));
    if (!ranking)
        return refuse("ranked «" + *value("ranked") + "»: бывает yes, hint или given");
    game.ranking = *ranking;
    long long ms = -1;
    const std::string& time = *value("time_ms");
    const auto [end, error] = std::from_chars(time.data(), time.data() + time.size(), ms);
    if (error != std::errc() || end != time.data() + time.size() || ms < 0)
        return refuse("время «" + time + "» — не число миллисекунд");
    game.time = std::chrono::milliseconds(ms);

    const PositionRead start = readPosition(*value("start"));
    if (!start.position)
        return refuse("начальная позиция не принята: " + start.cause);
    game.start = *start.position;
    const std::string board = std::to_string(game.start.cols) + "x" + std::to_string(game.start.rows);
    if (*value("board") != board)
        return refuse("поле «" + *value("board") + "», а начальная позиция — поля " + board);
    ParsedMoves moves = parseMoves(*value("solution"));
    if (!moves.moves)
        return refuse("ходы не приняты: " + moves.cause);
    const std::optional<Position> reached = played(game.start, *moves.moves);
    if (!reached)
        return refuse("ходы не ведут от начальной позиции: один из них упирается в край поля");
    if (isSolved(*reached) && !moves.moves->empty())
        return refuse("эта игра уже решена");
    game.solution = std::move(*moves.moves);
    return {std::move(game), {}};
}

} // namespace zertanki
