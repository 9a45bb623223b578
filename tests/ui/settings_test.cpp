// The settings: each one against the behaviour it changes, their file damaged, unreadable and unwritable, and
// their dialog driven from the keyboard as a screen reader sees it.
#include "core/history.h"
#include "core/notation.h"
#include "ui/kit/accessibility.h"
#include "play/history.h"
#include "ui/settings.h"
#include "ui_fixture.h"
#include "support/bmp_writer.h"

#include <QAccessible>
#include <QCheckBox>
#include <QFile>
#include <QRegularExpression>

#include <sys/stat.h>

namespace zertanki {
namespace {

using namespace testing;

// Turns settings on in a real game window, acts on it with clicks, keys and direct clock ticks,
// and compares the board, the status bar, the last announcement and the history file with what is
// expected. Most settings go straight to the window through applySettings; the tests of the
// settings file use a path inside the test's own work folder and attach a SettingsFile to the
// window where needed. Three orders matter throughout: answers to dialogs are queued before the
// action that opens them, the history writer is flushed before its file is read, and an attached
// SettingsFile is detached with useSettingsFile(nullptr) before it goes out of scope.
class SettingsTest : public WindowsTest {
protected:
    QString settingsPath() const { return workDir.filePath(QStringLiteral("config/zertanki/zertanki.conf")); }

    // A 4x4 game with the empty cell at the end of the top row: 1 2 3 0 / the rest solved but two tiles swapped.
    void playWithTheEmptyCellTopRight()
    {
        // Cells are counted from 0, row by row, so the empty cell here is cell 3 and the cells in
        // line with it are 0 to 2 in its row and 7, 11 and 15 in its column.
        newGameFrom("1 2 3 0/5 6 7 4/9 10 11 8/13 14 15 12");
    }
    // Gives only the last text announced. Tests that repeat in a loop first announce an empty
    // string, or a text left by the round before could pass for the new one.
    QString announced() const { return lastAnnouncement(form1->centralWidget()); }
    // Creates the parent folders first. A failed ASSERT here leaves only this helper, not the test
    // that called it.
    void writeFile(const QString& path, const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
};

TEST_F(SettingsTest, WithoutASettingsFileEverySettingIsOffAndNothingIsWritten)
{
    EXPECT_EQ(form1->settings(), Settings{});
    EXPECT_EQ(form1->settingsAction->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Comma));
    EXPECT_EQ(form1->settingsAction->text(), QStringLiteral("Настройки…"));
    // No settings file is attached to this window, so even with these settings applied nothing may
    // appear on disk.
    form1->applySettings(Settings{true, true, true, true, true});
    EXPECT_FALSE(QFileInfo::exists(settingsPath()));

