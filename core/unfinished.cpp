// The unfinished game's file: written from the session, read back with every part checked.
#include "unfinished.h"

#include "errors.h"
#include "files.h"
#include "notation.h"

#include <cerrno>
#include <charconv>
#include <map>

#include <sys/stat.h>
#include <unistd.h>

namespace zertanki {

// Turns an unfinished game into lines of key, tab and value and back, and keeps several such games
// one after another in one file, the newest last. On the way out a session becomes an
// UnfinishedGame, then text, then text with an optional checksum line, which is appended to the
// games already kept. On the way in the file is cut into parts, and the last part is checked and
// replayed before it is handed over. Keeping and taking both hold the file's lock from the read to
// the rewrite, since each rewrites the whole text.
std::string escapedValue(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
    return out;
}

// Undoes escapedValue. None for a backslash at the very end or before a letter that escapedValue
// does not write, so a damaged value is refused rather than guessed at.
std::optional<std::string> unescapedValue(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        // Steps onto the character after the backslash; the loop's own increment then passes the
        // pair, so an escaped backslash followed by "t" stays a backslash and a "t".
        if (++i == text.size())
            return std::nullopt;
        switch (text[i]) {
        case '\\': out += '\\'; break;
        case 't': out += '\t'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        default: return std::nullopt;
        }
    }
    return out;
}

// Precondition: the session has a start position, which is dereferenced without a test. Only the
// directions of the moves are kept, not their times; the total goes into game.time as of `now`.
UnfinishedGame unfinishedGame(const GameSession& session, std::string picture, std::chrono::milliseconds now)
{
    UnfinishedGame game;
    game.tiles = session.tiles();
    if (game.tiles == Tiles::Picture)
        game.picture = std::move(picture);
    game.time = session.elapsed(now);
    game.ranking = session.ranking();
    game.start = *session.start();
    game.paused = session.paused();
    for (const TimedMove& move : session.moves())
        game.solution.push_back(move.direction);
    return game;
}

// The version line must stay first, because unfinishedParts finds where a game begins by it. Each
// line ends with a line end, so sealedText can append its own line directly.
std::string unfinishedText(const UnfinishedGame& game)
{
    std::string out = "version\t1\n";
    out += "board\t" + std::to_string(game.start.cols) + "x" + std::to_string(game.start.rows) + "\n";
    out += std::string("tiles\t") + tilesName(game.tiles) + "\n";
    // Unescaped, a line end inside the path would break the value in two, and the rest could pass
    // for another key or for the start of another game.
    if (game.tiles == Tiles::Picture)
        out += "picture\t" + escapedValue(game.picture) + "\n";
    out += "time_ms\t" + std::to_string(game.time.count()) + "\n";
    out += std::string("ranked\t") + rankingName(game.ranking) + "\n";
    out += "start\t" + positionText(game.start) + "\n";
    out += "solution\t" + movesText(game.solution) + "\n";
    if (game.paused)
        out += "paused\tyes\n";
    return out;
}

