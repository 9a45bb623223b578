// Board painting into an image: tiles, gutters, the empty cell, picture pieces, partial redraws and clipping.
#include "render/geometry.h"
#include "render/painting.h"
#include "support/render/render_fixture.h"

#include <algorithm>
#include <cmath>

namespace zertanki {
namespace {

using testing::RenderFixture;

// Different from both the white of the tiles and the black of the outline, so one pixel tells
// which of the three was drawn last.
const QColor Background(240, 240, 240);

class PaintingTest : public ::testing::Test {
protected:
    // A QImage made from a size has undefined pixels. The fill gives tests that don't set a
    // picture a known one.
    PaintingTest() { picture.fill(Qt::black); }

    // A picture whose every pixel has its own colour, so a piece shows where it came from.
    static QImage distinctPicture(QSize size)
    {
        QImage image(size, QImage::Format_RGB32);
        // Red and green repeat every 256 pixels, and blue counts the repeats: (300, 10) is red 44,
        // green 10, blue 16, while (44, 10) has blue 0.
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                image.setPixel(x, y, qRgb(x % 256, y % 256, (x / 256) * 16 + y / 256));
        return image;
    }

    // The canvas is not cleared between calls, so a second call draws over the first, as a partial
    // redraw does on screen. The returned image is a value of its own that later drawing doesn't
    // change.
    QImage paint(const std::function<void(QPainter&)>& draw)
    {
        QPainter painter(&canvas);
        draw(painter);
        return canvas;
    }

    BoardStyle style(TileMode mode = TileMode::Numbers)
    {
        BoardStyle style;
        style.mode = mode;
        style.background = Background;
        // The style holds a pointer to the fixture's picture, so assigning a new image to that
        // member is seen by every style.
        style.picture = &picture;
        return style;
    }

    RenderFixture fixture;
    QImage canvas{QSize(300, 300), QImage::Format_RGB32};
    QImage picture{QSize(300, 300), QImage::Format_RGB32};
    // The painter carries state from call to call: its pen starts black and changes with the first
    // move. A test that needs the black outline again needs a new painter.
    BoardPainter board;
};

TEST_F(PaintingTest, NumberTilesAreWhiteWithTwoPixelGuttersAndTheEmptyCellShowsTheBackground)
{
    setBoardLayout(3, 3);
    ResetBoard();
    // Runs after the layout is set, since it divides by the side counts: three cells in 300 pixels
    // are 100 each, which the coordinates below rely on.
    fit({300, 300});
    const QImage image = paint([&](QPainter& p) { board.Vid(p, mainBoardGeometry(), currentPosition(), style()); });
    EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::black)) << "the board outline starts black";
    EXPECT_EQ(image.pixelColor(1, 1), QColor(Qt::white)) << "tile 1 starts one pixel in";
    EXPECT_EQ(image.pixelColor(98, 50), QColor(Qt::white));
    // Tile 1 covers pixels 1 to 98. 99 is the right margin of its cell and 100 the left margin of
    // the next, which together make the gutter.
    EXPECT_EQ(image.pixelColor(99, 50), Background) << "gutter";
    EXPECT_EQ(image.pixelColor(100, 50), Background) << "gutter";
    EXPECT_EQ(image.pixelColor(101, 50), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(250, 250), Background) << "the empty bottom-right cell";
    // The first pixel a tile in the last cell would cover, so even its corner must be left
    // unpainted.
    EXPECT_EQ(image.pixelColor(201, 201), Background);
}

TEST_F(PaintingTest, NumbersAreDrawnInsideTheirTiles)
{
    setBoardLayout(3, 3);
    ResetBoard();
    fit({300, 300});
    const QImage image = paint([&](QPainter& p) { board.Vid(p, mainBoardGeometry(), currentPosition(), style()); });
    for (int cell = 0; cell < 8; ++cell) {
        const QRect tile = tileRect(mainBoardGeometry(), cell);
        int dark = 0;
        // Each comparison adds 0 or 1, so dark counts the ink on the white tile. Asking for more
        // than 10 keeps a stray pixel from passing as a number.
        for (int y = tile.top(); y <= tile.bottom(); ++y)
            for (int x = tile.left(); x <= tile.right(); ++x)
                dark += qGray(image.pixel(x, y)) < 128;
        EXPECT_GT(dark, 10) << "tile " << cell + 1 << " shows its number";
    }
}