    SettingsFile file(settingsPath());
    EXPECT_EQ(file.load(), Settings{}) << "a missing file is the defaults";
    EXPECT_EQ(file.takeProblem(), QString()) << "and no problem";
}

TEST_F(SettingsTest, EverySettingIsKeptAndReadBack)
{
    // Goes through the table of settings, so an entry added to SettingItems is covered without a
    // change here.
    for (const SettingItem& item : SettingItems) {
        SCOPED_TRACE(item.key);
        // Starts from no file, so a value written for the item before cannot be read back as this
        // one's.
        QFile::remove(settingsPath());
        Settings chosen;
        chosen.*item.member = true;
        SettingsFile file(settingsPath());
        ASSERT_TRUE(file.save(chosen));
        // A second SettingsFile does the reading, so the value has to come from the disk and not
        // from the state of the object that saved it.
        EXPECT_EQ(SettingsFile(settingsPath()).load(), chosen);
        QFile written(settingsPath());
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        // Reading back alone would pass with any key that saving and loading agree on; the raw
        // bytes pin the name that is written in the file.
        EXPECT_TRUE(written.readAll().contains(QByteArray(item.key) + "=true"));
    }
}

// With the setting on, pressing cell 0 moves the three tiles between it and the empty cell 3, the
// nearest first: 3, 2, 1, which counts as three moves. Pressing cell 11 does the same down the
// column with 4 and 8. Cell 5 shares neither row nor column with the empty cell, so it is refused
// in either mode.
TEST_F(SettingsTest, ALineSlideMovesEveryTileBetweenOnlyWhenChosen)
{
    struct Case {
        bool slideLine;
        int pressed;
        const char* after;
        unsigned moves;
        const char* heard;
    };
    for (const Case& c : {
             Case{false, 0, "1 2 3 0/5 6 7 4/9 10 11 8/13 14 15 12", 0, "Хода нет"},
             Case{true, 0, "0 1 2 3/5 6 7 4/9 10 11 8/13 14 15 12", 3, "Сдвинуты плитки 3, 2, 1"},
             Case{true, 11, "1 2 3 4/5 6 7 8/9 10 11 0/13 14 15 12", 2, "Сдвинуты плитки 4, 8"},
             Case{true, 2, "1 2 0 3/5 6 7 4/9 10 11 8/13 14 15 12", 1, ""},
             Case{true, 5, "1 2 3 0/5 6 7 4/9 10 11 8/13 14 15 12", 0, "Хода нет"},
         }) {
        SCOPED_TRACE(c.pressed);
        SCOPED_TRACE(c.slideLine);
        Settings settings;
        settings.slideLine = c.slideLine;
        form1->applySettings(settings);
        playWithTheEmptyCellTopRight();
        // Wipes the text of the previous case, since the first and last cases expect the same
        // refusal.
        announce(form1->centralWidget(), QString());
        clickCell(c.pressed);
        EXPECT_EQ(currentPosition(), *parsePosition(c.after));
        EXPECT_EQ(MoveCount, c.moves);
        EXPECT_EQ(form1->game().session().moves().size(), c.moves) << "each tile is a move of the game's record";
        EXPECT_EQ(statusText(1), QStringLiteral("Количество ходов:%1").arg(c.moves));
        // An empty expectation stands for a single tile moved: the test then asks only that no
        // refusal is heard, and leaves the exact text open.
        if (std::string(c.heard).empty()) {
            EXPECT_NE(announced(), QStringLiteral("Хода нет"));
        } else {
            EXPECT_EQ(announced(), QString::fromUtf8(c.heard));
        }
    }
}

TEST_F(SettingsTest, ArrowsStayOneTileWithALineSlide)
{
    Settings settings;
    settings.slideLine = true;
    form1->applySettings(settings);
    playWithTheEmptyCellTopRight();
    // Right moves the tile to the left of the empty cell, here tile 3, one cell to the right. The
    // line setting must not stretch this to the whole row.
    QTest::keyClick(form1->PaintBox1, Qt::Key_Right);
    EXPECT_EQ(currentPosition(), *parsePosition("1 2 0 3/5 6 7 4/9 10 11 8/13 14 15 12"));
    EXPECT_EQ(MoveCount, 1u);
}

// The empty cell is 12 and the press is on 15, so 13, 14 and 15 each go one cell left and only the
// third move solves the board. The game must therefore end after the last tile of the slide, with
// all three moves in its record, written as L3.
TEST_F(SettingsTest, ALineSlideThatSolvesTheBoardEndsTheGameOnceWithEveryMoveInTheHistory)
{
    Settings settings;
    settings.slideLine = true;
    form1->applySettings(settings);
    newGameFrom("1 2 3 4/5 6 7 8/9 10 11 12/0 13 14 15");
    script.thenOk(); // "Игра ЗАКОНЧЕНА"
    script.thenCancel(); // the victory dialog
    clickCell(15);
    EXPECT_TRUE(IsSolved());
    ASSERT_TRUE(form1->game().session().finished());
    EXPECT_EQ(form1->game().session().finished()->moves, 3);
    EXPECT_EQ(movesText(form1->game().session().finished()->solution), "L3");
    // The record is read back from the file, so what the writer still holds has to reach the disk
    // first.
    form1->history().writer().flush();
    const HistoryRead read = readHistory(HistoryFileName);
    ASSERT_EQ(read.games.size(), 1u);
    EXPECT_EQ(read.games[0].moves, 3);
    EXPECT_EQ(read.games[0].solution, "L3");
}

TEST_F(SettingsTest, TheClockShowsHundredthsAtTheScreensRateOnlyWhenChosen)
{
    struct Case {
        bool hundredths;
        int period;
        const char* pattern;
    };
    // The window has to be on screen before the period is compared: a hidden one keeps the 50 ms
    // tick even with hundredths chosen.
    form1->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form1.get()));
    // Taken from the screen the test runs on, so the expected period is not tied to one refresh
    // rate.
    const int framePeriod = hundredthsPeriod(form1->screen()->refreshRate());
    for (const Case& c : {Case{false, 50, "^Время:\\d+:\\d\\d:\\d\\d$"},
                          Case{true, framePeriod, "^Время:\\d\\d:\\d\\d:\\d\\d\\.\\d\\d$"}}) {
        SCOPED_TRACE(c.hundredths);
        Settings settings;
        settings.hundredths = c.hundredths;
        form1->applySettings(settings);
        form1->N5->trigger();
        EXPECT_EQ(form1->Timer1->interval(), c.period);
        // Calls the tick directly, so the text is redrawn now and the test does not wait for the
        // timer.
        form1->Timer1Timer();
        EXPECT_TRUE(QRegularExpression(QString::fromUtf8(c.pattern)).match(statusText(0)).hasMatch())
            << statusText(0).toStdString();
    }
    // Turned off during a game, the clock goes back to its seconds and its rate at once.
    form1->applySettings(Settings{});
    EXPECT_EQ(form1->Timer1->interval(), 50);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Время:\\d+:\\d\\d:\\d\\d$")).match(statusText(0)).hasMatch());
}

