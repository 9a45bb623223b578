// The player's records on a board: what a finished game beat.
#pragma once

#include "core/history.h"

#include <QString>

#include <vector>

namespace zertanki {

// The line the end says when a ranked game beats the player's best on its board, as the history held it before
// the game: "Лучшее время на 4x4!", "Лучшее среднее из 5 на 4x4!", or both in one line; empty when it beats
// neither, is not ranked, or there was no best to beat.
QString newRecordNote(const std::vector<HistoryEntry>& before, const HistoryEntry& game);

} // namespace zertanki
