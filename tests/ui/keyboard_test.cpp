// Playing from the keyboard, and what a screen reader is told of the windows.
#include "results/resultsfile.h"
#include "ui/kit/accessibility.h"
#include "ui/hint.h"
#include "ui_fixture.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QScreen>

namespace zertanki {
namespace {

using namespace testing;

// Drives the windows with simulated keys and checks the moves, the focus and the accessible texts
// that result. A test sets up a game, queues in `script` the answers for the modal windows a key
// will open, and only then sends the key, because those windows run and finish inside that key
// press. The answers are used in the order they were queued. Results are read from Board and
// MoveCount, from the status texts, from the last announcement, and through Qt's accessibility
// interfaces, the same route a screen reader takes.
class KeyboardTest : public WindowsTest {
protected:
    // A game on the 4x4 board with the empty cell at `empty` and two tiles exchanged, so it is not solved.
    void playWithTheEmptyCellAt(int empty)
    {
        std::vector<std::uint8_t> cells = solvedPosition(4, 4).cells;
        // Moves the 0, which marks the empty cell, from the last place to `empty` and pushes the
        // tiles from there on one cell further. For `empty` 5 the cells 1 2 3 4 5 6 ... 15 0
        // become 1 2 3 4 5 0 6 ... 15; for 15 nothing moves.
        std::rotate(cells.begin() + empty, cells.begin() + 15, cells.end());
        const auto first = static_cast<std::size_t>(empty == 0 ? 1 : 0);
        // Picks two tiles and leaves the empty cell out: normally cells 0 and 1, but 1 and 2 when
        // `empty` is 0, and 0 and 2 when it is 1. Without the exchange, 15 would give the solved
        // board and 14 a board that one Left finishes, which would open the end-of-game dialogs in
        // the middle of a test.
        std::swap(cells[first], cells[first + 1 == static_cast<std::size_t>(empty) ? first + 2 : first + 1]);
        newGameFrom(*positionFromCells(4, 4, cells));
    }

