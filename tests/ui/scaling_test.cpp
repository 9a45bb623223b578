// The window that changes size: the board scaled with it in whole square cells, centred, its numbers and picture
// pieces sized to the tiles, presses and a screen reader following the scale, and the layout commands with the
// setting on and off.
#include "core/notation.h"
#include "render/painting.h"
#include "support/bmp_writer.h"
#include "ui/scaling.h"
#include "ui/settings.h"
#include "ui_fixture.h"

#include <QAccessible>
#include <QFile>

#include <climits>

namespace zertanki {
namespace {

using namespace testing;

class ScalingTest : public WindowsTest {
protected:
    void setResizable(bool on)
    {
        Settings settings;
        settings.resizableWindow = on;
        form1->applySettings(settings);
    }
    void showWindow()
    {
        form1->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form1.get()));
    }
    // Gives the window's client area (below the menu bar) this size, as a player dragging its edge would.
    void resizeClient(QSize client)
    {
        form1->resize(client.width(), client.height() + form1->menuBar()->height());
        QCoreApplication::processEvents();
        ASSERT_EQ(form1->centralWidget()->size(), client);
    }
    QSize fittedClient() const { return surfaceOf(CellWidth * Cols, CellHeight * Rows); }
    static QSize surfaceOf(int width, int height) { return {width + 2 + 1, height + 2 + TStatusBar::BarHeight}; }
    BoardGeometry drawn() const
    {
        return {Cols, Rows, form1->PaintBox1->width() / Cols, form1->PaintBox1->height() / Rows};
    }
    // The height of the dark ink in a cell's tile on the window's canvas.
    int inkHeight(int cell) const
    {
        const QImage& canvas = form1->PaintBox1->canvas();
        const qreal ratio = canvas.devicePixelRatio();
        const QRect tile = tileRect(drawn(), cell);
        int top = INT_MAX;
        int bottom = INT_MIN;
        for (int y = tile.top(); y <= tile.bottom(); ++y)
            for (int x = tile.left(); x <= tile.right(); ++x)
                if (qGray(canvas.pixel(int(x * ratio), int(y * ratio))) < 128) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        return top == INT_MAX ? 0 : bottom - top + 1;
    }
    QString writePicture(const QImage& image)
    {
        const QString path = workDir.filePath(QStringLiteral("blocks.bmp"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(writeBmp(image, 24));
        return path;
    }
};

TEST_F(ScalingTest, AResizedWindowsBoardTakesTheLargestWholeSquareCellsCentredInIt)
{
    // 768-pixel screen: 4x4 of 144-pixel cells on a 576-pixel surface; the window opens at that size.
    struct Case {
        QSize client;
        int side;      // the drawn cell's side
        QPoint panel;  // where the board's panel lies
    };
    const Case cases[] = {
        {{579, 576 + 2 + 19}, 144, {0, 0}},     // the size it opened at: the board as fitted
        {{1001, 819}, 199, {101, 1}},            // wider than high: the height limits, the sides left spare
        {{401, 619}, 99, {1, 101}},              // higher than wide
        {{300, 300}, 69, {10, 1}},               // smaller than it opened at
        {{583, 600}, 144, {2, 1}},               // a few pixels more: no larger whole cell yet
        {{MinResizableClient.width(), 169}, 37, {24, 0}}, // the smallest it may be
    };
    showWindow();
    const QSize opened = form1->centralWidget()->size();
    setResizable(true);
    EXPECT_EQ(form1->centralWidget()->size(), opened) << "the window opens at the size the layout gives it";
    int fittedInk = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.client.width()) + "x" + std::to_string(c.client.height()));
        resizeClient(c.client);
        EXPECT_EQ(form1->PaintBox1->size(), QSize(4 * c.side, 4 * c.side)) << "square whole cells";
        EXPECT_EQ(drawn(), (BoardGeometry{4, 4, c.side, c.side}));
        EXPECT_EQ(form1->Panel1->geometry(), QRect(c.panel, QSize(4 * c.side + 2, 4 * c.side + 2)));
        EXPECT_EQ(form1->StatusBar1->geometry(), QRect(0, c.client.height() - 19, c.client.width(), 19));
        EXPECT_EQ(CellWidth, 144) << "the fitted geometry stays the one the window opened at";
        EXPECT_EQ(CellHeight, 144);
        // Drawn crisp: the canvas has a pixel for every device pixel of the board, and the numbers are sized to
        // the tiles (the ink of "1" in proportion to the tile, within the font's hinting).
        EXPECT_EQ(form1->PaintBox1->canvas().deviceIndependentSize().toSize(), form1->PaintBox1->size());
        const int ink = inkHeight(0);
        if (c.side == 144)
            fittedInk = ink;
        ASSERT_GT(fittedInk, 0);
        EXPECT_NEAR(ink, fittedInk * c.side / 144, 2 + c.side / 40);
        EXPECT_EQ(scaledFontPixels(mainBoardGeometry(), drawn()), TileFontPixels * c.side / 144);
    }
}

