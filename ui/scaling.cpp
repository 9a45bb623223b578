// The resizable main window: its board laid out and drawn at the client area's size, and the window's side of it.
#include "scaling.h"

#include "Unit1.h"
#include "hint.h"
#include "ui/kit/widgets.h"

#include <QEvent>
#include <QFrame>
#include <QLayout>

namespace zertanki {

BoardScaling::BoardScaling(QWidget& client, QFrame& panel, TPaintBox& box, TStatusBar& bar)
    : QObject(&client), client_(client), panel_(panel), box_(box), bar_(bar)
{
    client_.installEventFilter(this);
}

void BoardScaling::setResizable(bool on)
{
    resizable_ = on;
    if (!on)
        panel_.move(0, 0);
}

void BoardScaling::setSurface(QSize surface)
{
    surface_ = surface;
}

bool BoardScaling::eventFilter(QObject* watched, QEvent* event)
{
    if (resizable_ && watched == &client_ && event->type() == QEvent::Resize)
        place();
    if (resizable_ && watched == &client_ && event->type() == QEvent::Show)
        client_.setMinimumSize(MinResizableClient);
    return QObject::eventFilter(watched, event);
}

BoardGeometry BoardScaling::shown(const BoardGeometry& fitted) const
{
    if (!resizable_ || fitted.cols <= 0 || fitted.rows <= 0)
        return fitted;
    return {fitted.cols, fitted.rows, box_.width() / fitted.cols, box_.height() / fitted.rows};
}

void BoardScaling::place()
{
    if (!resizable_ || !fittedBoard)
        return;
    const BoardGeometry board = fittedBoard();
    if (board.cellWidth <= 0 || board.cellHeight <= 0)
        return;
    // The client area holds the panel (the board and its one-pixel frame) with a spare pixel column to its right,
    // and the status bar below, as the fixed window does; at the size it opened at, this is that layout exactly.
    const QSize client = client_.size();
    const QSize area(client.width() - 1, client.height() - TStatusBar::BarHeight);
    const BoardGeometry drawn = scaledBoard(board, area - QSize(2, 2));
    const QSize boardSize = boardRect(drawn).size();
    const bool changed = boardSize != box_.size();
    box_.setFixedSize(boardSize);
    panel_.setFixedSize(boardSize + QSize(2, 2));
    panel_.move(centredIn(panel_.size(), area));
    bar_.setGeometry(0, client.height() - TStatusBar::BarHeight, client.width(), TStatusBar::BarHeight);
    if (bar_.panelWidth(0) != area.width() / 2)
        bar_.setPanelWidth(0, area.width() / 2);
    if (changed && onRescaled)
        onRescaled();
}

const QImage& BoardScaling::picture(const QImage& original, const BoardGeometry& fitted, const BoardGeometry& shown)
{
    if (shown == fitted || original.isNull())
        return original;
    if (scaledFrom_ != original.cacheKey() || scaledFitted_ != fitted || scaledPicture_.size() != boardRect(shown).size()) {
        // The part the fitted board shows, scaled as a whole: the pieces are then cut at the drawn tiles' places,
        // and a piece's edge is the picture's, not a seam of two scalings.
        scaledPicture_ = original.copy(boardRect(fitted))
                             .scaled(boardRect(shown).size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        scaledFrom_ = original.cacheKey();
        scaledFitted_ = fitted;
    }
    return scaledPicture_;
}

// The main window's side.

QSize TForm1::surfaceSize() const
{
    return scaling_->surface();
}

BoardGeometry TForm1::shownBoard() const
{
    return scaling_->shown(mainBoardGeometry());
}

void TForm1::setResizable(bool on)
{
    if (on == scaling_->resizable())
        return;
    scaling_->setResizable(on);
    if (on) {
        // The window keeps the size it has: the size the fitted board gave it, until the player changes it. A
        // window not shown yet is given that size now, or it would open at its smallest.
        layout()->activate();
        layout()->setSizeConstraint(QLayout::SetDefaultConstraint);
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        // Not shown yet, the window is kept from being sized below the board as fitted (the start's adjustSize()
        // would give it its smallest), until it is shown.
        centralWidget()->setMinimumSize(isVisible() ? MinResizableClient : centralWidget()->size());
        centralWidget()->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        scaling_->place();
    } else {
        // Back to the size the fitted board gives the window, as every layout command leaves it.
        layout()->setSizeConstraint(QLayout::SetFixedSize);
        setSurfaceSize(surfaceSize());
        boardRescaled();
    }
}

void TForm1::boardRescaled()
{
    drawWholeBoard();
    PaintBox1->present(PaintBox1->rect());
    // The hint's outline marks the same tile at its new place.
    if (PaintBox1->outline() && hintOpen())
        outlineCell(hintWindow_->hintedCell());
}

} // namespace zertanki