    // The key goes straight to the board widget, whichever widget has the focus, so a move made
    // this way proves nothing about where the focus is.
    void press(Qt::Key key) { QTest::keyClick(form1->PaintBox1, key); }
};

// One arrow key with its expected effect for every place of the empty cell on the 4x4 board;
// `name` labels a failure.
struct ArrowCase {
    const char* name;
    Qt::Key key;
    // For each cell holding the empty cell, the cell whose tile slides into it, or -1.
    std::array<int, 16> from;
};

// Cells are numbered row by row from 0. With the empty cell at 5, Left brings the tile from 6,
// Right from 4, Up from 9 and Down from 1. The -1 entries are the edges: with the empty cell at 3,
// Left has no tile, since cell 4 already belongs to the next row.
const ArrowCase Arrows[] = {
    {"Left", Qt::Key_Left, {1, 2, 3, -1, 5, 6, 7, -1, 9, 10, 11, -1, 13, 14, 15, -1}},
    {"Right", Qt::Key_Right, {-1, 0, 1, 2, -1, 4, 5, 6, -1, 8, 9, 10, -1, 12, 13, 14}},
    {"Up", Qt::Key_Up, {4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, -1, -1, -1, -1}},
    {"Down", Qt::Key_Down, {-1, -1, -1, -1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
};

TEST_F(KeyboardTest, EachArrowSlidesTheTileOnItsSideIntoTheEmptyCell)
{
    for (const ArrowCase& arrow : Arrows) {
        for (int empty = 0; empty < 16; ++empty) {
            SCOPED_TRACE(arrow.name);
            SCOPED_TRACE(empty);
            // Each of the 64 pairs gets its own game, so the move counter starts from 0 and no
            // earlier slide affects the result.
            playWithTheEmptyCellAt(empty);
            // Has to be a copy taken before the key, because Board itself changes with the move.
            const std::vector<std::uint8_t> before = Board;
            press(arrow.key);
            const int from = arrow.from[static_cast<std::size_t>(empty)];
            // At an edge the key must neither change a cell nor count as a move.
            if (from < 0) {
                EXPECT_EQ(Board, before);
                EXPECT_EQ(MoveCount, 0);
                continue;
            }
            // The tile and the empty cell change places. For Left with the empty cell at 5, cell 6
            // held tile 6, so afterwards cell 5 holds 6 and cell 6 holds 0.
            EXPECT_EQ(Board[static_cast<std::size_t>(from)], 0);
            EXPECT_EQ(Board[static_cast<std::size_t>(empty)], before[static_cast<std::size_t>(from)]);
            EXPECT_EQ(MoveCount, 1);
            EXPECT_EQ(statusText(1), QStringLiteral("Количество ходов:1"));
        }
    }
}

// No game is started, so the keys meet the solved start-up board and must leave it idle, with
// nothing counted.
TEST_F(KeyboardTest, ArrowsDoNothingBeforeANewGame)
{
    for (const ArrowCase& arrow : Arrows)
        press(arrow.key);
    expectIdle();
    EXPECT_EQ(MoveCount, 0);
}

TEST_F(KeyboardTest, TheSolvingKeyRunsTheFinishOnceAndLaterKeysDoNothing)
{
    // The position has tile 15 in the corner and the empty cell just left of it, at cell 14, so
    // one Left solves the board.
    newGameOneMoveFromTheEnd();
    script.thenOk(); // "Игра ЗАКОНЧЕНА"
    script.thenCancel(); // the victory dialog
    press(Qt::Key_Left);
    EXPECT_TRUE(IsSolved());
    // The winning move is said before the end box takes the focus.
    EXPECT_EQ(lastAnnouncement(form1->centralWidget()), QStringLiteral("Плитка 15 на месте, поле собрано"));
    // Two modal windows in all: the end box and the victory dialog.
    EXPECT_EQ(script.log.size(), 2u);
    // On the solved board the arrows must not move a tile, which would raise MoveCount, nor run
    // the finish again, which would add to the log.
    for (const ArrowCase& arrow : Arrows)
        press(arrow.key);
    EXPECT_EQ(script.log.size(), 2u);
    EXPECT_EQ(MoveCount, 1);
}

// form1->focusWidget() names the child that has the focus within its own window, so this works
// without the window being shown or active.
TEST_F(KeyboardTest, TheBoardHasTheKeyboardAtStartUpAndAfterEveryDialog)
{
    EXPECT_EQ(form1->focusWidget(), form1->PaintBox1);
    // Each dialog takes the keyboard away from the board while it is up, as a shown dialog does.
    const auto takingTheKeyboard = [this](int result) {
        return [this, result](QDialog&) {
            form1->PaintBox1->clearFocus();
            return result;
        };
    };
    script.then(takingTheKeyboard(QDialog::Accepted)); // the layout dialog
    form1->N7->trigger();
    EXPECT_EQ(form1->focusWidget(), form1->PaintBox1) << "after the layout dialog";
    // One command opens two windows here, the file dialog and then the error box, and the focus is
    // checked only after both have closed.
    script.thenChooseFile(QStringLiteral("/nonexistent/picture.bmp"));
    script.then(takingTheKeyboard(QMessageBox::Ok)); // "File not found"
    form1->N2->trigger();
    EXPECT_EQ(form1->focusWidget(), form1->PaintBox1) << "after the picture dialog and the error box";
}

TEST_F(KeyboardTest, EveryMenuCommandIsReachableAndHasAKeyOfItsOwn)
{
    // Every command of the window: what the menus reach, walked as a player opens them.
    QList<QAction*> reached;
    // Collects the commands at the ends of the menu tree: a submenu is entered but its own action
    // is not recorded, and separators are skipped. It is a std::function because a lambda held in
    // `auto` could not call itself by name.
    std::function<void(QMenu*)> walk = [&](QMenu* menu) {
        for (QAction* action : menu->actions()) {
            if (action->menu())
                walk(action->menu());
            else if (!action->isSeparator())
                reached << action;
        }
    };
    // Each action on the menu bar is expected to carry a menu, since walk uses the pointer at
    // once.
    for (QAction* top : form1->MainMenu1->actions())
        walk(top->menu());

    QHash<QKeySequence, QString> owners;
    for (QAction* action : reached) {
        const std::string name = action->text().toStdString();
        EXPECT_FALSE(action->shortcuts().isEmpty()) << name << " has no key";
        // A screen reader reads the key with the command, in the form it takes accelerators in.
        QAccessibleInterface* item = QAccessible::queryAccessibleInterface(action);
        // Stops the test here, since the lines below use both pointers.
        ASSERT_TRUE(item && item->actionInterface()) << name;
        EXPECT_EQ(item->role(), QAccessible::MenuItem) << name;
        EXPECT_EQ(item->text(QAccessible::Name), action->text()) << name;
        const QStringList binding =
            item->actionInterface()->keyBindingsForAction(QAccessibleActionInterface::pressAction());
        ASSERT_EQ(binding.size(), 1) << name;
        // The two leading semicolons leave the first two fields of the binding empty and put the
        // key in the third. The size check rejects a bare ";;" with no key after it.
        EXPECT_TRUE(binding.front().startsWith(QStringLiteral(";;")) && binding.front().size() > 2)
            << name << ": the key in the accelerator's place";
        // A command may have several keys, and each of them may belong to one command only.
        // `owners` remembers who took a key first, so a clash names both commands.
        for (const QKeySequence& key : action->shortcuts()) {
            EXPECT_FALSE(owners.contains(key)) << key.toString().toStdString() << " is both " << name << " and "
                                               << owners.value(key).toStdString();
            owners.insert(key, action->text());
        }
    }
    // Uses the interfaces without a null check, which holds because the loop above has already
    // asserted them for the commands in the menus.
    const auto bindingOf = [](QAction* action) {
        return QAccessible::queryAccessibleInterface(action)->actionInterface()->keyBindingsForAction(
            QAccessibleActionInterface::pressAction());
    };
    EXPECT_EQ(bindingOf(form1->N2), QStringList{QStringLiteral(";;<Control>o")});
    EXPECT_EQ(bindingOf(form1->hintAction), QStringList{QStringLiteral(";;h")});
    // No command of the window's is kept out of the menus, where a player could not find it.
    for (QAction* action : form1->findChildren<QAction*>()) {
        // Leaves out actions that only open a submenu, separators, the action named MenuKey and
        // actions without a text; the rest must have been reached by the walk.
        if (!action->menu() && !action->isSeparator() && action->objectName() != QStringLiteral("MenuKey") &&
            !action->text().isEmpty()) {
            EXPECT_TRUE(reached.contains(action)) << action->text().toStdString();
        }
    }
}

// Calls the conversion directly and needs no window. Letters come out in lower case, named keys
// such as F2 and Pause keep their spelling, Control stands before Shift, and an empty sequence
// gives an empty text.
TEST(KeyBindingText, WritesKeysAsTheDesktopsScreenReadersReadThem)
{
    const std::pair<QKeySequence, const char*> cases[] = {
        {QKeySequence(Qt::CTRL | Qt::Key_D), "<Control>d"},
        {QKeySequence(Qt::Key_H), "h"},
        {QKeySequence(Qt::Key_F2), "F2"},
        {QKeySequence(Qt::SHIFT | Qt::Key_F1), "<Shift>F1"},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N), "<Control><Shift>n"},
        {QKeySequence(Qt::CTRL | Qt::Key_4), "<Control>4"},
        {QKeySequence(Qt::Key_Pause), "Pause"},
        {QKeySequence(), ""},
    };
    for (const auto& [keys, text] : cases)
        EXPECT_EQ(keyBindingText(keys), QString::fromLatin1(text)) << keys.toString().toStdString();
}

TEST_F(KeyboardTest, TheKeyboardStaysInTheMenuBarWhileMenusAreOpenAndComesBackToTheBoard)
{
    form1->show();
    // The menus below are real popups over this window, so it has to be on the screen before one
    // is opened.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form1.get()));
    form1->activateWindow();
    form1->PaintBox1->setFocus();
    form1->MainMenu1->setActiveAction(form1->N3->menuAction());
    // The popup may appear only after events are processed, so its visibility is waited for; the
    // focus check depends on it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form1->N3->isVisible(); }));
    EXPECT_EQ(form1->focusWidget(), form1->MainMenu1);
    // Right, from a command without a submenu, moves on to the next menu; the bar keeps the keyboard.
    form1->N3->setActiveAction(form1->N3->actions().first());
    // The key goes to the open popup, and the menu bar is expected to close it and open its
    // neighbour.
    QTest::keyClick(form1->N3, Qt::Key_Right);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form1->helpMenu->isVisible(); }));
    EXPECT_FALSE(form1->N3->isVisible());
    EXPECT_EQ(form1->focusWidget(), form1->MainMenu1);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(form1->helpMenu)->text(QAccessible::Name),
              QStringLiteral("Справка"));
    // Closed by Escape: the board has the keyboard again, the bar nothing highlighted.
    QTest::keyClick(form1->helpMenu, Qt::Key_Escape);
    // (The offscreen platform gives the window back no activation, so its focus widget is what tells.)
    ASSERT_TRUE(QTest::qWaitFor([&] { return form1->focusWidget() == form1->PaintBox1; }));
    // An action still highlighted would mean the bar is still in its menu mode.
    EXPECT_EQ(form1->MainMenu1->activeAction(), nullptr);
}

