// Board geometry: default sizes, fitting, clamping to a picture, and the cell under a pixel.
#include "support/render/render_fixture.h"
#include "render/geometry.h"

#include <cstdlib>

namespace zertanki {
namespace {

using testing::RenderFixture;

struct FitStep {
    int side;        // layout side chosen
    int cell;        // expected cell size
    int surface;     // expected surface side
};

struct FitCase {
    int screenHeight;
    // The order matters: each fit starts from a surface already shortened, so the remainders add
    // up.
    std::vector<FitStep> steps; // applied in order, each from the surface the last left
};

TEST(Geometry, RunsOfLayoutChangesShrinkByTheRemainders)
{
    RenderFixture fixture;
    // The first row traced: 768 * 3 / 4 = 576, and 576 / 4 = 144. Five columns give 115 and a
    // surface of 575. Back at four, 575 / 4 = 143 leaves 572, so returning to a layout does not
    // restore its first size.
    const FitCase cases[] = {
        {768, {{4, 144, 576}, {5, 115, 575}, {4, 143, 572}}},
        {768, {{6, 96, 576}}},
        {1080, {{4, 202, 808}, {3, 269, 807}}},
        {1080, {{3, 270, 810}}},
    };
    for (const auto& c : cases) {
        setDefaultSize(c.screenHeight);
        EXPECT_EQ(defaultSize(), QSize(c.screenHeight * 3 / 4, c.screenHeight * 3 / 4));
        QSize surface = defaultSize();
        for (const auto& step : c.steps) {
            SCOPED_TRACE(std::to_string(c.screenHeight) + " " + std::to_string(step.side));
            setBoardLayout(static_cast<std::uint8_t>(step.side), static_cast<std::uint8_t>(step.side));
            // fit does two things: it returns the surface cut to whole cells and sets CellWidth
            // and CellHeight, which the next lines check. It uses the layout, so setBoardLayout
            // has to come first.
            surface = fit(surface);
            EXPECT_EQ(CellWidth, step.cell);
            EXPECT_EQ(CellHeight, step.cell);
            EXPECT_EQ(surface, QSize(step.surface, step.surface));
        }
    }
}

TEST(Geometry, APictureSmallerThanTheDefaultSetsTheSurface)
{
    RenderFixture fixture;
    setDefaultSize(768);
    setBoardLayout(4, 4);
    // Clamping comes before fitting, so the cells are divided from the picture's sides: 300 / 4 =
    // 75 and 200 / 4 = 50.
    EXPECT_EQ(fit(clampToPicture(defaultSize(), {300, 200})), QSize(300, 200));
    EXPECT_EQ(CellWidth, 75);
    EXPECT_EQ(CellHeight, 50);
    // Each side is clamped on its own: the width keeps the default 576 while the height drops to
    // the picture's 100.
    EXPECT_EQ(clampToPicture(defaultSize(), {2000, 100}), QSize(576, 100));
    EXPECT_EQ(clampToPicture(defaultSize(), {2000, 2000}), defaultSize());
}

TEST(Geometry, EveryPixelOfTheSurfaceFallsInACell)
{
    RenderFixture fixture;
    for (int side = MinSide; side <= MaxSide; ++side) {
        // One row fewer than columns, but at least three, makes most boards oblong, so mixing up
        // columns and rows would be caught.
        setBoardLayout(static_cast<std::uint8_t>(side), static_cast<std::uint8_t>(side - 1 < 3 ? 3 : side - 1));
        const QSize surface = fit({577, 431});
        const BoardGeometry board = mainBoardGeometry();
        EXPECT_EQ(cellAt(board, {0, 0}), 0);
        // The last pixel is taken from the fitted surface, not from 577 x 431. With the remainders
        // gone, no strip is left over past the last cell.
        EXPECT_EQ(cellAt(board, {surface.width() - 1, surface.height() - 1}), cellCount() - 1);
        EXPECT_EQ(cellAt(board, {surface.width() - 1, 0}), Cols - 1);
        // Cells are numbered row by row, so the first pixel of the second row belongs to cell
        // Cols.
        EXPECT_EQ(cellAt(board, {0, CellHeight}), Cols);
    }
}

TEST(Geometry, TilesKeepAOnePixelMarginInTheirCells)
{
    const BoardGeometry board{4, 3, 100, 100};
    EXPECT_EQ(tileRect(board, 0), QRect(1, 1, 98, 98));
    // Cell 5 on four columns is column 1, row 1, at (100, 100). The margin moves the tile to 101
    // and leaves 100 - 2 = 98 pixels a side.
    EXPECT_EQ(tileRect(board, 5), QRect(101, 101, 98, 98));
    // sourceRect takes a tile number counted from 1, tileRect a cell counted from 0: tile 6 has
    // its home in cell 5.
    EXPECT_EQ(sourceRect(board, 6), tileRect(board, 5));
    EXPECT_EQ(boardRect(board), QRect(0, 0, 400, 300));
    // The text is centred in the cell: (100 - 20) / 2 = 40 across and (100 - 10) / 2 = 45 down.
    EXPECT_EQ(textOrigin(board, 5, {20, 10}), QPoint(100 + 40, 100 + 45));
    // (100 - 121) / 2 is -10 because integer division cuts toward zero; rounding down would give
    // -11.
    EXPECT_EQ(textOrigin(board, 0, {121, 10}), QPoint(-10, 45)) << "a text wider than its cell starts left of it";
    // The preview's smaller cells through the same functions.
    const BoardGeometry preview{4, 3, 62, 62};
    EXPECT_EQ(tileRect(preview, 5), QRect(63, 63, 60, 60));
    EXPECT_EQ(textOrigin(preview, 5, {20, 10}), QPoint(62 + 21, 62 + 26));
}

TEST(Geometry, TilesNeverFitBelowThreePixels)
{
    RenderFixture fixture;
    setBoardLayout(10, 10);
    EXPECT_TRUE(fitKeepsTilesVisible({30, 30}));
    // 29 / 10 leaves cells of two pixels, all margin and no tile. At 30 the cell is three pixels
    // and its tile one.
    EXPECT_FALSE(fitKeepsTilesVisible({29, 300}));
    EXPECT_FALSE(fitKeepsTilesVisible({300, 29}));
}

struct PreviewCase {
    int count;
    int cell;
    int expected;
};

TEST(Geometry, PreviewTilesFollowTheFloatingPointQuotient)
{
    // 250 / 5 is exactly 50, yet cells of 9, 18, 21 and 23 expect 49: the floating-point result
    // lands just under the whole number and is cut down. Plain integer division would fail these
    // rows.
    const PreviewCase cases[] = {
        {5, 9, 49}, {5, 18, 49}, {5, 21, 49}, {5, 23, 49}, {10, 9, 24}, {10, 18, 24}, {10, 21, 24}, {10, 23, 24},
        {5, 10, 50}, {5, 20, 50}, {5, 24, 50}, {10, 10, 25}, {10, 20, 25}, {10, 24, 25},
    };
    for (const auto& c : cases)
        EXPECT_EQ(previewTileSide(250, c.count, c.cell), c.expected) << c.count << " cells of " << c.cell;
    // None of these counts divides 250 evenly, so a tiny error can't cross a whole number and the
    // cell size makes no difference.
    for (int count : {3, 4, 6, 7, 8, 9})
        for (int cell = 1; cell <= 300; ++cell)
            ASSERT_EQ(previewTileSide(250, count, cell), 250 / count) << count << " cells of " << cell;
}

struct ScaleCase {
    BoardGeometry fitted;
    QSize area;
    int cellWidth;
    int cellHeight;
};

TEST(Geometry, AScaledBoardKeepsItsCellsShapeInWholePixelsInsideTheArea)
{
    // The oblong row traced: 310 / 4 = 77 wide, then 77 * 50 / 75 = 51 high, rounded down so that
    // the board stays inside the area.
    const ScaleCase cases[] = {
        {{4, 4, 144, 144}, {576, 576}, 144, 144},   // the fitted size is the board as fitted
        {{4, 4, 144, 144}, {1000, 800}, 200, 200},  // the lower side limits a wide area
        {{4, 4, 144, 144}, {700, 1203}, 175, 175},  // the narrower side limits a tall one
        {{4, 4, 144, 144}, {303, 303}, 75, 75},     // smaller, rounded down to whole cells
        {{5, 5, 115, 115}, {577, 580}, 115, 115},   // a few pixels more than fitted give no larger cell
        {{4, 4, 75, 50}, {600, 400}, 150, 100},     // a picture's oblong cells keep their shape
        {{4, 4, 75, 50}, {1000, 400}, 150, 100},
        {{4, 4, 75, 50}, {310, 1000}, 77, 51},      // the other side rounded down, never over the area
        {{3, 5, 270, 162}, {405, 1000}, 135, 81},
        {{10, 10, 57, 57}, {10, 10}, MinCellSide, MinCellSide}, // never below the smallest visible tile
    };
    for (const ScaleCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.area.width()) + "x" + std::to_string(c.area.height()));
        const BoardGeometry shown = scaledBoard(c.fitted, c.area);
        EXPECT_EQ(shown, (BoardGeometry{c.fitted.cols, c.fitted.rows, c.cellWidth, c.cellHeight}));
        // At the minimum cell size the board may be larger than the area, as with ten cells in ten
        // pixels, so neither check below applies.
        if (c.cellWidth > MinCellSide) {
            EXPECT_TRUE(QRect(QPoint(0, 0), c.area).contains(boardRect(shown)));
            // Scaled by one factor: the shapes agree to within the rounding of one pixel.
            EXPECT_LE(std::abs(shown.cellWidth * c.fitted.cellHeight - shown.cellHeight * c.fitted.cellWidth),
                      std::max(c.fitted.cellWidth, c.fitted.cellHeight));
        }
    }
}

