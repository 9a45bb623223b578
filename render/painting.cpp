// Board painting for number and picture mode.
#include "painting.h"

#include "core/board.h"
#include "geometry.h"

#include <QFontMetrics>

namespace zertanki {

void DrawFramedRect(QPainter& painter, const QRect& rect, const QColor& fill, const QColor& outline)
{
    if (rect.isEmpty())
        return;
    painter.fillRect(rect, fill);
    painter.setPen(QPen(outline, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect.adjusted(0, 0, -1, -1));
}

QSize NumberSize(const QPainter& painter, int number)
{
    const QFontMetrics metrics(painter.font());
    return {metrics.horizontalAdvance(QString::number(number)), metrics.height()};
}

void DrawTileNumber(QPainter& painter, const QRect& tile, QPoint origin, int number, const QColor& textColor)
{
    const QString text = QString::number(number);
    const QFontMetrics metrics(painter.font());
    painter.save();
    painter.setClipRect(tile);
    painter.setPen(textColor);
    painter.drawText(origin.x(), origin.y() + metrics.ascent(), text);
    painter.restore();
}

void BoardPainter::drawTile(QPainter& painter, const BoardStyle& style, int cell, int tile)
{
    const QRect dest = TileRect(cell);
    if (style.mode == TileMode::Picture) {
        painter.drawImage(dest, *style.picture, SourceRect(tile));
        return;
    }
    painter.fillRect(dest, Qt::white);
    DrawTileNumber(painter, dest, TextOrigin(cell, NumberSize(painter, tile)), tile, style.textColor);
}

namespace {

void selectTileFont(QPainter& painter, const BoardStyle& style)
{
    QFont font = style.font;
    font.setPixelSize(TileFontPixels);
    painter.setFont(font);
}

} // namespace

void BoardPainter::Vid(QPainter& painter, const BoardStyle& style)
{
    DrawFramedRect(painter, BoardRect(), style.background, pen_);
    selectTileFont(painter, style);
    const int n = CellCount();
    for (int i = 0; i < n; ++i) {
        const int tile = Board[static_cast<std::size_t>(i)];
        if (tile != 0)
            drawTile(painter, style, i, tile);
    }
}

void BoardPainter::NewVid(QPainter& painter, const BoardStyle& style, std::int16_t a, std::int16_t b)
{
    selectTileFont(painter, style);
    const bool tileAtA = Board[static_cast<std::size_t>(a)] != 0;
    const int tileCell = tileAtA ? a : b;
    const int emptyCell = tileAtA ? b : a;
    drawTile(painter, style, tileCell, Board[static_cast<std::size_t>(tileCell)]);
    pen_ = style.background;
    DrawFramedRect(painter, TileRect(emptyCell), style.background, pen_);
}

} // namespace zertanki