TEST_F(KeyboardTest, ReturnPressesOkInTheLayoutDialog)
{
    // Starts as false, so the test also fails when the dialog is never opened.
    bool closed = false;
    script.then([&](QDialog& dialog) {
        // The dialog must be visible first, or the later `!dialog.isVisible()` would be true
        // whatever Return did.
        dialog.show();
        QWidget* field = dialog.findChild<QWidget*>(QStringLiteral("SpinEdit1"));
        field->setFocus();
        // Return is typed into the spin field, not sent to the dialog, so the field has to let it
        // through to the OK button.
        QTest::keyClick(field, Qt::Key_Return);
        closed = !dialog.isVisible();
        // Takes the dialog down even when Return did not close it.
        dialog.hide();
        return dialog.result();
    });
    form1->N7->trigger();
    EXPECT_TRUE(closed);
}

TEST_F(KeyboardTest, ReturnPressesAddInTheVictoryDialogWhileItIsEnabled)
{
    newGameOneMoveFromTheEnd();
    script.thenOk();
    script.then([](QDialog& dialog) {
        // The cast relies on the order of the answers: the end box took the first one, so this
        // window is the victory dialog.
        auto& victory = static_cast<TForm3&>(dialog);
        victory.show();
        // The name is still empty and Button1 disabled, so Return must leave the table blank.
        QTest::keyClick(victory.Edit1, Qt::Key_Return);
        EXPECT_TRUE(victory.table().allRowsBlank()) << "disabled: nothing added";
        // A name enables the button, and the next Return writes it to row 0. After that the button
        // is disabled again, so the same result cannot be added twice.
        victory.Edit1->insert(QStringLiteral("Key"));
        QTest::keyClick(victory.Edit1, Qt::Key_Return);
        EXPECT_EQ(victory.table().cell(NameColumn, 0), "Key");
        EXPECT_FALSE(victory.Button1->isEnabled());
        EXPECT_TRUE(victory.isVisible()) << "Return adds; it does not leave";
        victory.hide();
        return static_cast<int>(QDialog::Rejected);
    });
    press(Qt::Key_Left);
}