TEST_F(ScalingTest, ChosenBeforeTheWindowIsShownItOpensAtTheSizeTheLayoutGivesIt)
{
    form1->N5x51->trigger();
    setResizable(true);
    form1->adjustSize(); // as the start does before showing the window
    showWindow();
    EXPECT_EQ(form1->centralWidget()->size(), fittedClient());
    EXPECT_EQ(form1->centralWidget()->minimumSize(), MinResizableClient) << "shown, it may be made smaller";
    EXPECT_EQ(drawn(), mainBoardGeometry());
    EXPECT_EQ(form1->Panel1->pos(), QPoint(0, 0));
    EXPECT_LT(form1->minimumSize().width(), form1->maximumSize().width()) << "and may then be resized";
}

TEST_F(ScalingTest, APressOnAScaledTileMovesThatTile)
{
    showWindow();
    setResizable(true);
    resizeClient({1001, 819}); // 199-pixel cells
    newGameFrom("1 2 3 4/5 0 6 8/9 10 7 11/13 14 15 12");
    // Tile 10 below the empty cell, pressed where the fitted 144-pixel board would have cell 14.
    QTest::mouseClick(form1->PaintBox1, Qt::LeftButton, {}, QPoint(199 + 100, 2 * 199 + 100));
    EXPECT_EQ(Board[5], 10);
    EXPECT_EQ(Board[9], 0);
    EXPECT_EQ(MoveCount, 1u);
    // The tile is drawn in its new cell at the drawn size: the old cell shows the background.
    const QImage& canvas = form1->PaintBox1->canvas();
    const qreal ratio = canvas.devicePixelRatio();
    const QPoint emptied = tileRect(drawn(), 9).center();
    EXPECT_EQ(canvas.pixelColor(int(emptied.x() * ratio), int(emptied.y() * ratio)), buttonFace());
    const QRect filled = tileRect(drawn(), 5);
    EXPECT_EQ(canvas.pixelColor(int((filled.left() + 3) * ratio), int((filled.top() + 3) * ratio)), QColor(Qt::white));
}

TEST_F(ScalingTest, TheLayoutCommandsFitAsBeforeAndOnlyAFixedWindowFollowsTheBoard)
{
    struct Step {
        const char* command;
        int fitted;    // the fitted cell, as without the setting
        int side;      // the drawn cell in the resized window
    };
    // From a 576-pixel surface: 4x4 144, 5x5 115, 4x4 143, 6x6 95; the resized window's area is 998x798.
    const Step steps[] = {{"N5x51", 115, 159}, {"N4x41", 143, 199}, {"N6x61", 95, 133}};
    for (const bool resizable : {false, true}) {
        SCOPED_TRACE(resizable ? "resizable" : "fixed");
        // A window of its own for each: the last one's end releases the board, so it goes first.
        form1.reset();
        form1 = std::make_unique<TForm1>(results, 768);
        form2 = &form1->layoutDialog();
        showWindow();
        setResizable(resizable);
        if (resizable)
            resizeClient({1001, 819});
        for (const Step& step : steps) {
            SCOPED_TRACE(step.command);
            form1->findChild<QAction*>(QString::fromLatin1(step.command))->trigger();
            QCoreApplication::processEvents();
            EXPECT_EQ(CellWidth, step.fitted);
            EXPECT_EQ(CellHeight, step.fitted);
            expectIdle();
            if (resizable) {
                EXPECT_EQ(form1->centralWidget()->size(), QSize(1001, 819)) << "the player's size is kept";
                EXPECT_EQ(drawn(), (BoardGeometry{Cols, Rows, step.side, step.side}));
            } else {
                EXPECT_EQ(form1->centralWidget()->size(), fittedClient());
                EXPECT_EQ(drawn(), mainBoardGeometry());
            }
        }
        // The layout dialog: 3 columns and 5 rows, fitted from the surface as it was (570 pixels of 6x6).
        chooseOther([](TForm2& layout) {
            layout.SpinEdit1->SetValue(3);
            layout.SpinEdit2->SetValue(5);
        });
        QCoreApplication::processEvents();
        EXPECT_EQ(CellWidth, 190);
        EXPECT_EQ(CellHeight, 114);
        if (resizable) {
            EXPECT_EQ(form1->centralWidget()->size(), QSize(1001, 819));
            // 998x798 for a 570x570 board of 190x114 cells: the height limits, 159 rows of pixels a cell.
            EXPECT_EQ(drawn(), (BoardGeometry{3, 5, 265, 159}));
        } else {
            EXPECT_EQ(form1->centralWidget()->size(), fittedClient());
        }
        // After every command the arrows still move tiles.
        form1->N5->trigger();
        const int empty = emptyCell();
        QTest::keyClick(form1->PaintBox1, Qt::Key_Left);
        if (emptyCell() == empty)
            QTest::keyClick(form1->PaintBox1, Qt::Key_Right);
        EXPECT_NE(emptyCell(), empty);
        form1->N4x41->trigger();
    }
}

