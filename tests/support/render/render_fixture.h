// The board fixture, also restoring the tile and default sizes that fitting and start-up write.
#pragma once

#include "render/geometry.h"
#include "support/core/board_fixture.h"

namespace zertanki::testing {

class RenderFixture : public BoardFixture {
public:
    RenderFixture()
        : cellWidth_(CellWidth), cellHeight_(CellHeight), defaultWidth_(DefaultWidth), defaultHeight_(DefaultHeight)
    {
    }
    ~RenderFixture()
    {
        CellWidth = cellWidth_;
        CellHeight = cellHeight_;
        DefaultWidth = defaultWidth_;
        DefaultHeight = defaultHeight_;
    }

private:
    int cellWidth_;
    int cellHeight_;
    int defaultWidth_;
    int defaultHeight_;
};

} // namespace zertanki::testing