TEST_F(KeyboardTest, TheEndOfGameMessageIsCentredOnTheScreen)
{
    // Puts the window in the corner, so that a box centred over the window can be told from one
    // centred on the screen.
    form1->move(0, 0);
    newGameOneMoveFromTheEnd();
    QPoint centre;
    script.then([&](QDialog& box) {
        // The position is read while the box is up and compared after the key press has returned.
        centre = box.geometry().center();
        return static_cast<int>(QMessageBox::Ok);
    });
    script.thenCancel();
    press(Qt::Key_Left);
    const QPoint screenCentre = form1->screen()->availableGeometry().center();
    // Allows about a pixel on each axis, since the centre of an even width or height has to be
    // rounded.
    EXPECT_LE((centre - screenCentre).manhattanLength(), 2);
}

TEST_F(KeyboardTest, TabLeavesTheResultsGridForTheNextControl)
{
    newGameOneMoveFromTheEnd();
    script.thenOk();
    script.then([](QDialog& dialog) -> int {
        auto& victory = static_cast<TForm3&>(dialog);
        victory.show();
        // Forward, backward and with Control held. Qt reports Shift+Tab as Key_Backtab, hence the
        // key and modifier in the second pair.
        for (const auto& [key, modifiers] : {std::pair{Qt::Key_Tab, Qt::NoModifier},
                                             std::pair{Qt::Key_Backtab, Qt::ShiftModifier},
                                             std::pair{Qt::Key_Tab, Qt::ControlModifier}}) {
            // Set anew for each key, because the key before has moved the focus away.
            victory.StringGrid1->setFocus();
            EXPECT_EQ(victory.focusWidget(), victory.StringGrid1);
            QTest::keyClick(victory.StringGrid1, key, modifiers);
            EXPECT_NE(victory.focusWidget(), victory.StringGrid1) << QKeySequence(key | modifiers).toString().toStdString();
        }
        victory.hide();
        return static_cast<int>(QDialog::Rejected);
    });
    press(Qt::Key_Left);
}