TEST(Geometry, APressOnAScaledBoardFindsTheCellDrawnThere)
{
    const BoardGeometry shown = scaledBoard({4, 4, 144, 144}, {1000, 1000});
    for (int cell = 0; cell < 16; ++cell) {
        const QRect tile = tileRect(shown, cell);
        // bottomRight of a QRect is the last pixel inside it, so the probes cover both extremes of
        // each tile and its middle.
        for (const QPoint at : {tile.topLeft(), tile.center(), tile.bottomRight()})
            EXPECT_EQ(cellAt(shown, at), cell);
    }
}

TEST(Geometry, ABoardIsCentredInItsArea)
{
    EXPECT_EQ(centredIn({800, 800}, {1000, 800}), QPoint(100, 0));
    EXPECT_EQ(centredIn({577, 577}, {578, 577}), QPoint(0, 0)) << "the spare pixel column stays on the right";
    // Half of 99 spare pixels is rounded down to 49.
    EXPECT_EQ(centredIn({101, 50}, {200, 200}), QPoint(49, 75));
    // A board larger than its area starts at 0 instead of -50, so its top-left corner stays in
    // view.
    EXPECT_EQ(centredIn({300, 300}, {200, 200}), QPoint(0, 0));
}

} // namespace
} // namespace zertanki
