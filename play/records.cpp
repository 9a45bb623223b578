// The records a finished game beat, read from the board's figures with and without it.
#include "records.h"

#include "core/statistics.h"

namespace zertanki {

QString newRecordNote(const std::vector<HistoryEntry>& before, const HistoryEntry& game)
{
    if (game.ranking != Ranking::Ranked)
        return {};
    // The board's figures without the game and with it: a best that fell is the game's own.
    const BoardFigures was = boardFigures(before, game.cols, game.rows);
    std::vector<HistoryEntry> with = before;
    with.push_back(game);
    const BoardFigures is = boardFigures(with, game.cols, game.rows);
    const bool bestTime = was.bestTime && is.bestTime && *is.bestTime < *was.bestTime;
    const bool bestAverage = was.bestAverageOf5 && is.bestAverageOf5 && *is.bestAverageOf5 < *was.bestAverageOf5;
    const QString board = QStringLiteral("%1x%2").arg(game.cols).arg(game.rows);
    if (bestTime && bestAverage)
        return QStringLiteral("Лучшее время и лучшее среднее из 5 на %1!").arg(board);
    if (bestTime)
        return QStringLiteral("Лучшее время на %1!").arg(board);
    if (bestAverage)
        return QStringLiteral("Лучшее среднее из 5 на %1!").arg(board);
    return {};
}

} // namespace zertanki