TEST_F(KeyboardTest, TheEndOfGameMessageTellsTheResultAndIsWideEnoughForItsCaption)
{
    newGameOneMoveFromTheEnd();
    script.then([&](QDialog& box) {
        // The time is cut out of the status text, so the test does not depend on how long the game
        // ran. A status of "Время:0:00:01" must give "Время: 0:00:01, ходов: 1".
        EXPECT_EQ(box.accessibleDescription(),
                  QStringLiteral("Время: %1, ходов: 1").arg(statusText(0).mid(QStringLiteral("Время:").size())));
        // The caption is measured in the application font, with 60 pixels more for the rest of the
        // title bar.
        EXPECT_GE(box.width(), QFontMetrics(QApplication::font()).horizontalAdvance(box.windowTitle()) + 60);
        return static_cast<int>(QMessageBox::Ok);
    });
    script.thenCancel();
    press(Qt::Key_Left);
}

TEST_F(KeyboardTest, AScreenReaderReadsTheBoardAsATableOfItsCells)
{
    QAccessibleInterface* board = QAccessible::queryAccessibleInterface(form1->PaintBox1);
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(board->role(), QAccessible::Table);
    ASSERT_NE(board->tableInterface(), nullptr);
    EXPECT_EQ(board->tableInterface()->rowCount(), 4);
    EXPECT_EQ(board->tableInterface()->columnCount(), 4);
    ASSERT_EQ(board->childCount(), 16);
    // At start-up the board is solved, so cell 6 holds tile 7 and the last cell is empty.
    EXPECT_EQ(board->child(6)->text(QAccessible::Name), "7");
    EXPECT_EQ(board->child(15)->text(QAccessible::Name), QStringLiteral("пусто"));
    // Row 1, column 2, both counted from 0, is cell 1 * 4 + 2 = 6.
    QAccessibleTableCellInterface* cell = board->tableInterface()->cellAt(1, 2)->tableCellInterface();
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->rowIndex(), 1);
    EXPECT_EQ(cell->columnIndex(), 2);
    EXPECT_EQ(board->indexOfChild(board->child(9)), 9);

    // `board` is the interface obtained before this game, so the checks that follow also show that
    // its cells are not a snapshot.
    newGameOneMoveFromTheEnd();
    EXPECT_EQ(lastAnnouncement(form1->centralWidget()), QStringLiteral("Новая игра, 4 на 4"));
    press(Qt::Key_Right); // tile 14 slides right into the empty cell 14
    EXPECT_EQ(board->child(13)->text(QAccessible::Name), QStringLiteral("пусто")) << "cells read the board as it is now";
    EXPECT_EQ(board->child(14)->text(QAccessible::Name), "14");
    // The moved tile's cell is the board's current cell, spoken with where it is.
    EXPECT_EQ(currentCell(form1->PaintBox1), 14);
    // The spoken position counts from 1: cell 14 is row 3, column 2 from 0, and so row 4, column
    // 3.
    EXPECT_EQ(board->child(14)->text(QAccessible::Description), QStringLiteral("строка 4, столбец 3"));

    form1->N5x51->trigger();
    EXPECT_EQ(lastAnnouncement(form1->centralWidget()), QStringLiteral("Поле 5 на 5"));
    // A new layout leaves no current cell, since 14 belonged to a move on the old board.
    EXPECT_EQ(currentCell(form1->PaintBox1), -1);
}