TEST_F(PaintingTest, PicturePiecesComeFromTheTilesHomeAndTheLastPieceNeverShows)
{
    // The picture is wider than the 300-pixel board. Matching both corners of a piece exactly
    // shows that pieces are copied pixel for pixel, not stretched to fit.
    picture = distinctPicture({400, 300});
    RenderFixture::load("1 2 3 / 4 5 6 / 7 0 8");
    fit({300, 300});
    const QImage image = paint([&](QPainter& p) { board.Vid(p, mainBoardGeometry(), currentPosition(), style(TileMode::Picture)); });
    for (int cell : {0, 4, 6}) {
        const QRect tile = tileRect(mainBoardGeometry(), cell);
        // Board gives the number of the tile in a cell, and sourceRect turns that number into the
        // tile's home. That is why the piece follows the tile and not the cell.
        const QRect source = sourceRect(mainBoardGeometry(), Board[static_cast<std::size_t>(cell)]);
        EXPECT_EQ(image.pixel(tile.topLeft()), picture.pixel(source.topLeft())) << cell;
        EXPECT_EQ(image.pixel(tile.bottomRight()), picture.pixel(source.bottomRight())) << cell;
    }
    // Tile 8 sits in the bottom-right cell and shows its own piece, not the bottom-right one.
    EXPECT_EQ(image.pixel(tileRect(mainBoardGeometry(), 8).topLeft()), picture.pixel(sourceRect(mainBoardGeometry(), 8).topLeft()));
    EXPECT_EQ(image.pixelColor(tileRect(mainBoardGeometry(), 7).center()), Background) << "the empty cell";
    EXPECT_EQ(image.pixelColor(99, 150), Background) << "gutter";
}

TEST_F(PaintingTest, AMoveRedrawsOnlyItsTwoCells)
{
    RenderFixture::load("1 2 3 / 4 5 6 / 7 8 0");
    // Puts tile 6 in the bottom-right cell and the gap in cell 5, ready for the move under test.
    SwapCells(5, 8);
    fit({300, 300});
    const QImage before = paint([&](QPainter& p) { board.Vid(p, mainBoardGeometry(), currentPosition(), style()); });
    // The position changes first and NewVid draws afterwards: it is handed the position as it
    // stands after the move, plus the two cells to repaint.
    SwapCells(8, 5);
    const QImage after = paint([&](QPainter& p) { board.NewVid(p, mainBoardGeometry(), currentPosition(), style(), 8, 5); });

    // The union also takes in the gutter between the two tiles, rows 199 and 200, so changes there
    // are not checked.
    const QRect touched = tileRect(mainBoardGeometry(), 5).united(tileRect(mainBoardGeometry(), 8));
    int changedInside = 0;
    for (int y = 0; y < 300; ++y) {
        for (int x = 0; x < 300; ++x) {
            if (touched.contains(x, y)) {
                changedInside += before.pixel(x, y) != after.pixel(x, y);
            } else {
                // This covers the outline too: a move repaints no part of it, even though the pen
                // colour changes.
                ASSERT_EQ(before.pixel(x, y), after.pixel(x, y)) << x << "," << y;
            }
        }
    }
    EXPECT_GT(changedInside, 0);
    EXPECT_EQ(after.pixelColor(tileRect(mainBoardGeometry(), 8).center()), Background) << "the cell the tile left is erased";
}

TEST_F(PaintingTest, TheBoardOutlineTakesTheBackgroundColourAfterTheFirstMove)
{
    RenderFixture::load("1 2 3 / 4 5 6 / 7 0 8");
    fit({300, 300});
    EXPECT_EQ(board.penColor(), QColor(Qt::black));
    paint([&](QPainter& p) {
        // Tile 8 goes from cell 8 to cell 7, so the cell it leaves is named second here. In the
        // test above it is named first.
        SwapCells(7, 8);
        board.NewVid(p, mainBoardGeometry(), currentPosition(), style(), 7, 8);
    });
    // Red is used by nothing on the board, so the outline found afterwards must come from the full
    // repaint, not from earlier drawing.
    canvas.fill(Qt::red);
    const QImage image = paint([&](QPainter& p) { board.Vid(p, mainBoardGeometry(), currentPosition(), style()); });
    EXPECT_EQ(image.pixelColor(0, 0), Background);
    EXPECT_EQ(image.pixelColor(299, 150), Background);
}