TEST_F(ScalingTest, SwitchedOffTheWindowReturnsToTheSizeTheLayoutGivesIt)
{
    showWindow();
    setResizable(true);
    resizeClient({1001, 819});
    form1->N5x51->trigger();
    setResizable(false);
    QCoreApplication::processEvents();
    EXPECT_EQ(form1->PaintBox1->size(), QSize(575, 575));
    EXPECT_EQ(form1->Panel1->geometry(), QRect(0, 0, 577, 577));
    EXPECT_EQ(form1->centralWidget()->size(), QSize(578, 577 + 19));
    EXPECT_EQ(form1->StatusBar1->geometry(), QRect(0, 577, 578, 19));
    EXPECT_EQ(drawn(), mainBoardGeometry());
    EXPECT_EQ(form1->minimumSize(), form1->maximumSize()) << "fixed again";
}

TEST_F(ScalingTest, PictureTilesAreCutFromThePictureScaledWithTheWindow)
{
    // A 400x400 picture of sixteen blocks of one colour each: 100-pixel cells on a 768-pixel screen.
    QImage blocks(400, 400, QImage::Format_RGB32);
    const auto colourOf = [](int tile) { return QColor(tile * 15, 255 - tile * 15, (tile * 70) % 256); };
    {
        QPainter painter(&blocks);
        for (int tile = 1; tile <= 16; ++tile)
            painter.fillRect(QRect((tile - 1) % 4 * 100, (tile - 1) / 4 * 100, 100, 100), colourOf(tile));
    }
    showWindow();
    setResizable(true);
    script.thenChooseFile(writePicture(blocks));
    form1->N2->trigger();
    EXPECT_EQ(CellWidth, 100);
    resizeClient(surfaceOf(600, 600)); // 150-pixel cells
    ASSERT_EQ(drawn(), (BoardGeometry{4, 4, 150, 150}));
    form1->N5->trigger();
    const QImage& canvas = form1->PaintBox1->canvas();
    const qreal ratio = canvas.devicePixelRatio();
    for (int cell = 0; cell < 16; ++cell) {
        const int tile = Board[static_cast<std::size_t>(cell)];
        SCOPED_TRACE(std::to_string(cell) + ": tile " + std::to_string(tile));
        const QRect rect = tileRect(drawn(), cell);
        const QColor expected = tile == 0 ? buttonFace() : colourOf(tile);
        for (const QPoint at : {rect.center(), rect.topLeft() + QPoint(4, 4), rect.bottomRight() - QPoint(4, 4)})
            EXPECT_EQ(canvas.pixelColor(int(at.x() * ratio), int(at.y() * ratio)), expected);
    }
}

TEST_F(ScalingTest, AScreenReaderIsGivenTheScaledCellsRectangles)
{
    showWindow();
    setResizable(true);
    resizeClient({401, 619}); // 99-pixel cells from (2, 102) of the client area
    QAccessibleInterface* board = QAccessible::queryAccessibleInterface(form1->PaintBox1);
    ASSERT_NE(board, nullptr);
    ASSERT_EQ(board->childCount(), 16);
    for (int cell = 0; cell < 16; ++cell) {
        const QRect local = tileRect(BoardGeometry{4, 4, 99, 99}, cell);
        EXPECT_EQ(board->child(cell)->rect(), QRect(form1->PaintBox1->mapToGlobal(local.topLeft()), local.size()));
        EXPECT_EQ(board->childAt(board->child(cell)->rect().center().x(), board->child(cell)->rect().center().y()),
                  board->child(cell))
            << "the cell found under a point is the cell drawn there";
    }
}

} // namespace
} // namespace zertanki
