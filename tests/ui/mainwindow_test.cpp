// The main window: start-up state, sizes, menu commands, presses on the board, pictures and error reports.
#include "support/bmp_writer.h"
#include "ui_fixture.h"

#include <QFile>

namespace zertanki {
namespace {

using namespace testing;

// Runs the main window through its menu actions and through clicks on the board, and compares the
// window sizes, the board and the status texts. Expected sizes follow from whole-pixel division: a
// tile is the surface divided by the columns or rows, and the surface then shrinks to a multiple
// of it. Pictures are written to workDir and handed over by a scripted file dialog, so its answer
// has to be queued before N2 is triggered. Starting a game, choosing a layout and loading a
// picture all act on the same board state.
class MainWindowTest : public WindowsTest {
protected:
    // The file is closed when QFile goes out of scope, so its bytes are complete before the caller
    // opens the returned path. Writing the same name again replaces the old content.
    QString writePicture(const QString& name, const QByteArray& bytes)
    {
        const QString path = workDir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    // A single-coloured 24-bit bitmap named after its size, such as p300x200.bmp.
    QString picture(int w, int h)
    {
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(QColor(10, 120, 200));
        return writePicture(QStringLiteral("p%1x%2.bmp").arg(w).arg(h), writeBmp(image, 24));
    }
};

TEST_F(MainWindowTest, StartsWithASolved4x4BoardInNumberMode)
{
    EXPECT_EQ(form1->windowTitle(), QStringLiteral("Игра \"ЗЕРТАНКИ\""));
    EXPECT_EQ(surface(), QSize(576, 576));
    EXPECT_EQ(CellWidth, 144);
    EXPECT_TRUE(form1->N8->isChecked());
    EXPECT_TRUE(form1->N4x41->isChecked());
    expectIdle();
}

TEST_F(MainWindowTest, ComponentsAndMenuItemsAreFoundByName)
{
    const std::pair<const char*, const char*> items[] = {
        {"N1", "Файл"}, {"N8", "Играть с числами"}, {"N2", "Открыть файл"}, {"N4", "Выход"}, {"N3", "Игра"},
        {"N5", "Новая"}, {"N6", "Раскладка"}, {"N4x41", "4x4"}, {"N5x51", "5x5"}, {"N6x61", "6x6"},
        {"N7", "Другая ..."}};
    // A name may belong to an action or to a menu, and the cast to the other type gives null; the
    // text is taken from whichever one matched.
    for (const auto& [name, text] : items) {
        QObject* item = form1->findChild<QObject*>(QString::fromLatin1(name));
        ASSERT_NE(item, nullptr) << name;
        const auto* action = qobject_cast<QAction*>(item);
        const auto* menu = qobject_cast<QMenu*>(item);
        EXPECT_EQ(action ? action->text() : menu->title(), QString::fromUtf8(text)) << name;
    }
    for (const char* name : {"Panel1", "PaintBox1", "StatusBar1", "Timer1", "MainMenu1"})
        EXPECT_NE(form1->findChild<QObject*>(QString::fromLatin1(name)), nullptr) << name;
    // An exclusive group keeps one layout checked at a time.
    for (QAction* radio : {form1->N4x41, form1->N5x51, form1->N6x61, form1->N7})
        EXPECT_TRUE(radio->actionGroup() && radio->actionGroup()->isExclusive());
}

TEST_F(MainWindowTest, TheWindowHoldsThePanelASparePixelAndTheStatusBar)
{
    form1->N5x51->trigger();
    // 576 / 5 is 115, and 5 * 115 = 575. The panel is 2 pixels larger, and the central widget 1
    // pixel wider than the panel, with 19 pixels of status bar below it.
    EXPECT_EQ(surface(), QSize(575, 575));
    EXPECT_EQ(form1->Panel1->size(), QSize(577, 577));
    EXPECT_EQ(form1->centralWidget()->size(), QSize(578, 577 + 19));
    EXPECT_EQ(form1->StatusBar1->geometry(), QRect(0, 577, 578, 19));
    EXPECT_EQ(form1->StatusBar1->panelWidth(0), 577 / 2);
    // The second panel takes what the first leaves: 578 - 288 = 290.
    EXPECT_EQ(form1->StatusBar1->panelRect(1).width(), 578 - 577 / 2);
    form1->adjustSize();
    EXPECT_EQ(form1->size(), QSize(578, 577 + 19 + form1->menuBar()->sizeHint().height()));
    EXPECT_FALSE(form1->windowFlags() & Qt::WindowMaximizeButtonHint);
}

TEST_F(MainWindowTest, LayoutChangesShrinkByRemaindersAndNumberModeRestoresTheDefault)
{
    // The order matters, because each layout divides the surface the one before it left: 576 / 6 =
    // 96 loses nothing, 576 / 5 = 115 leaves 575, and 575 / 4 = 143 leaves 572. Number mode then
    // returns to 576.
    form1->N6x61->trigger();
    EXPECT_EQ(CellWidth, 96);
    EXPECT_EQ(surface(), QSize(576, 576));
    form1->N5x51->trigger();
    EXPECT_EQ(CellWidth, 115);
    EXPECT_EQ(surface(), QSize(575, 575));
    form1->N4x41->trigger();
    EXPECT_EQ(CellWidth, 143);
    EXPECT_EQ(surface(), QSize(572, 572));
    form1->N8->trigger();
    EXPECT_TRUE(form1->N8->isChecked()) << "choosing the item never unchecks it";
    EXPECT_EQ(surface(), QSize(576, 576));
    EXPECT_EQ(CellWidth, 144);
}

TEST_F(MainWindowTest, PressesBeforeANewGameChangeNothing)
{
    const auto before = Board;
    // Cells 11 and 14 lie next to the empty cell, 15 is the empty cell itself and 0 is far from
    // it.
    for (int cell : {11, 14, 15, 0})
        clickCell(cell);
    EXPECT_EQ(Board, before);
    EXPECT_EQ(statusText(1), QStringLiteral("Количество ходов:"));
}

TEST_F(MainWindowTest, ANewGameShufflesStartsTheClockAndPressesMoveTiles)
{
    form1->N5->trigger();
    EXPECT_FALSE(IsSolved());
    EXPECT_TRUE(form1->Timer1->isActive());
    EXPECT_EQ(form1->Timer1->interval(), 50);
    EXPECT_EQ(statusText(1), QStringLiteral("Количество ходов:0"));

    const int empty = emptyCell();
    // Takes the cell on the left, or the one on the right when the empty cell is in the first
    // column, so the neighbour is in the same row: 5 for an empty cell at 6, but 9 for one at 8.
    const int neighbour = empty % Cols == 0 ? empty + 1 : empty - 1;
    const int tile = Board[static_cast<std::size_t>(neighbour)];
    clickCell(neighbour);
    EXPECT_EQ(Board[static_cast<std::size_t>(empty)], tile);
    EXPECT_EQ(statusText(1), QStringLiteral("Количество ходов:1"));

    // Fixes the time format, so that the expected text does not depend on the system's settings.
    form1->game().setTimeFormat(TimeFormat::russian());
    // Calls the timer's handler directly instead of waiting for a tick. The prefix checked next
    // leaves the last digit open, so any time under ten seconds passes.
    form1->Timer1Timer();
    EXPECT_TRUE(statusText(0).startsWith(QStringLiteral("Время:0:00:0"))) << statusText(0).toStdString();
}

TEST_F(MainWindowTest, ChoosingTheCheckedLayoutStillResetsAndStops)
{
    form1->N5->trigger();
    // The 4x4 item is already checked, so this trigger changes no check mark, yet it must still
    // end the game.
    form1->N4x41->trigger();
    EXPECT_TRUE(form1->N4x41->isChecked());
    expectIdle();
}

TEST_F(MainWindowTest, APressOnTheLastPixelIsTheLastCell)
{
    newGameOneMoveFromTheEnd();
    script.thenOk();   // "Игра ЗАКОНЧЕНА"
    script.then([](QDialog&) { return static_cast<int>(QDialog::Rejected); });
    // 575 / 144 is 3 for both column and row, which is cell 15, where the last tile waits to slide
    // left. The right button with Shift held must work like a plain press.
    QTest::mouseClick(form1->PaintBox1, Qt::RightButton, Qt::ShiftModifier, QPoint(575, 575));
    EXPECT_TRUE(IsSolved());
}

TEST_F(MainWindowTest, APictureSmallerThanTheDefaultShrinksTheWindowAroundIt)
{
    script.thenChooseFile(picture(300, 200));
    form1->N2->trigger();
    EXPECT_FALSE(form1->N8->isChecked());
    EXPECT_EQ(surface(), QSize(300, 200));
    // 300 / 4 = 75 and 200 / 4 = 50, so tiles need not be square in picture mode.
    EXPECT_EQ(CellWidth, 75);
    EXPECT_EQ(CellHeight, 50);
    // The same margins as in number mode: 300 + 3 wide, and 200 + 2 high above the status bar.
    EXPECT_EQ(form1->centralWidget()->size(), QSize(303, 202 + 19));

    form1->N5x51->trigger(); // the layout keeps the picture and its clamped size
    EXPECT_FALSE(form1->N8->isChecked());
    EXPECT_EQ(surface(), QSize(300, 200));
    EXPECT_EQ(CellWidth, 60);
    EXPECT_EQ(CellHeight, 40);
}

TEST_F(MainWindowTest, ACancelledPictureDialogChangesNothing)
{
    form1->N5->trigger();
    const auto board = Board;
    script.thenCancel();
    form1->N2->trigger();
    EXPECT_TRUE(form1->N8->isChecked());
    EXPECT_EQ(Board, board);
    EXPECT_TRUE(form1->Timer1->isActive());
    // The first window logged is the file dialog, which shows that the command did ask.
    EXPECT_EQ(script.log.at(0).objectName, QStringLiteral("OpenPictureDialog1"));
}

// The content of a file that must be refused, with the exact message expected for it.
struct BadPicture {
    const char* name;
    QByteArray bytes;
    const char* message;
};

TEST_F(MainWindowTest, AFileThatIsNotABitmapIsReportedAndTheGameRunsOn)
{
    const QByteArray good = writeBmp(QImage(64, 64, QImage::Format_RGB32), 24);
    const BadPicture cases[] = {
        {"text.bmp", "just some text, no picture", "Bitmap image is not valid"},
        {"short.bmp", good.left(200), "Stream read error"},
        {"empty.bmp", QByteArray(), "Stream read error"},
    };
    // With a picture loaded before, picture mode is already on and shows it; with none, nothing changes: number
    // mode stays, so the board never goes blank.
    for (const bool pictureBefore : {false, true}) {
        if (pictureBefore) {
            script.thenChooseFile(writePicture(QStringLiteral("good.bmp"), good));
            form1->N2->trigger();
            ASSERT_FALSE(form1->PictureBitmap.isNull());
        }
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (pictureBefore ? " after a picture" : " before any picture"));
            // Back to number mode and its default size, so that every case starts from the same
            // state whatever the last one left.
            form1->N8->trigger();
            form1->N5->trigger();
            const auto board = Board;
            // The log grows through all the cases, so the two new windows, file dialog and error
            // box, are counted from here.
            const std::size_t shown = script.log.size();
            script.thenChooseFile(writePicture(QString::fromLatin1(c.name), c.bytes));
            script.thenOk();
            form1->N2->trigger();
            ASSERT_EQ(script.log.size(), shown + 2);
            const ModalSeen& report = script.log.back();
            EXPECT_EQ(report.text, QString::fromLatin1(c.message));
            EXPECT_EQ(report.title, applicationTitle());
            EXPECT_EQ(report.icon, QMessageBox::Critical);
            EXPECT_EQ(form1->N8->isChecked(), !pictureBefore);
            // Even with the 64 by 64 picture loaded before, a failed load must not refit the
            // window.
            EXPECT_EQ(surface(), QSize(576, 576));
            EXPECT_EQ(Board, board);
            EXPECT_TRUE(form1->Timer1->isActive()) << "the game goes on";
        }
    }
}

TEST_F(MainWindowTest, APictureTooSmallToCutIsRefusedAndNothingChanges)
{
    // Divided among the 10 columns the layout dialog allows, 20 pixels would leave tiles 2 pixels
    // wide.
    script.thenChooseFile(picture(20, 200));
    script.thenOk();
    form1->N2->trigger();
    // Only a part of the message is compared, so the rest of its wording is free to change.
    EXPECT_TRUE(script.log.back().text.contains(QStringLiteral("слишком мала")));
    EXPECT_TRUE(form1->N8->isChecked());
    EXPECT_EQ(surface(), QSize(576, 576));
}

TEST_F(MainWindowTest, RunsOfLayoutsOnATinyPictureNeverGoBelowThreePixelTiles)
{
    script.thenChooseFile(picture(30, 30));
    form1->N2->trigger();
    for (int round = 0; round < 3; ++round) {
        // Losing remainders would add up here: 30 / 9 = 3 leaves 27, and 27 / 10 would give
        // 2-pixel tiles. The sequence is run three times, so a slow shrinking would show too.
        for (int cols : {9, 10, 7, 10}) {
            chooseOther([cols](TForm2& layout) {
                layout.SpinEdit1->SetValue(cols);
                layout.SpinEdit2->SetValue(10);
            });
            EXPECT_GE(CellWidth, 3);
            EXPECT_GE(CellHeight, 3);
        }
    }
}

// Hands the fixture 1080 in place of its default, which gives a larger start-up board.
class FullHdScreenTest : public WindowsTest {
protected:
    FullHdScreenTest() : WindowsTest(1080) {}
};

TEST_F(FullHdScreenTest, ThreeColumnsAfterTheStartUp4x4FitFromItsSize)
{
    EXPECT_EQ(surface(), QSize(808, 808));
    // 808 / 3 is 269 and 3 * 269 = 807, so one pixel of width is lost. The 4 rows of 202 still
    // fill the height of 808.
    chooseOther([](TForm2& layout) { layout.SpinEdit1->SetValue(3); });
    EXPECT_EQ(CellWidth, 269);
    EXPECT_EQ(surface(), QSize(807, 808));
}

TEST_F(MainWindowTest, ExitClosesTheWindow)
{
    // Shown first, since a window that was never shown would pass the last check without being
    // closed.
    form1->show();
    form1->N4->trigger();
    EXPECT_FALSE(form1->isVisible());
}

} // namespace
} // namespace zertanki
