// Help, the box about the program, the best results at any time, and the peek at the goal.
#include "results/resultsfile.h"
#include "ui/bestresults.h"
#include "ui/help.h"
#include "app/startup.h"
#include "ui_fixture.h"

#include <QAccessible>
#include <QFile>
#include <QFileInfo>
#include <QHelpEvent>
#include <QToolTip>

#include <sys/stat.h>
#include <unistd.h>

namespace zertanki {
namespace {

using namespace testing;

// Adds the shared steps of these tests to the window fixture. The dialogs run modally inside
// trigger(), so a test queues its checks with script.then() first and triggers the action
// afterwards; the checks run while the dialog is up.
class HelpTest : public WindowsTest {
protected:
    // Plain text, not the markup, so a test matches the words as a reader sees them.
    QString helpText() const { return form1->helpWindow().text->toPlainText(); }

    QString resultsPath() const { return workDir.filePath(ResultsFileName); }

    // Replaces whatever the file held; empty bytes leave a file of zero length. The bytes are on
    // disk once this returns, because the QFile closes as it goes out of scope. It returns void
    // because ASSERT_TRUE can only be used in a void function.
    void writeResults(const QByteArray& bytes) const
    {
        QFile file(resultsPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // Opens "Лучшие результаты" and returns the names its grid shows, one a row ("" for a row without one).
    QStringList bestResultNames(bool* emptyShown = nullptr)
    {
        // Filled by the handler through a reference while trigger() runs. If no dialog opens, the
        // list stays empty and *emptyShown keeps the caller's value, so callers set that to the
        // opposite of what they expect.
        QStringList names;
        script.then([&](QDialog& dialog) {
            auto& view = static_cast<BestResultsWindow&>(dialog);
            EXPECT_EQ(view.windowTitle(), QStringLiteral("Лучшие результаты"));
            const QAbstractItemModel& model = *view.grid->StringGrid1->model();
            for (int r = 0; r < model.rowCount(); ++r)
                names << model.index(r, NameColumn).data().toString();
            // isHidden() reads the label's own state; isVisible() would also need the dialog
            // itself to be on screen.
            if (emptyShown)
                *emptyShown = !view.emptyLabel->isHidden();
            return static_cast<int>(QDialog::Accepted);
        });
        form1->bestResultsAction->trigger();
        return names;
    }
};

TEST_F(HelpTest, TheHelpIsADocumentTheKeyboardAndAScreenReaderCanRead)
{
    form1->helpAction->trigger();
    QTextBrowser* text = form1->helpWindow().text;
    EXPECT_TRUE(text->textInteractionFlags() & Qt::TextSelectableByKeyboard) << "a caret the arrows move";
    EXPECT_EQ(form1->helpWindow().focusWidget(), text) << "it takes the keyboard when it opens";
    QAccessibleInterface* document = QAccessible::queryAccessibleInterface(text);
    ASSERT_NE(document, nullptr);
    ASSERT_NE(document->textInterface(), nullptr);
    // The starting point for the check below: from 0, a position above 0 after Down can only come
    // from the key.
    EXPECT_EQ(document->textInterface()->cursorPosition(), 0);
    QTest::keyClick(text, Qt::Key_Down);
    EXPECT_GT(document->textInterface()->cursorPosition(), 0);
}

TEST_F(HelpTest, TheHelpListsEveryCommandsKeysFromTheMenusThemselves)
{
    form1->helpAction->trigger();
    ASSERT_TRUE(form1->helpWindow().isVisible());
    EXPECT_EQ(form1->helpWindow().windowTitle(), QStringLiteral("Как играть"));
    const QString text = helpText();
    // The search goes through all levels of children, so actions owned by submenus count too. An
    // action without shortcuts adds no check.
    for (QAction* action : form1->findChildren<QAction*>()) {
        for (const QKeySequence& key : action->shortcuts()) {
            if (action->objectName() != QStringLiteral("MenuKey")) {
                EXPECT_TRUE(text.contains(key.toString(QKeySequence::NativeText)))
                    << action->objectName().toStdString() << " " << key.toString().toStdString();
            }
        }
    }
    for (const char* words : {"Txt.txt", "~/.local/share/zertanki", "Подсказка", "пробел"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(words), Qt::CaseInsensitive)) << words;

    // A command added to a menu appears the next time the help is shown, with its keys.
    QAction* added = form1->N3->addAction(QStringLiteral("Новая команда"));
    // Its native text is "Ctrl+J", a key the help can only learn by reading the menus again when
    // it is next shown.
    added->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_J));
    form1->helpWindow().hide();
    form1->helpAction->trigger();
    EXPECT_TRUE(helpText().contains(QStringLiteral("Ctrl+J")));
    EXPECT_TRUE(helpText().contains(QStringLiteral("Игра → Новая команда")));

