// Board painting for number and picture mode.
#include "painting.h"

#include "geometry.h"

#include <QFontMetrics>

#include <algorithm>
#include <cstdint>

namespace zertanki {

// Paints a tile board on a QPainter, either whole or just the two cells a move changed. Both
// routes first set the tile font on the painter, where it stays afterwards, then pass tiles to
// drawTile, which draws a picture piece or a white square with a number. Frames take the colour
// kept in pen_, which a drawn move changes for later whole-board drawings.
void drawFramedRect(QPainter& painter, const QRect& rect, const QColor& fill, const QColor& outline)
{
    // With zero width, right() lies one pixel left of left(), so the side strip would land outside
    // the rectangle.
    if (rect.isEmpty())
        return;
    painter.fillRect(rect, fill);
    // The outline as four one-pixel strips, not a stroke: at a fractional screen scale a stroke straddles the
    // edge and is rounded apart from the fills beside it, losing sides and leaving specks; strips and fills
    // share the same edges.
    const int w = rect.width();
    const int h = rect.height();
    painter.fillRect(QRect(rect.left(), rect.top(), w, 1), outline);
    painter.fillRect(QRect(rect.left(), rect.bottom(), w, 1), outline);
    painter.fillRect(QRect(rect.left(), rect.top(), 1, h), outline);
    painter.fillRect(QRect(rect.right(), rect.top(), 1, h), outline);
}

int scaledFontPixels(const BoardGeometry& fitted, const BoardGeometry& shown)
{
    // Multiplying in 64 bits before dividing keeps precision without overflow. A cell going from
    // 100 by 100 to 150 by 120 gives 30 across and 24 down, so 24 is used.
    const std::int64_t across = std::int64_t{TileFontPixels} * shown.cellWidth / std::max(1, fitted.cellWidth);
    const std::int64_t down = std::int64_t{TileFontPixels} * shown.cellHeight / std::max(1, fitted.cellHeight);
    return static_cast<int>(std::max<std::int64_t>(1, std::min(across, down)));
}

NumberText measureNumber(const QFontMetrics& metrics, int number)
{
    NumberText measured{QString::number(number), {}, metrics.ascent()};
    measured.size = QSize(metrics.horizontalAdvance(measured.text), metrics.height());
    return measured;
}

void drawTileNumber(QPainter& painter, const QRect& tile, QPoint origin, const NumberText& number,
                    const QColor& textColor)
{
    // drawText places text by its baseline: origin y 10 with ascent 16 gives 26.
    const QPoint baseline(origin.x(), origin.y() + number.ascent);
    // Clipping costs more than the text itself; only a text that overflows its tile needs it.
    if (tile.contains(QRect(origin, number.size))) {
        const QPen pen = painter.pen();
        painter.setPen(textColor);
        painter.drawText(baseline, number.text);
        painter.setPen(pen);
        return;
    }
    // setClipRect replaces the painter's current clip, so the whole state is saved, not just the
    // pen.
    painter.save();
    painter.setClipRect(tile);
    painter.setPen(textColor);
    painter.drawText(baseline, number.text);
    painter.restore();
}

namespace {

void selectTileFont(QPainter& painter, const BoardStyle& style)
{
    QFont font = style.font;
    font.setPixelSize(style.fontPixels);
    painter.setFont(font);
}

void drawTile(QPainter& painter, const BoardGeometry& board, const BoardStyle& style, const QFontMetrics& metrics,
              int cell, int tile)
{
    const QRect dest = tileRect(board, cell);
    if (style.mode == TileMode::Picture) {
        // The cell decides where the piece lands and the tile number which part of the picture it
        // shows.
        painter.drawImage(dest, *style.picture, sourceRect(board, tile));
        return;
    }
    painter.fillRect(dest, Qt::white);
    const NumberText number = measureNumber(metrics, tile);
    drawTileNumber(painter, dest, textOrigin(board, cell, number.size), number, style.textColor);
}

} // namespace

void drawTiles(QPainter& painter, const BoardGeometry& board, const Position& position, const BoardStyle& style)
{
    selectTileFont(painter, style);
    // Taken after the font is set, so that measuring and drawing use the same size.
    const QFontMetrics metrics(painter.font());
    const int n = position.cellCount();
    for (int i = 0; i < n; ++i) {
        const int tile = position.tileAt(i);
        if (tile != 0)
            drawTile(painter, board, style, metrics, i, tile);
    }
}

void BoardPainter::Vid(QPainter& painter, const BoardGeometry& board, const Position& position,
                       const BoardStyle& style)
{
    drawFramedRect(painter, boardRect(board), style.background, pen_);
    drawTiles(painter, board, position, style);
}

void BoardPainter::NewVid(QPainter& painter, const BoardGeometry& board, const Position& position,
                          const BoardStyle& style, std::int16_t a, std::int16_t b)
{
    selectTileFont(painter, style);
    // The position must already be the one after the move, but a and b may come in either order:
    // with 0 in a and 12 in b, b is drawn as the tile and a as the empty cell.
    const bool tileAtA = position.tileAt(a) != 0;
    const int tileCell = tileAtA ? a : b;
    const int emptyCell = tileAtA ? b : a;
    drawTile(painter, board, style, QFontMetrics(painter.font()), tileCell, position.tileAt(tileCell));
    // Set before the empty cell is framed, so its outline blends into the fill.
    pen_ = style.background;
    drawFramedRect(painter, tileRect(board, emptyCell), style.background, pen_);
}

} // namespace zertanki