// Collects every line before judging any, so the order of the keys within a game does not matter
// and unknown keys are ignored. Bad content comes back as a cause for the player, not as an
// exception.
UnfinishedRead parseUnfinished(std::string_view text)
{
    const auto refuse = [](std::string cause) { return UnfinishedRead{std::nullopt, std::move(cause)}; };
    std::map<std::string, std::string, std::less<>> values;
    for (std::size_t lineNumber = 1; !text.empty(); ++lineNumber) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        // Lines ended by "\r\n" read the same. No written value loses a character here, since a
        // path's own '\r' is stored escaped.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty())
            continue;
        const std::size_t tab = line.find('\t');
        if (tab == std::string_view::npos)
            return refuse("в строке " + std::to_string(lineNumber) + " нет табуляции между ключом и значением");
        const std::string key(line.substr(0, tab));
        // emplace leaves the first value in place and reports the repeat, so a doubled key is
        // refused instead of one of its values winning silently.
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
    // Past this loop these seven keys can be dereferenced without a test; "picture" and "paused"
    // are not among them and are tested where they are used.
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
        std::optional<std::string> picture = unescapedValue(*value("picture"));
        if (!picture)
            return refuse("путь к картинке записан с ошибкой");
        game.picture = std::move(*picture);
    }
    const auto ranking = rankingFromName(*value("ranked"));
    if (!ranking)
        return refuse("ranked «" + *value("ranked") + "»: бывает yes, hint или given");
    game.ranking = *ranking;
    long long ms = -1;
    const std::string& time = *value("time_ms");
    const auto [end, error] = std::from_chars(time.data(), time.data() + time.size(), ms);
    // The end pointer must reach the end of the text, or "12abc" would pass as 12. An empty value
    // or one without digits sets the error, and "-5" parses but falls to the sign test.
    if (error != std::errc() || end != time.data() + time.size() || ms < 0) {
        if (error == std::errc::result_out_of_range)
            return refuse("время «" + time + "» больше, чем может длиться игра");
        return refuse("время «" + time + "» — не число миллисекунд");
    }
    // Catches numbers that fit a long long but not a game: the limit is 35999999999999 ms, so
    // 36000000000000 is refused here, while a number of twenty digits already failed above as out
    // of range.
    if (std::chrono::milliseconds(ms) > MaxGameTime)
        return refuse("время «" + time + "» больше, чем может длиться игра");
    game.time = std::chrono::milliseconds(ms);

    const PositionRead start = readPosition(*value("start"));
    if (!start.position)
        return refuse("начальная позиция не принята: " + start.cause);
    game.start = *start.position;
    // The size is taken from the start position; the "board" line only has to agree with it,
    // character for character, so "04x4" does not match "4x4".
    const std::string board = std::to_string(game.start.cols) + "x" + std::to_string(game.start.rows);
    if (*value("board") != board)
        return refuse("поле «" + *value("board") + "», а начальная позиция — поля " + board);
    ParsedMoves moves = parseMoves(*value("solution"));
    if (!moves.moves)
        return refuse("ходы не приняты: " + moves.cause);
    // Replays the whole solution from the start, so a game is accepted only if its moves can
    // really be made.
    const std::optional<Position> reached = played(game.start, *moves.moves);
    if (!reached)
        return refuse("ходы не ведут от начальной позиции: один из них упирается в край поля");
    if (isSolved(*reached) && !moves.moves->empty())
        return refuse("эта игра уже решена");
    // A solved start is refused only when no move follows it; with moves that lead away from it
    // the game is still open.
    if (isSolved(game.start) && moves.moves->empty())
        return refuse("начальная позиция уже собрана");
    game.solution = std::move(*moves.moves);
    // A missing key means not paused, which matches unfinishedText: it writes the line only for a
    // paused game.
    if (const std::string* paused = value("paused")) {
        if (*paused != "yes" && *paused != "no")
            return refuse("paused «" + *paused + "»: бывает yes или no");
        game.paused = *paused == "yes";
    }
    return {std::move(game), {}};
}

// Cuts the text before each line that starts with "version" and a tab. The parts are views into
// `text`, which must outlive them.
std::vector<std::string_view> unfinishedParts(std::string_view text)
{
    std::vector<std::string_view> parts;
    std::size_t begin = 0;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        // The second condition keeps the version line at the start of a part from cutting off an
        // empty part before it.
        if (text.substr(at, end - at).starts_with("version\t") && at > begin) {
            parts.push_back(text.substr(begin, at - begin));
            begin = at;
        }
        at = end + 1;
    }
    if (begin < text.size())
        parts.push_back(text.substr(begin));
    // Parts of nothing but line ends hold no game.
    std::erase_if(parts, [](std::string_view part) { return part.find_first_not_of("\r\n") == std::string_view::npos; });
    return parts;
}

// Drops the oldest games until the rest fits the bound. `added` itself is never dropped, even if
// it is over the bound alone.
std::string withUnfinished(std::string_view text, std::string_view added)
{
    std::vector<std::string_view> parts = unfinishedParts(text);
    std::size_t size = added.size();
    for (const std::string_view part : parts)
        size += part.size() + 1;
    // Each part counts one byte more for the line end it may gain below, so the sum is never too
    // low. Were the bound 1000, parts of 400 and 300 bytes with 500 added make 1202; dropping the
    // first leaves 801.
    std::size_t dropped = 0;
    while (size > MaxUnfinishedBytes && dropped < parts.size())
        size -= parts[dropped++].size() + 1;
    std::string out;
    for (std::size_t i = dropped; i < parts.size(); ++i) {
        // Without a line end here the next game's version line would run on from this one's last
        // line, and the two would read as one.
        out += parts[i];
        if (!out.ends_with('\n'))
            out += '\n';
    }
    return out.append(added);
}

// The checksum covers exactly the bytes of unfinishedText. With no seal, or a seal that gives no
// sum, the line is left out, and parseSealed with a seal then reads a ranked game as given.
std::string sealedText(const UnfinishedGame& game, const UnfinishedSeal* seal)
{
    std::string text = unfinishedText(game);
    if (seal)
        if (const std::optional<std::string> sum = seal->checksum(text))
            text += "checksum\t" + *sum + "\n";
    return text;
}