    QTest::keyClick(&form1->helpWindow(), Qt::Key_Escape);
    EXPECT_FALSE(form1->helpWindow().isVisible());
}

TEST_F(HelpTest, TheAboutBoxShowsTheBuildsVersionAndClosesWithEscape)
{
    setUpApplication(*qApp);
    finishSetUp(*qApp); // the icon
    script.then([](QDialog& dialog) {
        auto& about = static_cast<AboutBox&>(dialog);
        EXPECT_EQ(about.windowTitle(), QStringLiteral("О программе"));
        EXPECT_TRUE(about.text->text().contains(QStringLiteral("Версия " ZERTANKI_VERSION)));
        EXPECT_TRUE(about.text->text().contains(QStringLiteral("Зертанки")));
        EXPECT_TRUE(about.text->text().contains(QStringLiteral("MIT")));
        // qVersion() is the Qt library loaded at run time, which may be newer than the one
        // compiled against.
        EXPECT_TRUE(about.text->text().contains(QString::fromLatin1(qVersion())));
        EXPECT_FALSE(about.icon->pixmap().isNull());
        // Shown by hand so that the Escape below has a visible window to close; the handler then
        // passes on the result that closing left.
        about.show();
        QTest::keyClick(&about, Qt::Key_Escape);
        EXPECT_FALSE(about.isVisible());
        return about.result();
    });
    form1->aboutAction->trigger();
    EXPECT_EQ(script.log.size(), 1u);
}

TEST_F(HelpTest, TheBestResultsShowAllTenRowsAndLongNamesWhole)
{
    QByteArray file;
    // Each entry is four lines ending in CRLF. For i = 2 they are P2, 15, 102 and 0:01:00; the
    // last entry is P10 with 110.
    for (int i = 1; i <= 10; ++i)
        file += (i == 1 ? QByteArray("A name far too long for the column it stands in") : "P" + QByteArray::number(i)) +
                "\r\n15\r\n" + QByteArray::number(100 + i) + "\r\n0:01:00\r\n";
    writeResults(file);
    script.then([](QDialog& dialog) {
        auto& view = static_cast<BestResultsWindow&>(dialog);
        view.show();
        QTableView* grid = view.grid->StringGrid1;
        // Rows count from 0, so 9 is the tenth. visualRect() answers in viewport coordinates,
        // hence the comparison with the viewport's rectangle.
        const QRect lastRow = grid->visualRect(grid->model()->index(9, NameColumn));
        EXPECT_TRUE(grid->viewport()->rect().contains(lastRow)) << "the tenth row is seen without scrolling";
        EXPECT_TRUE(view.rect().contains(view.closeButton->geometry()));
        // The long name is told whole in a tooltip over its cell.
        const QRect first = grid->visualRect(grid->model()->index(0, NameColumn));
        // Item views take tooltip events on the viewport, with the position in its coordinates.
        // sendEvent() returns after the event is handled, so the tooltip's text can be read at
        // once.
        QHelpEvent help(QEvent::ToolTip, first.center(), grid->viewport()->mapToGlobal(first.center()));
        QApplication::sendEvent(grid->viewport(), &help);
        EXPECT_EQ(QToolTip::text(), QStringLiteral("A name far too long for the column it stands in"));
        return static_cast<int>(QDialog::Accepted);
    });
    form1->bestResultsAction->trigger();
}

TEST_F(HelpTest, TheBestResultsShowTheFilesRowsInOrderAndLeaveTheFileUntouched)
{
    const QByteArray bytes = "First\r\n15\r\n40\r\n0:01:00\r\nSecond\r\n8\r\n90\r\n0:03:00\r\nThird\r\n24\r\n300\r\n1:00:00\r\n";
    writeResults(bytes);
    // An hour back, so that a rewrite would show in the modification time even if it put back the
    // same bytes.
    const QDateTime written = QDateTime::currentDateTime().addSecs(-3600);
    {
        QFile file(resultsPath());
        // setFileTime() needs an open file, and ReadWrite opens it without cutting its contents.
        // The block closes it before the view reads it.
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(written, QFileDevice::FileModificationTime));
    }
    bool emptyShown = true;
    EXPECT_EQ(bestResultNames(&emptyShown), QStringList({"First", "Second", "Third"}));
    EXPECT_FALSE(emptyShown);

    QFile file(resultsPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), bytes);
    EXPECT_EQ(QFileInfo(resultsPath()).lastModified(), written);
    EXPECT_FALSE(QFile::exists(resultsPath() + QStringLiteral(".lock"))) << "the view never locks";
}

