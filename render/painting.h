// Board painting: the whole board or the two cells of a move, in numbers or in picture pieces, on a QPainter.
#pragma once

#include "core/position.h"
#include "geometry.h"

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <cstdint>

namespace zertanki {

enum class TileMode { Numbers, Picture };

// Pixel size of the tiles' numbers: 15 points on a 96-dpi desktop.
inline constexpr int TileFontPixels = 20;

// The tile font size of a board scaled from its fitted size: TileFontPixels at that size, in proportion to the
// tile's smaller side ratio otherwise, never under one pixel.
int scaledFontPixels(const BoardGeometry& fitted, const BoardGeometry& shown);

// What a board drawing depends on besides the board itself.
struct BoardStyle {
    TileMode mode = TileMode::Numbers;
    QColor background;
    QFont font;                      // the surface's font; its size is replaced by the tile font size
    int fontPixels = TileFontPixels; // the tile font size
    QColor textColor = Qt::black;
    const QImage* picture = nullptr; // required in picture mode
};

// Draws boards on a painter. It keeps the outline colour between drawings, as a canvas pen would:
// the whole-board outline is black until the first move is drawn and the background colour after it.
class BoardPainter {
public:
    // Draws the whole board.
    void Vid(QPainter& painter, const BoardGeometry& board, const Position& position, const BoardStyle& style);
    // Redraws cells a and b after a move between them; one holds a tile, the other is empty.
    void NewVid(QPainter& painter, const BoardGeometry& board, const Position& position, const BoardStyle& style,
                std::int16_t a, std::int16_t b);

    QColor penColor() const { return pen_; }

private:
    QColor pen_ = Qt::black;
};

// Draws every tile of the board in its cell, leaving the empty cell and the gutters as they are.
void drawTiles(QPainter& painter, const BoardGeometry& board, const Position& position, const BoardStyle& style);

// Fills a rectangle and outlines it one pixel wide inside its edges, as a canvas rectangle is drawn.
void drawFramedRect(QPainter& painter, const QRect& rect, const QColor& fill, const QColor& outline);

// A number's text and its extent in a font.
struct NumberText {
    QString text;
    QSize size;
    int ascent = 0;
};
NumberText measureNumber(const QFontMetrics& metrics, int number);

// Draws a number with its top-left at origin, clipped to the tile rectangle.
void drawTileNumber(QPainter& painter, const QRect& tile, QPoint origin, const NumberText& number,
                    const QColor& textColor);

} // namespace zertanki