// With no seal the checksum line is cut off but not compared, and the ranking stays as written.
// With one, a differing sum refuses the game, while a missing sum only lowers its ranking.
UnfinishedRead parseSealed(std::string_view part, const UnfinishedSeal* seal)
{
    // The checksum is the game's last line; what it covers is every byte before it.
    std::string_view body = part;
    std::optional<std::string_view> sum;
    std::string_view trimmed = part;
    while (!trimmed.empty() && (trimmed.back() == '\n' || trimmed.back() == '\r'))
        trimmed.remove_suffix(1);
    const std::size_t lineStart = trimmed.rfind('\n') == std::string_view::npos ? 0 : trimmed.rfind('\n') + 1;
    if (trimmed.substr(lineStart).starts_with("checksum\t")) {
        // `trimmed` is a prefix of `part`, so the offset holds in both; the 9 below is the length
        // of "checksum" and its tab.
        body = part.substr(0, lineStart);
        sum = trimmed.substr(lineStart + 9);
    }
    // Parsing comes before the comparison, so a malformed game is refused with its particular
    // cause.
    UnfinishedRead read = parseUnfinished(body);
    if (!read.game || !seal)
        return read;
    const std::optional<std::string> expected = seal->checksum(body);
    if (expected && sum && *sum != *expected)
        return {std::nullopt, "она изменена вне игры"};
    // Nothing vouches for how it was played: it goes on, but not for the results.
    if ((!expected || !sum) && read.game->ranking == Ranking::Ranked)
        read.game->ranking = Ranking::Given;
    return read;
}

namespace {

// The file's text as it stands: empty when it is missing or a link (replaced by name, never followed).
// Throws FileRefused for a folder, a FIFO, a device, or a file over the bound.
std::string readKeptText(const std::string& path)
{
    // lstat describes the name itself, so a link shows up as a link and not as its target.
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) {
        if (errno == ENOENT)
            return {};
        throw InOutError::fromErrno(errno);
    }
    if (S_ISLNK(status.st_mode))
        return {};
    const ReadOnlyFile file(path, false);
    // The name can vanish between lstat and the opening, which counts as missing too.
    if (file.kind() == ReadOnlyFile::Kind::Missing)
        return {};
    if (file.kind() != ReadOnlyFile::Kind::Regular)
        throw FileRefused(path + " — не обычный файл");
    // A second name would make the game's own file someone else's too.
    if (status.st_nlink > 1)
        throw FileRefused("у файла " + path + " есть другие имена (жёсткие ссылки)");
    // Checked before the buffer is allocated, so the size of the file cannot ask for more memory
    // than the bound.
    if (file.size() > MaxUnfinishedBytes)
        throw FileRefused("файл " + path + " слишком большой");
    std::string text(static_cast<std::size_t>(file.size()), '\0');
    // Cuts the buffer to what was read, so a short read leaves no zero bytes at the end.
    text.resize(file.readInto(0, text.data(), text.size()));
    return text;
}

// Puts `text` at path by name, or removes the name when nothing is left to keep.
void writeKeptText(const std::string& path, const std::string& text)
{
    if (!text.empty()) {
        replaceName(path, text);
        return;
    }
    // A name that is already gone is the wanted result, not an error.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
        throw InOutError::fromErrno(errno);
    syncFolderOf(path);
}

} // namespace

// If reading the old text throws, nothing is written and the file stays as it was.
void keepUnfinished(const std::string& path, const UnfinishedGame& game, const UnfinishedSeal* seal)
{
    const std::string added = sealedText(game, seal);
    const FileLock lock(path);
    writeKeptText(path, withUnfinished(readKeptText(path), added));
}

// Takes the newest game out of the file and, if `instead` is given, puts that one in. The last
// field of the result is true only when there is no file; otherwise a result without a game
// carries a cause.
UnfinishedTaken takeUnfinished(const std::string& path, const UnfinishedGame* instead, const UnfinishedSeal* seal)
{
    const std::string added = instead ? sealedText(*instead, seal) : std::string();
    const FileLock lock(path);
    struct stat status {};
    // Told apart here because readKeptText gives an empty text for a missing file and for a link
    // alike. Other errors are left to its own lstat, which throws.
    if (::lstat(path.c_str(), &status) != 0 && errno == ENOENT)
        return {std::nullopt, {}, true};
    const std::string text = readKeptText(path);
    std::vector<std::string_view> parts = unfinishedParts(text);
    if (parts.empty())
        return {std::nullopt, "в файле нет игры", false};
    UnfinishedRead read = parseSealed(parts.back(), seal);
    // Returns before any write, so a game that is refused stays in the file, and so does `instead`
    // stay out of it.
    if (!read.game)
        return {std::nullopt, std::move(read.cause), false};
    parts.pop_back();
    std::string rest;
    for (const std::string_view part : parts) {
        rest += part;
        if (!rest.ends_with('\n'))
            rest += '\n';
    }
    try {
        // With nothing left and nothing to put in, the empty text removes the file, and
        // hasUnfinished turns false.
        writeKeptText(path, instead ? withUnfinished(rest, added) : rest);
    } catch (const InOutError&) {
        // A folder that cannot be written still lets its game be played: it stays in the file as well. A game
        // to keep in its place cannot be, so nothing is taken.
        if (instead)
            throw;
    }
    return {std::move(read.game), {}, false};
}

// Looks only at the name, so a link or a folder counts as well; true does not promise that
// takeUnfinished will give a game.
bool hasUnfinished(const std::string& path)
{
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0;
}

} // namespace zertanki
