// A main window the player may resize: the board drawn at the window's size, the fitted surface kept beside it.
#pragma once

#include "render/geometry.h"

#include <QImage>
#include <QObject>
#include <QSize>

#include <functional>

class QFrame;
class QWidget;

namespace zertanki {

class TPaintBox;
class TStatusBar;

// The smallest client area a resizable window may be given: room for a board of tiles a few pixels wide and for
// the status bar's texts.
inline constexpr QSize MinResizableClient{200, 150 + 19};

// Keeps the surface the layout and mode commands fitted (the board as the window first shows it) and, while the
// window may be resized, lays the panel, the paint box and the status bar out in whatever client area the player
// gives it: the board scaled to the largest whole cells that fit, centred, the status bar along the bottom.
// While the window is fixed, the surface is the paint box's size and nothing here moves anything.
class BoardScaling : public QObject {
    Q_OBJECT
public:
    BoardScaling(QWidget& client, QFrame& panel, TPaintBox& box, TStatusBar& bar);

    bool resizable() const { return resizable_; }
    // Starts or stops following the client area; the window's own constraints are the window's to change.
    void setResizable(bool on);
    // The surface as fitted; the paint box has this size while the window is fixed.
    QSize surface() const { return surface_; }
    void setSurface(QSize surface);
    // Lays the board out in the client area as it is now; runs onRescaled when the drawn board changed size.
    void place();

    // The board as drawn: the fitted board scaled to the paint box. The fitted board itself while the window is
    // fixed or at the size it opened at.
    BoardGeometry shown(const BoardGeometry& fitted) const;
    // The picture to cut the drawn tiles from: the part of it the fitted board shows, scaled to the drawn board;
    // the picture itself when the two are the same size. Kept until the picture or a size changes.
    const QImage& picture(const QImage& original, const BoardGeometry& fitted, const BoardGeometry& shown);

    // The fitted board, read when the board is laid out (the layout's globals).
    std::function<BoardGeometry()> fittedBoard;
    // The drawn board changed size: it must be drawn again.
    std::function<void()> onRescaled;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& client_;
    QFrame& panel_;
    TPaintBox& box_;
    TStatusBar& bar_;
    bool resizable_ = false;
    QSize surface_;
    QImage scaledPicture_;
    qint64 scaledFrom_ = 0;
    BoardGeometry scaledFitted_;
};

} // namespace zertanki