// The period is 1000 divided by the rate with the fraction dropped, held between 4 and 50 ms: 60
// Hz gives 16.67, so 16; 500 Hz gives 2, raised to 4; 10 Hz gives 100, lowered to 50. A rate of
// zero or less cannot be divided by in a useful way and gives HundredthsPeriodMs.
TEST_F(SettingsTest, TheHundredthsAreDrawnOnceAFrameOfTheScreen)
{
    struct Case {
        double refreshRate;
        int period;
    };
    for (const Case& c : {Case{60, 16}, Case{59.94, 16}, Case{75, 13}, Case{144, 6}, Case{240, 4}, Case{500, 4},
                          Case{30, 33}, Case{10, 50}, Case{0, HundredthsPeriodMs}, Case{-1, HundredthsPeriodMs}})
        EXPECT_EQ(hundredthsPeriod(c.refreshRate), c.period) << c.refreshRate;
}

TEST_F(SettingsTest, OutOfSightTheHundredthsAreNotDrawnAndTheClockTicksAsTheSecondsClockDoes)
{
    Settings settings;
    settings.hundredths = true;
    form1->applySettings(settings);
    form1->N5->trigger();
    EXPECT_EQ(form1->Timer1->interval(), 50) << "a window never shown draws no frames";

    form1->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form1.get()));
    EXPECT_EQ(form1->Timer1->interval(), hundredthsPeriod(form1->screen()->refreshRate())) << "shown: once a frame";
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Время:\\d\\d:\\d\\d:\\d\\d\\.\\d\\d$")).match(statusText(0)).hasMatch())
        << "drawn at once";

    form1->hide();
    QCoreApplication::processEvents();
    EXPECT_EQ(form1->Timer1->interval(), 50);
    // Remembers the text from before the tick. The game's clock is still running, so a tick that
    // drew would be free to change it.
    const QString shown = statusText(0);
    form1->Timer1Timer();
    EXPECT_EQ(statusText(0), shown) << "nothing drawn while hidden";
    EXPECT_TRUE(form1->Timer1->isActive()) << "the clock itself runs on";

    form1->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form1.get()));
    EXPECT_EQ(form1->Timer1->interval(), hundredthsPeriod(form1->screen()->refreshRate()));
    // Minimized, the game pauses and its clock stops: nothing ticks at all.
    form1->showMinimized();
    QCoreApplication::processEvents();
    // A window system may ignore the request to minimize, so the pause is checked only where the
    // window really became minimized.
    if (form1->isMinimized()) {
        EXPECT_TRUE(form1->game().session().paused());
        EXPECT_FALSE(form1->Timer1->isActive());
    }
}

