// A press on a tile in the empty cell's row or column slides the whole line between them, one tile at a time.
#pragma once

#include "position.h"

#include <vector>

namespace zertanki {

// The cells whose tiles slide, in the order they move, when the tile in `cell` and every tile between it and the
// empty cell slide toward the empty cell: first the tile beside the empty cell, last the pressed one. Empty when
// the cell is the empty cell, is off the board, or shares neither its row nor its column.
std::vector<int> lineToSlide(const Position& position, int cell);

} // namespace zertanki