TEST_F(HelpTest, NoResultsYetShowsTheEmptyTable)
{
    // First no file at all, then one of zero length. The order matters, since the second pass
    // leaves its file behind.
    for (const bool fileThere : {false, true}) {
        if (fileThere)
            writeResults({});
        bool emptyShown = false;
        // One row with a blank name, not a table without rows.
        EXPECT_EQ(bestResultNames(&emptyShown), QStringList({""}));
        EXPECT_TRUE(emptyShown);
    }
}

TEST_F(HelpTest, AResultsFileThatCannotBeReadIsReportedAndNothingWaits)
{
    struct Case {
        const char* name;
        std::function<void(const QString&)> make;
        // Null where only the error box and its icon are checked, not its words.
        const char* message;
    };
    const std::vector<Case> cases{
        {"a FIFO", [](const QString& p) { ASSERT_EQ(::mkfifo(QFile::encodeName(p).constData(), 0600), 0); },
         "File access denied"},
        {"a link to a device", [](const QString& p) { QFile::link(QStringLiteral("/dev/zero"), p); },
         "File access denied"},
        {"over the size bound",
         [](const QString& p) {
             QFile file(p);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             // One byte past the bound; resize() sets the length without the test writing that
             // much data.
             ASSERT_TRUE(file.resize(static_cast<qint64>(MaxResultsFileBytes) + 1));
         },
         nullptr},
        {"a bad entry",
         [](const QString& p) {
             QFile file(p);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             file.write("Name\r\n15\r\nmany\r\n0:01:00\r\n");
         },
         "'many' is not a valid integer value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the case before left: mkfifo() and link() fail on a path that exists, and
        // opening the leftover link for writing would reach the device. Removing a link leaves its
        // target alone.
        QFile::remove(resultsPath());
        c.make(resultsPath());
        script.thenOk();
        // The log grows over all the cases, so each one counts from here.
        const std::size_t before = script.log.size();
        form1->bestResultsAction->trigger();
        // Must stop the test on failure, as back() below needs an entry.
        ASSERT_EQ(script.log.size(), before + 1) << "the error box alone: the view is not shown";
        EXPECT_EQ(script.log.back().icon, QMessageBox::Critical);
        if (c.message) {
            EXPECT_EQ(script.log.back().text, QString::fromLatin1(c.message));
        }
    }
}

TEST_F(HelpTest, SpaceHeldShowsTheSolvedBoardAndLettingGoTheGameAsItWas)
{
    // Taken before the game starts, while the board is still in order; copy() keeps these pixels
    // when the canvas is drawn on later.
    const QImage solved = form1->PaintBox1->canvas().copy();
    form1->N5->trigger();
    const QImage shuffled = form1->PaintBox1->canvas().copy();
    // If the two pictures were equal, the checks below could not tell the peek from the game.
    ASSERT_NE(shuffled, solved);
    const auto board = Board;
    const QString moves = statusText(1);

    // Pressed without a release, so the peek lasts through the checks that follow.
    QTest::keyPress(form1->PaintBox1, Qt::Key_Space);
    EXPECT_TRUE(form1->peeking());
    EXPECT_EQ(form1->PaintBox1->canvas(), solved);
    // An arrow under a peek moves nothing, and the board a screen reader reads is the real one.
    QTest::keyClick(form1->PaintBox1, Qt::Key_Left);
    QTest::keyClick(form1->PaintBox1, Qt::Key_Down);
    EXPECT_EQ(Board, board);
    EXPECT_EQ(statusText(1), moves);
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(form1->PaintBox1);
    ASSERT_NE(table, nullptr);
    // 0 marks the empty cell, which is read out as a word; any other value is read as its number.
    const int first = Board[0];
    EXPECT_EQ(table->child(0)->text(QAccessible::Name), first == 0 ? QStringLiteral("пусто") : QString::number(first));
    EXPECT_TRUE(form1->Timer1->isActive()) << "the clock runs";

    QTest::keyRelease(form1->PaintBox1, Qt::Key_Space);
    EXPECT_FALSE(form1->peeking());
    EXPECT_EQ(form1->PaintBox1->canvas(), shuffled);
    EXPECT_EQ(MoveCount, 0u);
}

TEST_F(HelpTest, ThereIsNoPeekWithoutAGame)
{
    // No game was started here, so the same key that peeks in the test above must do nothing.
    QTest::keyPress(form1->PaintBox1, Qt::Key_Space);
    EXPECT_FALSE(form1->peeking());
    QTest::keyRelease(form1->PaintBox1, Qt::Key_Space);
}

} // namespace
} // namespace zertanki