// The area to repaint starts at the first character in which the two texts differ. From 04.74 to
// 04.75 that is the last digit alone; from 09.99 to 10.00 it is already the tens of seconds,
// although the digits after the colon look like a small step.
TEST_F(SettingsTest, AClocksChangeRepaintsItsLastDigitsNotTheWholeBar)
{
    TStatusBar& bar = *form1->StatusBar1;
    const QRect panel = bar.panelRect(0);
    const QFontMetrics metrics(bar.font());
    struct Case {
        const char* from;
        const char* to;
        const char* same; // the start both share
    };
    for (const Case& c : {Case{"Время:00:00:04.74", "Время:00:00:04.75", "Время:00:00:04.7"},
                          Case{"Время:00:00:09.99", "Время:00:00:10.00", "Время:00:00:"},
                          Case{"Время:", "Время:00:00:00.00", "Время:"},
                          Case{"Время:00:00:00.00", "Время:", "Время:"}}) {
        SCOPED_TRACE(c.to);
        const QRect changed = bar.changedRect(0, QString::fromUtf8(c.from), QString::fromUtf8(c.to));
        EXPECT_TRUE(panel.contains(changed)) << "inside its own panel";
        EXPECT_GT(changed.top(), panel.top()) << "inside the bevel, which never changes";
        EXPECT_LT(changed.bottom(), panel.bottom());
        // From just before the first character that changed to the panel's end, so that a longer or shorter
        // text leaves nothing behind.
        const int firstChanged = panel.left() + 3 + metrics.horizontalAdvance(QString::fromUtf8(c.same));
        // The text starts 3 pixels inside the panel, and the width of the shared start leads to
        // the first changed character. The area may begin up to 4 pixels before that point but not
        // after it, or part of the old character would stay on screen.
        EXPECT_LE(changed.left(), firstChanged);
        EXPECT_GE(changed.left(), firstChanged - 4);
        EXPECT_GE(changed.right(), panel.right() - 3);
    }
    // A text with nothing in common repaints the whole text.
    const QRect whole = bar.changedRect(0, QStringLiteral("Время:"), QStringLiteral("Пауза"));
    // The two words differ in their first letter, so the shared start is empty and the area begins
    // where the text does.
    EXPECT_LE(whole.left(), panel.left() + 3);
}

TEST_F(SettingsTest, HundredthsText)
{
    using namespace std::chrono_literals;
    // Hundredths are cut off, not rounded: 4749 ms reads 04.74, so the clock never runs ahead of
    // the time played.
    EXPECT_EQ(clockWithHundredths(4'749ms), QStringLiteral("00:00:04.74"));
    EXPECT_EQ(clockWithHundredths(0ms), QStringLiteral("00:00:00.00"));
    // 3,723,990 ms is 3600 + 120 + 3 seconds and 990 ms, which gives 01:02:03.99.
    EXPECT_EQ(clockWithHundredths(3'723'990ms), QStringLiteral("01:02:03.99"));
    // A time below zero is shown as zero.
    EXPECT_EQ(clockWithHundredths(-5ms), QStringLiteral("00:00:00.00"));
}

TEST_F(SettingsTest, WithHundredthsTheEndBoxAndTheResultKeepTheirSecondsOnlyTexts)
{
    Settings settings;
    settings.hundredths = true;
    form1->applySettings(settings);
    newGameOneMoveFromTheEnd();
    QString shown;
    script.thenOk();
    // The label is read inside the scripted answer, while the victory dialog is still open; the
    // code returned then closes it as a cancel would.
    script.then([&](QDialog& dialog) {
        shown = static_cast<TForm3&>(dialog).Label10->text();
        return static_cast<int>(QDialog::Rejected);
    });
    clickCell(15);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+:\\d\\d:\\d\\d$")).match(shown).hasMatch()) << shown.toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Время:\\d\\d:\\d\\d:\\d\\d\\.\\d\\d$")).match(statusText(0)).hasMatch());
}