TEST_F(PaintingTest, AtAFractionalScaleTheFrameKeepsEverySideAndMovesLeaveNoSpecks)
{
    for (const qreal scale : {1.25, 1.5}) {
        SCOPED_TRACE(scale);
        // The second scale needs a painter whose outline is still black; a shared one would have
        // switched to the background colour after the first scale's move.
        BoardPainter fresh;
        RenderFixture::load("1 2 3 / 4 5 6 / 7 0 8");
        fit({300, 300});
        const int side = static_cast<int>(300 * scale);
        canvas = QImage(QSize(side, side), QImage::Format_RGB32);
        // The painter now works in 300 x 300 logical units, while pixelColor below reads device
        // pixels, 375 a side at 1.25 and 450 at 1.5.
        canvas.setDevicePixelRatio(scale);
        canvas.fill(Qt::red);
        paint([&](QPainter& p) { fresh.Vid(p, mainBoardGeometry(), currentPosition(), style()); });
        // The tile beside the bottom-right corner moves: the cell it leaves is drawn again at the frame.
        SwapCells(7, 8);
        const QImage image =
            paint([&](QPainter& p) { fresh.NewVid(p, mainBoardGeometry(), currentPosition(), style(), 7, 8); });
        // The last device row and column are where a frame placed by rounding could fall off the
        // image or be erased by the redrawn corner cell.
        for (int d = 0; d < side; ++d) {
            ASSERT_EQ(image.pixelColor(side - 1, d), QColor(Qt::black)) << "right side at " << d;
            ASSERT_EQ(image.pixelColor(d, side - 1), QColor(Qt::black)) << "bottom side at " << d;
        }
        const QRect left = tileRect(mainBoardGeometry(), 8);
        // Only device pixels wholly inside the tile are checked. At 1.25 the left edge 201 becomes
        // 251.25, so checking starts at 252; the right edge 299 becomes 373.75, so it ends at 372.
        const QRect device(QPoint(static_cast<int>(std::ceil(left.left() * scale)), static_cast<int>(std::ceil(left.top() * scale))),
                           QPoint(static_cast<int>((left.right() + 1) * scale) - 1, static_cast<int>((left.bottom() + 1) * scale) - 1));
        for (int y = device.top(); y <= device.bottom(); ++y)
            for (int x = device.left(); x <= device.right(); ++x)
                ASSERT_EQ(image.pixelColor(x, y), Background) << "speck at " << x << "," << y;
    }
}

TEST_F(PaintingTest, ANumberTooBigForItsTileIsClippedToIt)
{
    setBoardLayout(10, 10);
    ResetBoard();
    fit({50, 50}); // five-pixel cells, three-pixel tiles: no two-digit number fits
    canvas = QImage(QSize(50, 50), QImage::Format_RGB32);
    const QImage image = paint([&](QPainter& p) { board.Vid(p, mainBoardGeometry(), currentPosition(), style()); });
    for (int y = 1; y < 49; ++y) {
        for (int x = 1; x < 49; ++x) {
            // In a five-pixel cell, remainders 0 and 4 are the margins and 1 to 3 the tile. The
            // loops run from 1 to 48 to leave out the board's outline.
            const bool inTile = x % 5 != 0 && x % 5 != 4 && y % 5 != 0 && y % 5 != 4;
            if (!inTile) {
                ASSERT_EQ(image.pixelColor(x, y), Background) << "text leaked into the gutter at " << x << "," << y;
            }
        }
    }
}

TEST_F(PaintingTest, AScaledBoardsNumbersAreSizedToItsTiles)
{
    struct Case {
        BoardGeometry shown;
        int fontPixels;
    };
    const BoardGeometry fitted{4, 4, 75, 75};
    // The smaller of the two ratios decides, rounded down: 150 x 100 doubles the width but takes
    // the height's 4/3, giving 26. Cells of 3 x 3 would come out under one pixel, so the size
    // stops at 1.
    for (const Case& c : {Case{fitted, TileFontPixels}, Case{{4, 4, 150, 150}, 2 * TileFontPixels},
                          Case{{4, 4, 37, 37}, 9}, Case{{4, 4, 150, 100}, 26}, Case{{4, 4, 3, 3}, 1}})
        EXPECT_EQ(scaledFontPixels(fitted, c.shown), c.fontPixels) << c.shown.cellWidth << "x" << c.shown.cellHeight;

    // The ink of a number grows with its font: twice the tile, about twice the height.
    setBoardLayout(4, 4);
    ResetBoard();
    const auto inkHeight = [&](const BoardGeometry& shown) {
        canvas = QImage(QSize(4 * shown.cellWidth, 4 * shown.cellHeight), QImage::Format_RGB32);
        BoardStyle scaled = style();
        scaled.fontPixels = scaledFontPixels(fitted, shown);
        const QImage image = paint([&](QPainter& p) { board.Vid(p, shown, currentPosition(), scaled); });
        const QRect tile = tileRect(shown, 0);
        // The limits start crossed, so the first dark pixel sets both. With no ink on the 73-pixel
        // tile the result is 1 - 73 + 1 = -71, which the check for more than 5 rejects.
        int top = tile.bottom();
        int bottom = tile.top();
        for (int y = tile.top(); y <= tile.bottom(); ++y)
            for (int x = tile.left(); x <= tile.right(); ++x)
                if (qGray(image.pixel(x, y)) < 128) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        return bottom - top + 1;
    };
    const int small = inkHeight(fitted);
    const int large = inkHeight({4, 4, 150, 150});
    EXPECT_GT(small, 5);
    // Glyphs are fitted to whole pixels at each size, so twice the font is only about twice the
    // ink; three pixels allow for that.
    EXPECT_NEAR(large, 2 * small, 3);
}

} // namespace
} // namespace zertanki