TEST_F(KeyboardTest, AScreenReaderReadsTheStatusTexts)
{
    QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(form1->StatusBar1);
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->childCount(), 2);
    // Starts a game, so that the moves panel shows a count of 0.
    form1->N5->trigger();
    EXPECT_EQ(bar->child(1)->text(QAccessible::Name), QStringLiteral("Количество ходов:0"));
    EXPECT_EQ(bar->child(0)->role(), QAccessible::StaticText);
    EXPECT_TRUE(bar->child(0)->text(QAccessible::Name).startsWith(QStringLiteral("Время:")));
}

TEST_F(KeyboardTest, TheLayoutFieldsCarryTheirLabelsAndRange)
{
    // Both fields have the same bounds, 3 to 10, and a screen reader must learn them from the
    // value interface.
    for (TSpinEdit* field : {form2->SpinEdit1, form2->SpinEdit2}) {
        QAccessibleInterface* spin = QAccessible::queryAccessibleInterface(field);
        ASSERT_NE(spin, nullptr);
        EXPECT_EQ(spin->role(), QAccessible::SpinBox);
        ASSERT_NE(spin->valueInterface(), nullptr);
        EXPECT_EQ(spin->valueInterface()->minimumValue().toInt(), 3);
        EXPECT_EQ(spin->valueInterface()->maximumValue().toInt(), 10);
    }
    EXPECT_EQ(QAccessible::queryAccessibleInterface(form2->SpinEdit1)->text(QAccessible::Name),
              QStringLiteral("Количество ячеек по горизонтали:"));
    // The text as well as the value, and what is typed before the focus leaves.
    QAccessibleTextInterface* text = QAccessible::queryAccessibleInterface(form2->SpinEdit1)->textInterface();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(0, text->characterCount()), form2->SpinEdit1->text());
    // Selected first, so that the 7 replaces the old number. The focus stays in the field, and the
    // text interface must already report the 7.
    form2->SpinEdit1->editor()->selectAll();
    QTest::keyClicks(form2->SpinEdit1->editor(), QStringLiteral("7"));
    EXPECT_EQ(text->text(0, text->characterCount()), QStringLiteral("7"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(form2->SpinEdit2)->text(QAccessible::Name),
              form2->Label2->text());
}

TEST_F(KeyboardTest, AScreenReaderReadsTheResultsGridsColumnsByTheirCaptions)
{
    QAccessibleInterface* grid = QAccessible::queryAccessibleInterface(form3->StringGrid1);
    ASSERT_NE(grid, nullptr);
    ASSERT_NE(grid->tableInterface(), nullptr);
    const QStringList captions{QStringLiteral("Имя"), QStringLiteral("Кол-во ячеек"), QStringLiteral("Кол-во ходов"),
                               QStringLiteral("Время")};
    // The grid's columns are counted from NameColumn, which is 1, while the captions start at
    // index 0.
    for (int c = NameColumn; c <= TimeColumn; ++c)
        EXPECT_EQ(grid->tableInterface()->columnDescription(c), captions[c - 1]);
}