TEST_F(SettingsTest, TheClockStartsWithTheFirstMoveOnlyWhenChosen)
{
    struct Case {
        bool fromFirstMove;
        const char* beforeTheFirstMove;
        Timing timing;
    };
    // Zero is written in the game's own time format, so the expected status text follows that
    // format and is not spelled out here.
    const QString zero = QString::fromStdString(form1->game().timeFormat().format(std::chrono::milliseconds(0)));
    for (const Case& c : {Case{false, "Время:", Timing::FromStart}, Case{true, "Время:осмотр ", Timing::FromFirstMove}}) {
        SCOPED_TRACE(c.fromFirstMove);
        Settings settings;
        settings.timeFromFirstMove = c.fromFirstMove;
        form1->applySettings(settings);
        newGameOneMoveFromTheEnd();
        form1->Timer1Timer();
        EXPECT_EQ(statusText(0), QString::fromUtf8(c.beforeTheFirstMove) + zero);
        script.thenOk();
        script.thenCancel();
        clickCell(15);
        ASSERT_TRUE(form1->game().session().finished());
        EXPECT_EQ(form1->game().session().finished()->timing, c.timing);
        // The only move both starts the clock and ends the game, so the solving time is exactly 0
        // and not merely small.
        if (c.fromFirstMove) {
            EXPECT_EQ(form1->game().session().finished()->time.count(), 0) << "one move: no solving time";
        }
    }
    form1->history().writer().flush();
    QFile history(QString::fromLatin1(HistoryFileName));
    ASSERT_TRUE(history.open(QIODevice::ReadOnly));
    EXPECT_EQ(history.readLine().trimmed(), QByteArray(HistoryHeader)) << "the file began with a game from the start";
}

// The nine games put the best average at 300 s: the latest five are 1000, 100, 200, 300 and 400,
// and their best and worst are left out. A game of nearly no time, with 100 to 400, leaves 100,
// 200 and 300, an average of 200 s, so both records fall.
TEST_F(SettingsTest, ANewRecordIsSaidAfterTheFinishsBoxesOnlyWhenChosen)
{
    // Slow ranked 4x4 games whose best run of five is 100 to 400 s without its worst: a game played here in a
    // moment beats both its best time and, with the latest four, that average.
    for (const int seconds : {1000, 1000, 1000, 1000, 1000, 100, 200, 300, 400}) {
        HistoryEntry slow = *parseHistoryLine("2026-12-15T21:04:05+03:00\t4x4\tnumbers\t1\t1\tyes\t\t"
                                              "1 2 3 4/5 6 7 8/9 10 11 12/13 14 0 15\tL");
        slow.timeMs = seconds * 1000;
        appendHistory(HistoryFileName, slow);
    }
    // The order matters. The game played with the setting on joins the same history with a time
    // near zero, which a later game might not beat. The second game would still lower the average,
    // from about 200 s to about 167 s, so its silence comes from the setting.
    for (const bool newRecord : {true, false}) {
        SCOPED_TRACE(newRecord);
        Settings settings;
        settings.newRecord = newRecord;
        form1->applySettings(settings);
        newGameOneMoveFromTheEnd();
        // Emptied so that the count below covers the boxes of this round alone.
        script.log.clear();
        announce(form1->centralWidget(), QString());
        script.thenOk();
        script.thenCancel();
        clickCell(15);
        form1->history().writer().flush();
        // The end box and the victory dialog, and no box besides them.
        ASSERT_EQ(script.log.size(), 2u);
        const QString note = QStringLiteral("Лучшее время и лучшее среднее из 5 на 4x4!");
        // The note comes after the boxes, so it is waited for. With the setting off the wait runs
        // its full second and has to return false, which shows that no note came late.
        EXPECT_EQ(QTest::qWaitFor([&] { return announced() == note; }, 1000), newRecord);
    }
}

