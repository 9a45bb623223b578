// The cells of a line slide.
#include "slideline.h"

namespace zertanki {

// Lists the cells from the empty one toward the pressed one, a column or a row at a time, so that
// sliding them in this order leaves the empty cell beside the next tile.
std::vector<int> lineToSlide(const Position& position, int cell)
{
    const int empty = position.empty;
    if (cell < 0 || cell >= position.cols * position.rows || cell == empty)
        return {};
    int step = 0;
    if (position.row(cell) == position.row(empty))
        step = cell > empty ? 1 : -1;
    else if (position.column(cell) == position.column(empty))
        step = cell > empty ? position.cols : -position.cols;
    else
        return {};
    std::vector<int> cells;
    // Reaches `cell` for certain: it lies in the same line, a whole number of steps away.
    for (int at = empty + step;; at += step) {
        cells.push_back(at);
        if (at == cell)
            return cells;
    }
}

} // namespace zertanki