TEST_F(KeyboardTest, AScreenReaderHearsAMoveThatCannotBeMade)
{
    // With the empty cell in the bottom right corner there is no tile to its right or below it, so
    // Left is a move that cannot be made.
    playWithTheEmptyCellAt(15);
    const Position board = currentPosition();
    press(Qt::Key_Left); // no tile right of the corner
    EXPECT_EQ(lastAnnouncement(form1->centralWidget()), QStringLiteral("Хода нет"));
    EXPECT_EQ(currentPosition(), board) << "and nothing changes";
    clickCell(0); // a tile far from the empty cell
    EXPECT_EQ(lastAnnouncement(form1->centralWidget()), QStringLiteral("Хода нет"));
}

TEST_F(KeyboardTest, TheVictoryDialogHasANameAndTellsTheResult)
{
    // Fills the dialog directly with cells, moves and time, so neither a game nor a scripted
    // answer is needed.
    form3->prepareForEntry({15, 40, QStringLiteral("0:01:10")});
    QAccessibleInterface* dialog = QAccessible::queryAccessibleInterface(form3);
    // The accessible name is a plain word kept apart from the caption, whose letters are spaced
    // out.
    EXPECT_EQ(dialog->text(QAccessible::Name), QStringLiteral("Победа"));
    EXPECT_TRUE(dialog->text(QAccessible::Description).contains(QStringLiteral("ячеек 15, ходов 40, время 0:01:10")));
    EXPECT_EQ(form3->windowTitle(), QStringLiteral("П О Б Е Д А !!!")) << "the caption stays";
}

TEST_F(KeyboardTest, ACommandChosenInAMenuThatAsksThroughABoxLeavesTheKeyboardWithTheBoard)
{
    // `command` is a pointer to a member of TForm1, `before` prepares the state that makes the
    // command ask, and `answer` is the button that closes its box.
    struct Case {
        const char* name;
        QAction* TForm1::*command;
        std::function<void()> before;
        int answer;
    };
    const Case cases[] = {
        {"the hint's question, Да", &TForm1::hintAction, [] {}, QMessageBox::Yes},
        {"a refused paste", &TForm1::pastePositionAction,
         [] { QGuiApplication::clipboard()->setText(QStringLiteral("привет")); }, QMessageBox::Ok},
        {"F3 with no kept game", &TForm1::resumeAction, [this] { form1->resumeAction->setEnabled(true); },
         QMessageBox::Ok},
    };
    form1->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form1.get()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        playWithTheEmptyCellAt(5);
        // Runs after the new game, so that starting the game cannot undo the preparation.
        c.before();
        QAction* command = (*form1).*(c.command);
        // Chosen in the open menu with the mouse: the menu bar has the keyboard while the menu is up.
        form1->MainMenu1->setActiveAction(form1->N3->menuAction());
        ASSERT_TRUE(QTest::qWaitFor([&] { return form1->N3->isVisible(); }));
        ASSERT_EQ(form1->focusWidget(), form1->MainMenu1);
        script.then([&](QDialog&) { return c.answer; });
        QTest::mouseClick(form1->N3, Qt::LeftButton, {}, form1->N3->actionGeometry(command).center());
        // An empty queue shows that the box did open and took its answer; the closed menu alone
        // would not show that.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !form1->N3->isVisible() && script.answers.empty(); }));
        EXPECT_TRUE(QTest::qWaitFor([&] { return form1->focusWidget() == form1->PaintBox1; }))
            << (form1->focusWidget() ? form1->focusWidget()->objectName().toStdString() : "nothing");
        // And the arrows move tiles again.
        const unsigned before = MoveCount;
        // Sent to whatever has the focus, not to the board by name, so the counted move proves
        // that the keyboard is back. With the empty cell at 5, Left can take the tile of cell 6.
        QTest::keyClick(form1->focusWidget(), Qt::Key_Left);
        EXPECT_EQ(MoveCount, before + 1);
        // Saying yes to the hint may leave its window open, and it must not stand in the way of
        // the next case.
        if (form1->hintWindow().isVisible())
            form1->hintWindow().hide();
    }
}

} // namespace
} // namespace zertanki