// Calls newRecordNote with made-up histories, the oldest game first, so no window or file has a
// part in the result. A best has to exist before it can be beaten, and a tie beats nothing.
TEST_F(SettingsTest, ARecordIsABestBeatenByARankedGameOfTheSameBoard)
{
    const auto game = [](const char* board, std::int64_t ms, Ranking ranking = Ranking::Ranked) {
        HistoryEntry entry;
        const QStringList sides = QString::fromLatin1(board).split(u'x');
        entry.cols = sides[0].toInt();
        entry.rows = sides[1].toInt();
        entry.timeMs = ms;
        entry.ranking = ranking;
        return entry;
    };
    // The five ranked 4x4 games have a best time of 10 s and an average of 14 s, from 12, 14 and
    // 16. The last two entries are traps: a 1 s game on another board and a 1 s game with the
    // hint. If either counted for 4x4, a game of 5 s would be no best time.
    const std::vector<HistoryEntry> four = {game("4x4", 10'000), game("4x4", 12'000), game("4x4", 14'000),
                                            game("4x4", 16'000), game("4x4", 18'000), game("5x5", 1'000),
                                            game("4x4", 1'000, Ranking::Hint)};
    struct Case {
        const char* what;
        std::vector<HistoryEntry> before;
        HistoryEntry game;
        const char* note;
    };
    // Where only one record is named, the other was worked out not to fall. After the five games
    // above, 5 s with 12, 14, 16 and 18 keeps 12, 14 and 16, an average of 14 that only ties. In
    // the case of the average alone, 15 s does not beat the earlier best time of 10 s.
    for (const Case& c : {
             Case{"no history", {}, game("4x4", 5'000), ""},
             Case{"the best time beaten", {game("4x4", 10'000)}, game("4x4", 9'999), "Лучшее время на 4x4!"},
             Case{"an equal time beats nothing", {game("4x4", 10'000)}, game("4x4", 10'000), ""},
             Case{"another board's best does not count", four, game("5x5", 900), "Лучшее время на 5x5!"},
             // The latest four (12, 14, 16, 18) and 11: 12, 14 and 16 kept, 14, as the one earlier run of five.
             Case{"an average equal to the best", four, game("4x4", 11'000), ""},
             Case{"a game with the hint is no best to beat", four, game("4x4", 5'000), "Лучшее время на 4x4!"},
             // Runs of five: 30 30 30 30 10 -> 30, then 26.7, 23.3, and 10 20 20 20 30 -> 20; with 15: 18.3.
             Case{"the average beaten",
                  {game("4x4", 30'000), game("4x4", 30'000), game("4x4", 30'000), game("4x4", 30'000),
                   game("4x4", 10'000), game("4x4", 20'000), game("4x4", 20'000), game("4x4", 20'000)},
                  game("4x4", 15'000), "Лучшее среднее из 5 на 4x4!"},
             // 30 30 30 30 10 -> 30; with 5: 5 10 30 30 30 -> 23.3.
             Case{"both",
                  {game("4x4", 30'000), game("4x4", 30'000), game("4x4", 30'000), game("4x4", 30'000),
                   game("4x4", 10'000)},
                  game("4x4", 5'000), "Лучшее время и лучшее среднее из 5 на 4x4!"},
             Case{"a game with the hint", four, game("4x4", 1, Ranking::Hint), ""},
         }) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(newRecordNote(c.before, c.game).toStdString(), c.note);
    }
}

TEST_F(SettingsTest, TheLayoutAndPictureOfTheLastRunComeBackOnlyWhenRemembered)
{
    const QString picture = workDir.filePath(QStringLiteral("picture.bmp"));
    QImage image(300, 300, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    writeFile(picture, writeBmp(image, 24));
    for (const bool remember : {false, true}) {
        SCOPED_TRACE(remember);
        // The file left by the round before would otherwise carry its layout and choice into this
        // one.
        QFile::remove(settingsPath());
        {
            SettingsFile file(settingsPath());
            form1->useSettingsFile(&file);
            Settings settings;
            settings.rememberLayout = remember;
            form1->applySettings(settings);
            script.thenChooseFile(picture);
            form1->N2->trigger();
            chooseOther([](TForm2& layout) { layout.SpinEdit1->SetValue(7); });
            // Detached here because the file object ends with this block while the window lives
            // on.
            form1->useSettingsFile(nullptr);
        }
        // The old window goes before the new one is built. Assigning directly would build the new
        // one first, and the old one's end would then release the board the new one had just set
        // up.
        form1.reset();
        form1 = std::make_unique<TForm1>(results, 768);
        SettingsFile again(settingsPath());
        form1->useSettingsFile(&again);
        // Seven columns and the picture come back only when remembered; otherwise the new window
        // keeps its 4x4 board with numbers. The rows are 4 either way, as only the columns were
        // changed.
        EXPECT_EQ(Cols, remember ? 7 : 4);
        EXPECT_EQ(Rows, 4);
        EXPECT_EQ(form1->numberMode(), !remember);
        EXPECT_EQ(form1->N7->isChecked(), remember);
        expectIdle();
        form1->useSettingsFile(nullptr);
    }
}

TEST_F(SettingsTest, ARememberedPictureThatIsGoneFallsBackToNumbersSaidOnce)
{
    {
        SettingsFile file(settingsPath());
        // The third value is rememberLayout; without it the saved layout would not be taken up at
        // all.
        ASSERT_TRUE(file.save(Settings{false, false, true, false, false}));
        ASSERT_TRUE(file.saveLayout({5, 5, workDir.filePath(QStringLiteral("gone.bmp"))}));
    }
    SettingsFile file(settingsPath());
    form1->useSettingsFile(&file);
    // Only the picture is given up: the 5x5 layout saved beside it still holds.
    EXPECT_EQ(Cols, 5);
    EXPECT_TRUE(form1->numberMode());
    EXPECT_TRUE(form1->N5x51->isChecked());
    EXPECT_TRUE(QTest::qWaitFor([&] { return announced().startsWith(QStringLiteral("Картинку «")); }, 1000));
    EXPECT_TRUE(announced().endsWith(QStringLiteral("поле с числами."))) << announced().toStdString();
    form1->useSettingsFile(nullptr);
}

// Each case puts something different where the file or its folder should be, then loads, saves,
// and asks for the problem. It is asked for only after both steps because with a file in the
// folder's place the expected message is the one about saving.
TEST_F(SettingsTest, ADamagedUnreadableOrUnwritableFileGivesTheDefaultsAndIsSaidOnceWithItsCause)
{
    const QString folder = QFileInfo(settingsPath()).path();
    struct Case {
        const char* what;
        std::function<void()> make;
        const char* cause;
        bool loads;
    };
    // Removes the whole config folder, since a case may leave a plain file, a folder or a FIFO at
    // a path the next one needs.
    const auto reset = [&] {
        QDir(workDir.filePath(QStringLiteral("config"))).removeRecursively();
    };
    // One bad value spoils only its own setting, so hundredths=true beside slide_line=maybe is
    // still read. The large file is a single comment line of about 70,000 bytes, over the 65,536
    // allowed, so its size is the reason for refusing it and not its content.
    for (const Case& c : {
             Case{"a value not understood",
                  [&] { writeFile(settingsPath(), "[settings]\nslide_line=maybe\nhundredths=true\n"); },
                  "значение «maybe» у slide_line не понято", true},
             Case{"not an INI file", [&] { writeFile(settingsPath(), QByteArray("\x89PNG\r\n\x1a\n\0\0\0", 12)); },
                  "файл испорчен", false},
             Case{"too large", [&] { writeFile(settingsPath(), "; " + QByteArray(70'000, 'x') + "\n"); },
                  "файл больше 64 КиБ", false},
             Case{"a folder in its place", [&] { QDir().mkpath(settingsPath()); }, "это папка", false},
             Case{"a FIFO in its place",
                  [&] {
                      QDir().mkpath(folder);
                      // Opening a FIFO to read normally waits for a writer, and here none comes.
                      // The load has to recognise it without such an open, or the test would hang.
                      ASSERT_EQ(::mkfifo(QFile::encodeName(settingsPath()).constData(), 0600), 0);
                  },
                  "это не обычный файл", false},
             Case{"a file where its folder should be",
                  [&] { writeFile(workDir.filePath(QStringLiteral("config/zertanki")), "not a folder"); },
                  "Настройки не сохранены", false},
         }) {
        SCOPED_TRACE(c.what);
        reset();
        c.make();
        SettingsFile file(settingsPath());
        const Settings loaded = file.load();
        EXPECT_EQ(loaded.slideLine, false);
        EXPECT_EQ(loaded.hundredths, c.loads) << "what can be read is kept";
        // Changing a setting tries to write: a damaged file is not written over, nor one that cannot be.
        QFileInfo before(settingsPath());
        // QFileInfo caches what it has read, so the state before the save is taken now and a fresh
        // object is used for the comparison after it.
        const QDateTime modified = before.lastModified();
        EXPECT_FALSE(file.save(Settings{true, false, false, false, false}));
        if (before.isFile()) {
            EXPECT_EQ(QFileInfo(settingsPath()).lastModified(), modified);
        }
        const QString problem = file.takeProblem();
        EXPECT_TRUE(problem.contains(QString::fromUtf8(c.cause))) << problem.toStdString();
        EXPECT_TRUE(problem.contains(settingsPath())) << problem.toStdString();
        EXPECT_EQ(file.takeProblem(), QString()) << "said once";
        // A second failed save still returns false but adds no new problem, so a player who
        // changes several settings is told once.
        EXPECT_FALSE(file.save(Settings{}));
        EXPECT_EQ(file.takeProblem(), QString()) << "still said once";
    }
    reset();
}

TEST_F(SettingsTest, TheFilesProblemIsANoteAfterTheWindowIsUpNeverABox)
{
    writeFile(settingsPath(), "[settings]\nslide_line=perhaps\n");
    SettingsFile file(settingsPath());
    form1->useSettingsFile(&file);
    // The note is not there as soon as the file is attached, so it is waited for; the empty script
    // log then shows that no dialog was opened for it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return announced().startsWith(QStringLiteral("Файл настроек")); }, 1000));
    EXPECT_TRUE(script.log.empty());
    EXPECT_EQ(form1->settings(), Settings{});
    form1->useSettingsFile(nullptr);
}

TEST_F(SettingsTest, TheDialogIsDrivenByTheKeyboardAndNamedForAScreenReader)
{
    SettingsFile file(settingsPath());
    form1->useSettingsFile(&file);
    // The answer drives the open dialog itself. It is shown and activated first because the keys
    // below go to its focus widget, which needs an active window.
    script.then([&](QDialog& shown) {
        auto& dialog = static_cast<SettingsDialog&>(shown);
        dialog.show();
        dialog.activateWindow();
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Настройки"));
        // Every check box is named without its Alt letter's mark and described.
        for (const SettingItem& item : SettingItems) {
            QCheckBox* box = dialog.box(item.member);
            QAccessibleInterface* face = QAccessible::queryAccessibleInterface(box);
            EXPECT_EQ(face->role(), QAccessible::CheckBox);
            EXPECT_EQ(face->text(QAccessible::Name), QString::fromUtf8(item.label).remove(u'&'));
            EXPECT_FALSE(face->text(QAccessible::Description).isEmpty());
            EXPECT_EQ(box->focusPolicy() & Qt::TabFocus, Qt::TabFocus);
        }
        // The first box has the keyboard; Space checks it, and the game takes it at once.
        EXPECT_EQ(dialog.focusWidget(), dialog.box(&Settings::slideLine));
        // No button confirms the change: the window's settings are compared while the dialog is
        // still open.
        QTest::keyClick(dialog.focusWidget(), Qt::Key_Space);
        EXPECT_TRUE(form1->settings().slideLine);
        // Tab to the clock with hundredths: the third box after the first.
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(dialog.focusWidget(), Qt::Key_Tab);
        // Three Tabs from the first box have to land on the fourth. The focus widget is asked for
        // again before each key, as every Tab moves it.
        EXPECT_EQ(dialog.focusWidget(), dialog.box(&Settings::hundredths));
        QTest::keyClick(dialog.focusWidget(), Qt::Key_Space);
        EXPECT_TRUE(form1->settings().hundredths);
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(dialog.box(&Settings::hundredths));
        EXPECT_TRUE(face->state().checked);
        // Return closes it from any box.
        QTest::keyClick(dialog.focusWidget(), Qt::Key_Return);
        EXPECT_FALSE(dialog.isVisible());
        // Return has already closed the dialog, so its own result is passed on.
        return dialog.result();
    });
    form1->settingsAction->trigger();
    // The first and fourth values are slideLine and hundredths, the two boxes checked above. A new
    // SettingsFile reads them, so they are known to be on disk.
    EXPECT_EQ(SettingsFile(settingsPath()).load(), (Settings{true, false, false, true, false})) << "kept at once";
    form1->useSettingsFile(nullptr);
}

} // namespace
} // namespace zertanki
