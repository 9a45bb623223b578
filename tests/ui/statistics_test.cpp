// Every finished game kept in the history, and the statistics window over it.
#include "core/notation.h"
#include "solver/solver.h"
#include "ui/kit/accessibility.h"
#include "play/history.h"
#include "ui/statistics.h"
#include "ui_fixture.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QHeaderView>

#include <cmath>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace zertanki {
namespace {

using namespace testing;

// Drives the statistics window and the games file behind it, either by playing a game on the main
// form or by writing a prepared file before the window opens. Writing and reading both go on aside
// from the test, so a check on the file first flushes the writer, and a check on the window first
// lets its read finish. The dialogs a finish brings up are answered by a script that has to be
// filled before the last move. The window object outlives its closing, so a reference taken at the
// first opening still serves after a reopening.
class StatisticsTest : public WindowsTest {
protected:
    // Some tests use this full path and others the bare HistoryFileName, so the two name one file
    // only while the working directory is workDir.
    QString historyPath() const { return workDir.filePath(QString::fromLatin1(HistoryFileName)); }

    void chooseLayout(int cols, int rows)
    {
        chooseOther([cols, rows](TForm2& layout) {
            layout.SpinEdit1->SetValue(cols);
            layout.SpinEdit2->SetValue(rows);
        });
    }


    HistoryRead history()
    {
        // A finished game goes to the file through the writer, so without the flush the read could
        // come before the line is there.
        form1->history().writer().flush();
        return readHistory(HistoryFileName);
    }

    // Replaces the whole file, since WriteOnly truncates it, so a test that adds a game passes the
    // full list again. The list runs from oldest to newest. A failed ASSERT leaves only this
    // helper, not the test that called it.
    void writeHistory(const std::vector<HistoryEntry>& games) const
    {
        QFile file(historyPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(HistoryHeader) + "\n");
        for (const HistoryEntry& game : games)
            file.write(QByteArray::fromStdString(historyLine(game)) + "\n");
    }

    // The history is read off the window's thread: what it shows is checked once the read is done.
    static void settle(StatisticsWindow& window)
    {
        // Waiting runs the event loop, which the read needs to deliver its results; a plain sleep
        // would never see reading() turn false.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !window.reading(); }, 10000));
    }

    // Opens the window as a user does, through the action, and returns it with its read done.
    // Tests that look at the state during the read trigger the action themselves instead.
    StatisticsWindow& openStatistics()
    {
        form1->statisticsAction->trigger();
        auto* window = form1->findChild<StatisticsWindow*>();
        EXPECT_TRUE(window && window->isVisible());
        settle(*window);
        return *window;
    }

    static void chooseBoard(StatisticsWindow& window, int at)
    {
        window.boardChoice->setCurrentIndex(at);
        // QComboBox emits activated only for a choice made by the user, not for setCurrentIndex,
        // so the signal is sent by hand.
        emit window.boardChoice->activated(at);
        settle(window);
    }

    // The row of a figure is its place in figureNames(), so tests name a figure by its caption and
    // survive a reordering. The caption must match exactly: an unknown one gives -1, which is no
    // row.
    static int figureRow(const char* name)
    {
        return static_cast<int>(StatisticsWindow::figureNames().indexOf(QString::fromUtf8(name)));
    }

    static QString figure(StatisticsWindow& window, const char* name)
    {
        // Column 1 holds the value as shown, so a missing figure comes back as a dash and not as
        // an empty text.
        return window.figuresTable->item(figureRow(name), 1)->text();
    }
};

// The count must be at least 1, since 0 would take the even branch and get a solution of two
// moves. An even count also needs a row of three cells or more, as the empty cell goes two places
// along it. The shortest solution is left unset, so figures that depend on it have no data unless
// a test fills it in.
HistoryEntry game(int cols, int rows, std::int64_t ms, int moves, Ranking ranking = Ranking::Ranked)
{
    // A real game of the board, so that it replays: one or two moves from its solved board, as the count's
    // parity asks, and there by going back and forth, so that its solution holds as many moves as the count.
    Position start = solvedPosition(cols, rows);
    slideInPlace(start, start.empty - 1);
    std::string solution = "L";
    // An odd count starts one slide away and ends with "L"; an even one starts two slides away and
    // ends with "L2", which is two moves left.
    if (moves % 2 == 0) {
        slideInPlace(start, start.empty - 1);
        solution = "L2";
    }
    // Each "LR" moves a tile there and back, adding two moves and leaving the board as it was. For
    // 5 moves, left runs 4, 2 and gives "LRLRL"; for 4 it is 2 once and gives "LRL2".
    for (int left = moves - (moves % 2 == 0 ? 2 : 1); left >= 2; left -= 2)
        solution = "LR" + solution;
    HistoryEntry entry;
    // One date for all these games: between them, newest first is then decided by the place in the
    // file, the later line being the newer.
    entry.date = "2026-12-15T21:04:05+03:00";
    entry.cols = cols;
    entry.rows = rows;
    entry.timeMs = ms;
    entry.moves = moves;
    entry.ranking = ranking;
    entry.start = positionText(start);
    entry.solution = solution;
    return entry;
}

// A 4 by 4 game with its own date, for tests where the order by date or the shortest solution
// matters. A nullopt leaves the shortest solution unknown.
HistoryEntry datedGame(const char* date, std::int64_t ms, int moves, std::optional<int> optimal, Ranking ranking)
{
    HistoryEntry entry = game(4, 4, ms, moves, ranking);
    entry.date = date;
    entry.optimal = optimal;
    return entry;
}

// Plays a real game and checks its line field by field, then replays the written solution from the
// written start, so that the two are proved to belong together.
TEST_F(StatisticsTest, AFinishedGameLeavesOneLineThatReplaysToTheSolvedBoard)
{
    chooseLayout(3, 3);
    form1->N5->trigger();
    const Position start = currentPosition();
    // The shortest solution is found while the game is already on, so the test waits for it; a
    // game finished sooner could be written without it.
    ASSERT_TRUE(QTest::qWaitFor([this] { return form1->history().optimal().has_value(); }, 20000));
    // Both answers are queued before the play, because the dialogs come up inside playToTheEnd().
    script.thenOk(); // "Игра ЗАКОНЧЕНА"
    script.thenCancel(); // the victory dialog
    playToTheEnd();

    const HistoryRead read = history();
    ASSERT_EQ(read.games.size(), 1u);
    const HistoryEntry& line = read.games.front();
    EXPECT_EQ(line.cols, 3);
    EXPECT_EQ(line.rows, 3);
    EXPECT_EQ(line.tiles, Tiles::Numbers);
    EXPECT_EQ(line.ranking, Ranking::Ranked);
    EXPECT_EQ(line.moves, static_cast<int>(MoveCount));
    // An optional compared with a number is unequal when empty, so this also fails if the shortest
    // solution was not written.
    EXPECT_EQ(line.optimal, line.moves) << "played by the fewest moves";
    EXPECT_EQ(line.start, positionText(start));
    const auto moves = parseMoves(line.solution);
    ASSERT_TRUE(moves.moves);
    EXPECT_EQ(played(start, *moves.moves), solvedPosition(3, 3));
}

// Help does not keep a game out of the history; it only changes its ranking, which the figures
// then go by.
TEST_F(StatisticsTest, AGameWithTheHintIsKeptAndMarked)
{
    chooseLayout(3, 3);
    form1->N5->trigger();
    // One Yes is queued for two uses of the hint, so the question may come only once; the next
    // answer in the script is meant for the finish.
    script.then([](QDialog&) { return static_cast<int>(QMessageBox::Yes); }); // the hint's question
    form1->hintAction->trigger();
    form1->hintAction->trigger();
    script.thenOk(); // "Игра ЗАКОНЧЕНА", and no victory dialog
    playToTheEnd();
    const HistoryRead read = history();
    ASSERT_EQ(read.games.size(), 1u);
    EXPECT_EQ(read.games.front().ranking, Ranking::Hint);
}

// Starting over and changing the board both drop a game in progress. history() flushes the writer
// first, so the missing file means that nothing was sent to it, not that a line is still on its
// way.
TEST_F(StatisticsTest, AGameLeftUnfinishedIsNotKept)
{
    form1->N5->trigger();
    form1->N5->trigger();
    form1->N5x51->trigger();
    EXPECT_TRUE(history().games.empty());
    EXPECT_FALSE(QFile::exists(historyPath()));
}

TEST_F(StatisticsTest, AHistoryThatCannotBeWrittenIsSaidAfterTheFinishWhichGoesOn)
{
    // A folder under the file's name makes the append fail whatever rights the test runs with.
    ASSERT_TRUE(QDir(workDir.path()).mkdir(QString::fromLatin1(HistoryFileName)));
    chooseLayout(3, 3);
    form1->N5->trigger();
    script.thenOk(); // "Игра ЗАКОНЧЕНА"
    script.thenCancel(); // the victory dialog still comes
    playToTheEnd();
    // The flush ends the failed write, but the news of it still has to come through the event
    // loop, hence the wait after it.
    form1->history().writer().flush();
    // A note below the window, heard by a screen reader, and no box.
    ASSERT_TRUE(QTest::qWaitFor(
        [this] { return lastAnnouncement(form1->centralWidget()) == QStringLiteral("История игр games.tsv: это папка."); },
        5000));
    // Three dialogs in all: the layout form from chooseLayout, the finish message and the victory
    // dialog. A box about the history would be a fourth.
    ASSERT_EQ(script.log.size(), 3u);
    EXPECT_EQ(script.log[2].objectName, QStringLiteral("Form3"));
}

// Checks the figures against values worked out by hand, with one hinted game that is faster and
// shorter than the rest, so that a figure wrongly counting it would show.
TEST_F(StatisticsTest, TheWindowShowsTheFiguresOfAPreparedHistoryByBoard)
{
    std::vector<HistoryEntry> games;
    // Moves are twice the seconds, so the pace is 420 moves over 210 seconds, exactly 2.00, and
    // the mean time is 210 / 6 = 35 seconds.
    for (const int seconds : {50, 40, 30, 20, 10, 60})
        games.push_back(game(4, 4, seconds * 1000, seconds * 2));
    games.push_back(game(4, 4, 1000, 1, Ranking::Hint));
    games.push_back(game(3, 5, 9000, 30));
    writeHistory(games);

    StatisticsWindow& window = openStatistics();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Статистика"));
    EXPECT_TRUE(window.emptyLabel->isHidden());
    QStringList boards;
    for (int i = 0; i < window.boardChoice->count(); ++i)
        boards << window.boardChoice->itemText(i);
    // The 4x4 games come first in the file, so this order is by size and not by first appearance.
    EXPECT_EQ(boards, (QStringList{QStringLiteral("3x5"), QStringLiteral("4x4")}));
    EXPECT_EQ(window.boardChoice->currentText(), QStringLiteral("4x4")) << "the current board first";
    // The count takes in the hinted game, six plus one, while the best time below is 10 seconds
    // and not its 1 second.
    EXPECT_EQ(figure(window, "Сыграно игр"), QStringLiteral("7"));
    EXPECT_EQ(figure(window, "Лучшее время"), QStringLiteral("0:10.00"));
    EXPECT_EQ(figure(window, "Меньше всего ходов"), QStringLiteral("20"));
    EXPECT_EQ(figure(window, "Среднее время"), QStringLiteral("0:35.00"));
    EXPECT_EQ(figure(window, "Среднее из 5"), QStringLiteral("0:30.00")); // 40 30 20 10 60 without 10 and 60
    // Six games hold two runs of five: 50 40 30 20 10 and 40 30 20 10 60. Without their best and
    // worst both leave 40, 30 and 20, so the best average equals the latest.
    EXPECT_EQ(figure(window, "Лучшее среднее из 5"), QStringLiteral("0:30.00"));
    // Six ranked games are too few for an average of 12, and the next dash stands because no game
    // here has a known shortest solution.
    EXPECT_EQ(figure(window, "Среднее из 12"), QStringLiteral("—"));
    EXPECT_EQ(figure(window, "Ходов в секунду"), QStringLiteral("2.00"));
    EXPECT_EQ(figure(window, "Отношение к кратчайшему"), QStringLiteral("—"));
    EXPECT_EQ(window.gamesView->model()->rowCount(), 7);
    EXPECT_EQ(window.gamesView->model()->index(0, GamesModel::Why).data().toString(), QStringLiteral("подсказка"))
        << "newest first";
    // The chart leaves out the hinted game, though the list above has a row for it.
    EXPECT_EQ(window.chart->accessibleName(), QStringLiteral("График времени: игр 6"));

    chooseBoard(window, 0);
    EXPECT_EQ(figure(window, "Сыграно игр"), QStringLiteral("1"));
    EXPECT_EQ(window.gamesView->model()->rowCount(), 1);

    // The only 3x5 game is the selected one without a click, so the copy is its start and its
    // solution, a line each.
    window.copyButton->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              QString::fromStdString(games.back().start + "\n" + games.back().solution + "\n"));

    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());
}

// With the read done and nothing found the count is 0, not the dash that stands while a read is
// under way. Looking at the statistics must not create the file either.
TEST_F(StatisticsTest, WithNoGamesTheWindowSaysSoAndMakesNoFile)
{
    StatisticsWindow& window = openStatistics();
    EXPECT_FALSE(window.emptyLabel->isHidden());
    EXPECT_EQ(window.emptyLabel->text(), QStringLiteral("Сыгранных игр пока нет."));
    EXPECT_EQ(figure(window, "Сыграно игр"), QStringLiteral("0"));
    EXPECT_FALSE(window.replayButton->isEnabled());
    EXPECT_FALSE(QFile::exists(historyPath()));
}

// The announcement spells the size out in words a screen reader can say, and its count takes in
// the hinted game.
TEST_F(StatisticsTest, TheBoardShownIsAnnouncedOnOpeningAndWhenTheBoardChanges)
{
    writeHistory({game(4, 4, 10'000, 20), game(4, 4, 12'000, 22, Ranking::Hint), game(3, 5, 9'000, 30)});
    StatisticsWindow& window = openStatistics();
    EXPECT_EQ(lastAnnouncement(&window), QStringLiteral("Поле 4 на 4, сыграно игр: 2."));

    struct Case {
        const char* board;
        const char* news;
    };
    // The window opens on 4x4, so 3x5 comes first: that way both steps are a real change of board.
    for (const Case& c : {Case{"3x5", "Поле 3 на 5, сыграно игр: 1."}, Case{"4x4", "Поле 4 на 4, сыграно игр: 2."}}) {
        const int at = window.boardChoice->findText(QString::fromUtf8(c.board));
        ASSERT_GE(at, 0) << c.board;
        chooseBoard(window, at);
        EXPECT_EQ(lastAnnouncement(&window), QString::fromUtf8(c.news));
    }
}

TEST_F(StatisticsTest, TheFiguresAreReadFromTheirFirstRowEachTimeTheWindowOpens)
{
    writeHistory({game(4, 4, 10'000, 20)});
    StatisticsWindow& window = openStatistics();
    EXPECT_EQ(window.figuresTable->currentRow(), 0);
    EXPECT_EQ(window.figuresTable->currentColumn(), 0);
    // Moves the current cell away from the first one, so that the reset on reopening can be told
    // from a cell that never moved.
    window.figuresTable->setCurrentCell(8, 1);
    window.closeButton->click();
    ASSERT_FALSE(window.isVisible());
    openStatistics();
    EXPECT_EQ(window.figuresTable->currentRow(), 0);
    EXPECT_EQ(window.figuresTable->currentColumn(), 0);
}

// A screen reader may read the name and the description one after the other, so the best time must
// stand in just one of them, and both must stay the same until the times change.
TEST_F(StatisticsTest, TheChartsSummaryIsSaidOnceAndNotAgainForTheSameTimes)
{
    std::vector<HistoryEntry> games;
    for (const int seconds : {50, 40, 30, 20, 10, 60})
        games.push_back(game(4, 4, seconds * 1000, seconds * 2));
    writeHistory(games);
    StatisticsWindow& window = openStatistics();
    QAccessibleInterface* chart = QAccessible::queryAccessibleInterface(window.chart);
    ASSERT_TRUE(chart);
    const QString name = chart->text(QAccessible::Name);
    const QString description = chart->text(QAccessible::Description);
    EXPECT_EQ(name, QStringLiteral("График времени: игр 6"));
    EXPECT_EQ(description, QStringLiteral("Лучшее время 0:10.00, последнее время 1:00.00, последнее среднее из 5: 0:30.00"));
    EXPECT_EQ((name + description).count(QStringLiteral("Лучшее время")), 1);

    // Drawn again, focused, or its history read again unchanged, it has nothing new to say.
    window.chart->repaint();
    window.refresh();
    settle(window);
    window.chart->setFocus();
    EXPECT_EQ(chart->text(QAccessible::Name), name);
    EXPECT_EQ(chart->text(QAccessible::Description), description);

    // The last five are now 30 20 10 60 5; without 5 and 60 they average 20 seconds. The new game
    // is both the best and the latest, so both times read 0:05.00.
    games.push_back(game(4, 4, 5'000, 10));
    writeHistory(games);
    window.refresh();
    settle(window);
    EXPECT_EQ(chart->text(QAccessible::Name), QStringLiteral("График времени: игр 7"));
    EXPECT_EQ(chart->text(QAccessible::Description),
              QStringLiteral("Лучшее время 0:05.00, последнее время 0:05.00, последнее среднее из 5: 0:20.00"));
}

// Separates a value that is missing from one that is zero. A game of no time has a valid best time
// of 0:00.00 but no moves per second, since that would divide by zero.
TEST_F(StatisticsTest, AMissingFigureIsShownAsADashAndReadAsNoData)
{
    HistoryEntry known = game(4, 4, 10'000, 20);
    // Only this game counts towards the ratio: 20 moves over 18 is 1.11.
    known.optimal = 18;
    writeHistory({game(4, 4, 0, 20), known});
    StatisticsWindow& window = openStatistics();
    QAccessibleTableInterface* figures = QAccessible::queryAccessibleInterface(window.figuresTable)->tableInterface();
    QAccessibleTableInterface* list = QAccessible::queryAccessibleInterface(window.gamesView)->tableInterface();
    ASSERT_TRUE(figures && list);

    struct Case {
        QAccessibleTableInterface* table;
        int row;
        int column;
        const char* shown;
        const char* read;
    };
    for (const Case& c : {
             Case{figures, figureRow("Среднее из 5"), 1, "—", "нет данных"},
             Case{figures, figureRow("Лучшее время"), 1, "0:00.00", "0:00.00"},
             Case{figures, figureRow("Отношение к кратчайшему"), 1, "1.11", "1.11"},
             // Newest first: the game whose shortest solution is known, then the one without, played in no time.
             Case{list, 0, GamesModel::Shortest, "18", "18"},
             Case{list, 1, GamesModel::Shortest, "—", "нет данных"},
             Case{list, 1, GamesModel::MovesPerSecond, "—", "нет данных"},
             Case{list, 0, GamesModel::MovesPerSecond, "2.00", "2.00"},
         }) {
        QAccessibleInterface* cell = c.table->cellAt(c.row, c.column);
        ASSERT_TRUE(cell) << c.row << "," << c.column;
        // What is shown comes from the model and what is heard from the accessible cell, so the
        // two are compared separately; they differ only where there is a dash.
        QAbstractItemModel* model = c.table == figures ? window.figuresTable->model() : window.gamesView->model();
        const QModelIndex index = model->index(c.row, c.column);
        EXPECT_EQ(index.data().toString(), QString::fromUtf8(c.shown)) << c.row << "," << c.column;
        EXPECT_EQ(cell->text(QAccessible::Name), QString::fromUtf8(c.read)) << c.row << "," << c.column;
    }

    // A figure that becomes known is read as itself again.
    const int at = window.boardChoice->findText(QStringLiteral("4x4"));
    // Five equal games of 10 seconds are enough for an average of 5, which had no data with two.
    writeHistory({known, known, known, known, known});
    window.refresh();
    settle(window);
    ASSERT_EQ(window.boardChoice->currentIndex(), at);
    EXPECT_EQ(figures->cellAt(figureRow("Среднее из 5"), 1)->text(QAccessible::Name), QStringLiteral("0:10.00"));
}

// Writes the same kind of games with and without the timing column and checks the label of each
// row, the spoken text and the count of games timed from the first move.
TEST_F(StatisticsTest, EachGameSaysWhichClockTimedItAndTheFiguresCountThoseFromTheFirstMove)
{
    struct Case {
        const char* header;
        HistoryColumns columns;
        std::vector<Timing> timings; // oldest first
        std::vector<const char*> shown; // newest first
        const char* counted;
    };
    const Case cases[] = {
        {HistoryHeaderEleven, HistoryColumns::Eleven, {Timing::FromStart, Timing::FromFirstMove, Timing::FromFirstMove},
         {"с первого хода", "с первого хода", "с «Новой»"}, "2"},
        // A history written before the column: every game timed from "Новая".
        {HistoryHeader, HistoryColumns::Ten, {Timing::FromStart, Timing::FromFirstMove}, {"с «Новой»", "с «Новой»"}, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        {
            // The file object lives in its own block, so it is flushed and closed before the
            // window reads the file.
            QFile file(historyPath());
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(c.header) + "\n");
            int minute = 10;
            for (const Timing timing : c.timings) {
                HistoryEntry entry = game(4, 4, 10'000, 20);
                // The minutes rise from 21:10, so the dates follow the order of the file and the
                // list shows the timings reversed.
                entry.date = "2026-12-15T21:" + std::to_string(minute++) + ":05+03:00";
                entry.timing = timing;
                // Written in the ten-column form the line does not carry the timing, so the game
                // set to FromFirstMove in the second case reads back as timed from the start and
                // the count is 0.
                file.write(QByteArray::fromStdString(historyLine(entry, c.columns)) + "\n");
            }
        }
        StatisticsWindow& window = openStatistics();
        QAbstractItemModel& list = *window.gamesView->model();
        EXPECT_EQ(list.headerData(GamesModel::TimedFrom, Qt::Horizontal).toString(), QStringLiteral("Отсчёт времени"));
        QAccessibleTableInterface* table = QAccessible::queryAccessibleInterface(window.gamesView)->tableInterface();
        ASSERT_TRUE(table);
        ASSERT_EQ(list.rowCount(), static_cast<int>(c.shown.size()));
        for (int row = 0; row < list.rowCount(); ++row) {
            EXPECT_EQ(list.index(row, GamesModel::TimedFrom).data().toString().toStdString(), c.shown[row]) << row;
            // Heard as shown (read on the window's first opening: a reopened window's cells are asked afresh).
            if (&c == &cases[0]) {
                EXPECT_EQ(table->cellAt(row, GamesModel::TimedFrom)->text(QAccessible::Name).toStdString(), c.shown[row])
                    << "a screen reader hears it";
            }
        }
        EXPECT_EQ(figure(window, "Игр с отсчётом с первого хода"), QString::fromUtf8(c.counted));
        // The figures' own texts are unchanged beside it.
        EXPECT_EQ(figure(window, "Сыграно игр"), QString::number(c.timings.size()));
        // Closed so that the next case opens the window again and reads the new file.
        window.close();
    }
}

// Built without loading a history: the captions must be there before any game is. They have to
// differ because one is the least moves played and the other the solver's shortest solution.
TEST_F(StatisticsTest, TheFewestMovesFigureAndTheShortestSolutionColumnAreNamedApart)
{
    StatisticsWindow window;
    QAbstractItemModel& list = *window.gamesView->model();
    QStringList captions;
    for (int column = 0; column < list.columnCount(); ++column)
        captions << list.headerData(column, Qt::Horizontal).toString();
    EXPECT_EQ(captions.at(GamesModel::Shortest), QStringLiteral("Кратчайшее решение"));
    EXPECT_FALSE(captions.contains(QStringLiteral("Меньше всего ходов")));
    EXPECT_TRUE(StatisticsWindow::figureNames().contains(QStringLiteral("Меньше всего ходов")));
    EXPECT_FALSE(StatisticsWindow::figureNames().contains(QStringLiteral("Кратчайшее решение")));
}

// Clicks real headers and checks the order, the text a screen reader gets for the header and the
// selection. The values are chosen so that sorting by text, or by the date as written, gives a
// different order.
TEST_F(StatisticsTest, AHeaderClickSortsTheListBothWays)
{
    // Moves tell the games apart: 9, 100, 10, as texts "10" < "100" < "9". The second game was played an hour
    // after the first though its date reads earlier, written under another offset.
    writeHistory({datedGame("2026-12-15T21:04:05+03:00", 9'000, 9, 9, Ranking::Ranked),
                  datedGame("2026-12-15T19:00:00+00:00", 50'000, 100, std::nullopt, Ranking::Hint),
                  datedGame("2026-12-16T08:00:00+03:00", 20'000, 10, 8, Ranking::Given)});
    StatisticsWindow& window = openStatistics();
    QHeaderView* header = window.gamesView->horizontalHeader();
    QAbstractItemModel& list = *window.gamesView->model();
    const auto shown = [&] {
        std::vector<int> moves;
        for (int row = 0; row < list.rowCount(); ++row)
            moves.push_back(list.index(row, GamesModel::Moves).data().toInt());
        return moves;
    };
    EXPECT_EQ(shown(), (std::vector<int>{10, 100, 9})) << "newest first before any click";

    struct Case {
        GamesModel::Column column;
        std::vector<int> ascending;
        std::vector<int> descending;
    };
    // Moves per second are 9/9 = 1, 100/50 = 2 and 10/20 = 0.5, hence 10, 9, 100. The shortest
    // solutions are 9, unknown and 8, so only the two known ones change places.
    for (const Case& c : {
             Case{GamesModel::Date, {9, 100, 10}, {10, 100, 9}},
             Case{GamesModel::Time, {9, 10, 100}, {100, 10, 9}},
             Case{GamesModel::Moves, {9, 10, 100}, {100, 10, 9}},
             Case{GamesModel::MovesPerSecond, {10, 9, 100}, {100, 9, 10}},
             // The game whose shortest solution is unknown stands last both ways.
             Case{GamesModel::Shortest, {10, 9, 100}, {9, 10, 100}},
             Case{GamesModel::Why, {9, 100, 10}, {10, 100, 9}},
         }) {
        SCOPED_TRACE(c.column);
        const std::vector<int> before = shown();
        // Selects the game of 100 moves by its present row, which differs from one column to the
        // next.
        window.gamesView->selectRow(static_cast<int>(std::find(before.begin(), before.end(), 100) - before.begin()));
        for (int click = 0; click < 2; ++click) {
            // The middle of the section is used because a press near its edge is taken by the
            // header as a resize. The position is in the viewport's coordinates, so the click goes
            // to the viewport.
            const QPoint at(header->sectionViewportPosition(c.column) + header->sectionSize(c.column) / 2,
                            header->height() / 2);
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
            // A new order is a new read of the history, so the rows are compared only when it is
            // done.
            settle(window);
            ASSERT_EQ(header->sortIndicatorSection(), c.column);
            // The direction is taken from the indicator instead of assumed, so the test does not
            // depend on which one a first click gives.
            const bool ascending = header->sortIndicatorOrder() == Qt::AscendingOrder;
            EXPECT_EQ(shown(), ascending ? c.ascending : c.descending) << click;
            EXPECT_EQ(list.headerData(c.column, Qt::Horizontal, Qt::AccessibleTextRole).toString(),
                      list.headerData(c.column, Qt::Horizontal).toString() +
                          (ascending ? QStringLiteral(", по возрастанию") : QStringLiteral(", по убыванию")));
            ASSERT_TRUE(window.selectedGame());
            EXPECT_EQ(window.selectedGame()->moves, 100) << "the selected game stays selected";
        }
    }
}

// A refresh must keep what the user has set up, the board, the order and the selection, while the
// data under it changes.
TEST_F(StatisticsTest, RefreshReadsTheHistoryAgainOnlyWhileTheWindowIsOpen)
{
    std::vector<HistoryEntry> games{game(4, 4, 10'000, 20), game(3, 5, 9'000, 30), game(3, 5, 8'000, 31)};
    writeHistory(games);
    StatisticsWindow& window = openStatistics();
    chooseBoard(window, window.boardChoice->findText(QStringLiteral("3x5")));
    window.gamesView->sortByColumn(GamesModel::Moves, Qt::AscendingOrder);
    settle(window);
    window.gamesView->selectRow(1);
    ASSERT_EQ(window.selectedGame()->moves, 31);
    const QString announced = lastAnnouncement(&window);

    games.push_back(game(3, 5, 7'000, 29));
    games.push_back(game(5, 5, 70'000, 200));
    // The new 29-move game goes to the top and moves the selected one from row 1 to row 2, so a
    // selection kept by row number would now be on the 30-move game.
    writeHistory(games);
    window.refresh();
    settle(window);
    EXPECT_EQ(window.boardChoice->currentText(), QStringLiteral("3x5")) << "the board shown stays";
    EXPECT_EQ(figure(window, "Сыграно игр"), QStringLiteral("3"));
    EXPECT_EQ(figure(window, "Лучшее время"), QStringLiteral("0:07.00"));
    EXPECT_EQ(window.gamesView->model()->index(0, GamesModel::Moves).data().toInt(), 29) << "in the order chosen";
    ASSERT_TRUE(window.selectedGame());
    EXPECT_EQ(window.selectedGame()->moves, 31) << "the selected game stays selected";
    QStringList boards;
    for (int i = 0; i < window.boardChoice->count(); ++i)
        boards << window.boardChoice->itemText(i);
    EXPECT_EQ(boards, (QStringList{QStringLiteral("3x5"), QStringLiteral("4x4"), QStringLiteral("5x5")}));
    EXPECT_EQ(lastAnnouncement(&window), announced) << "a refresh is seen, not announced";

    window.closeButton->click();
    games.push_back(game(3, 5, 6'000, 27));
    writeHistory(games);
    window.refresh();
    // Asked right after the call, before the event loop runs: with the window closed no read may
    // even start. The file now holds four 3x5 games, and the window still shows 3.
    EXPECT_FALSE(window.reading());
    EXPECT_EQ(figure(window, "Сыграно игр"), QStringLiteral("3")) << "a closed window is not read";
}

TEST_F(StatisticsTest, AHistoryThatCannotBeReadAgainKeepsTheFiguresAndSaysWhyWithoutABox)
{
    writeHistory({game(4, 4, 10'000, 20)});
    StatisticsWindow& window = openStatistics();
    ASSERT_TRUE(QFile::remove(historyPath()));
    ASSERT_TRUE(QDir(workDir.path()).mkdir(QString::fromLatin1(HistoryFileName)));
    window.refresh(); // an unexpected box fails the test
    // Nothing is waited for here, so refresh() itself has to notice the folder and show the note
    // before it returns; the old figures stay.
    EXPECT_EQ(figure(window, "Сыграно игр"), QStringLiteral("1"));
    EXPECT_FALSE(window.problemLabel->isHidden());
    EXPECT_EQ(window.problemLabel->text(), QStringLiteral("История игр games.tsv: это папка."));

    ASSERT_TRUE(QDir(workDir.path()).rmdir(QString::fromLatin1(HistoryFileName)));
    writeHistory({game(4, 4, 10'000, 20), game(4, 4, 9'000, 20)});
    window.refresh();
    settle(window);
    // A read that succeeds takes the note away again.
    EXPECT_TRUE(window.problemLabel->isHidden());
    EXPECT_EQ(figure(window, "Сыграно игр"), QStringLiteral("2"));
}

// A failed append is a lasting state: it stays through closing and reopening until an empty cause
// clears it.
TEST_F(StatisticsTest, AHistoryThatCannotBeAppendedToIsSaidInTheWindowAndOnOpening)
{
    StatisticsWindow& window = openStatistics();
    EXPECT_TRUE(window.problemLabel->isHidden());
    struct Case {
        const char* cause;
        const char* line;
        const char* heard;
    };
    // A cause without a full stop gets one only in the spoken sentence, and a cause that already
    // ends with one does not get a second.
    for (const Case& c : {Case{"это папка", "История не сохраняется: это папка",
                               "Поле 4 на 4, сыграно игр: 0. История не сохраняется: это папка."},
                          Case{"Read-only file system.", "История не сохраняется: Read-only file system.",
                               "Поле 4 на 4, сыграно игр: 0. История не сохраняется: Read-only file system."},
                          Case{"", "", "Поле 4 на 4, сыграно игр: 0."}}) {
        window.setHistoryProblem(QString::fromUtf8(c.cause));
        EXPECT_EQ(window.problemLabel->text(), QString::fromUtf8(c.line));
        EXPECT_EQ(window.problemLabel->isHidden(), *c.cause == '\0');
        window.closeButton->click();
        openStatistics();
        EXPECT_EQ(lastAnnouncement(&window), QString::fromUtf8(c.heard)) << "kept and said on opening";
        EXPECT_EQ(window.problemLabel->text(), QString::fromUtf8(c.line));
        expectEverythingFits(window);
    }
}

TEST_F(StatisticsTest, AGameTheHistoryCannotTakeAtExitIsKeptAndAppendedAtTheNextStart)
{
    const std::string path = HistoryFileName;
    // Written before the lock is taken, so that there is a file to hold and a first game to
    // compare the order with.
    appendHistory(path, game(3, 3, 1000, 2));
    // flock goes with the open file and not with the process, so this lock also holds off the
    // writer in the same process. Opening for reading is enough for an exclusive one.
    const int holder = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    {
        // The inner block ends the writer while the lock is still held, which forces its game into
        // the pending file.
        HistoryWriter writer(path);
        writer.append(game(3, 3, 2000, 2));
        // Destroyed at once, as at exit: it does not wait the ten seconds the holder could keep it.
    }
    ::close(holder);
    EXPECT_EQ(readHistory(path).games.size(), 1u) << "nothing written while the file was held";
    ASSERT_TRUE(QFile::exists(QString::fromStdString(pendingHistoryPath(path))));

    // The next start appends it and lets the pending file go.
    HistoryWriter next(path);
    next.appendPending(claimPendingGames(pendingHistoryPath(path)));
    next.flush();
    const std::vector<HistoryEntry> games = readHistory(path).games;
    ASSERT_EQ(games.size(), 2u);
    // The pending game comes after the one already in the file.
    EXPECT_EQ(games[1].timeMs, 2000);
    // The pattern also catches files whose names begin with the pending file's name, so nothing
    // may be left over from the claim.
    EXPECT_TRUE(QDir::current().entryList({QStringLiteral("games.tsv.pending*")}).isEmpty());
}

// Nothing here calls refresh(): the finished game has to reach the open window by itself, after
// its line is written and the history read again, hence the wait.
TEST_F(StatisticsTest, AnOpenWindowShowsAGameOnceItsLineIsWritten)
{
    writeHistory({game(3, 3, 5000, 2)});
    chooseLayout(3, 3);
    StatisticsWindow& window = openStatistics();
    EXPECT_EQ(figure(window, "Сыграно игр"), QStringLiteral("1"));
    form1->N5->trigger();
    script.thenOk(); // "Игра ЗАКОНЧЕНА"
    script.thenCancel(); // the victory dialog
    playToTheEnd();
    EXPECT_TRUE(QTest::qWaitFor([&] { return figure(window, "Сыграно игр") == QStringLiteral("2"); }, 5000));
}

TEST_F(StatisticsTest, TheWindowOpensBeforeTheHistoryIsReadAndShowsHowFarItIs)
{
    struct Case {
        const char* history;
        qint64 padding;
        bool heardReading;
    };
    // A long history is padded with a line too long to be a game, which is skipped.
    for (const Case& c : {Case{"short", 0, false}, Case{"long", 20 << 20, true}}) {
        SCOPED_TRACE(c.history);
        std::vector<HistoryEntry> games;
        for (int i = 0; i < 200; ++i)
            games.push_back(game(4, 4, 10'000 + i, 20));
        writeHistory(games);
        if (c.padding > 0) {
            QFile file(historyPath());
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            const QByteArray lines = file.readAll();
            // Emptied first, so that the padding made by the next resize holds none of the old
            // lines.
            ASSERT_TRUE(file.resize(0));
            ASSERT_TRUE(file.resize(c.padding));
            ASSERT_TRUE(file.seek(c.padding));
            // The newline ends the padding, which takes the header's place as the first line; the
            // old header is cut off and the 200 game lines follow.
            file.write("\n" + lines.mid(lines.indexOf('\n') + 1));
        }
        // openStatistics() would wait for the read to end, and the checks below need the window as
        // it is before that.
        form1->statisticsAction->trigger();
        auto* window = form1->findChild<StatisticsWindow*>();
        ASSERT_TRUE(window);
        // The read's news reaches the window only through its event loop, which has not run yet.
        EXPECT_TRUE(window->isVisible());
        EXPECT_TRUE(window->reading());
        EXPECT_FALSE(window->progressBar->isHidden());
        EXPECT_EQ(window->progressBar->accessibleName(), QStringLiteral("Чтение истории игр"));
        // Checked before the event loop has run, so the window decides on opening whether a read
        // is long enough to announce; a short one would only delay the board's own announcement.
        EXPECT_EQ(lastAnnouncement(window) == QStringLiteral("Читается история игр."), c.heardReading);
        // A dash and not 0, since a zero would say that there are no games.
        EXPECT_EQ(figure(*window, "Сыграно игр"), QStringLiteral("—"));
        EXPECT_FALSE(window->replayButton->isEnabled());

        settle(*window);
        EXPECT_TRUE(window->progressBar->isHidden());
        EXPECT_EQ(figure(*window, "Сыграно игр"), QStringLiteral("200"));
        EXPECT_EQ(lastAnnouncement(window), QStringLiteral("Поле 4 на 4, сыграно игр: 200."));
        EXPECT_EQ(window->selectedGame()->timeMs, 10'199) << "the newest game selected";
        window->closeButton->click();
    }
}

TEST_F(StatisticsTest, ClosingOrDestroyingTheWindowMidReadStopsTheRead)
{
    std::vector<HistoryEntry> games;
    for (int i = 0; i < 2000; ++i)
        games.push_back(game(4, 4, 10'000 + i, 20));
    writeHistory(games);
    form1->statisticsAction->trigger();
    auto* window = form1->findChild<StatisticsWindow*>();
    ASSERT_TRUE(window && window->reading());
    window->closeButton->click();
    EXPECT_FALSE(window->reading());
    EXPECT_TRUE(window->progressBar->isHidden());
    // Gives a late message from the stopped read time to arrive, so that the dash below proves it
    // was dropped.
    QTest::qWait(50);
    EXPECT_EQ(figure(*window, "Сыграно игр"), QStringLiteral("—")) << "what the stopped read found is not shown";
    EXPECT_NE(lastAnnouncement(window), QStringLiteral("Поле 4 на 4, сыграно игр: 2000."));

    // Opened again, it reads afresh.
    openStatistics();
    EXPECT_EQ(figure(*window, "Сыграно игр"), QStringLiteral("2000"));

    // The first window is destroyed before its event loop has run at all, the others after one
    // pass, so the read is cut off at different points.
    for (int i = 0; i < 3; ++i) {
        auto* alone = new StatisticsWindow;
        alone->load(historyPath().toStdString(), 4, 4);
        alone->show();
        if (i > 0)
            QCoreApplication::processEvents();
        delete alone; // an unjoined reader or a late message to it would end the run
    }
    QTest::qWait(50);
}

// Checks readStatistics, which picks out one board in one order, against a plain sort of the same
// games held in memory, for six keys in both directions.
TEST_F(StatisticsTest, EachOrderOfTheListIsTheOrderOfTheGamesReadWhole)
{
    // Dates set back now and then, as a changed clock leaves them, with equal values and missing ones.
    std::vector<HistoryEntry> games;
    const char* const dates[] = {"2026-12-15T21:04:05+03:00", "2026-12-15T19:00:00+00:00", "2026-12-14T08:00:00+03:00",
                                 "2026-12-16T08:00:00+03:00", "2026-12-16T08:00:00+03:00"};
    for (int i = 0; i < 25; ++i) {
        // The remainders make ties and gaps: times go 0, 2, 4, 1, 3 seconds and repeat, moves go
        // from 5 to 8, and every third game from the first has no shortest solution. Games of zero
        // time have no moves per second.
        HistoryEntry entry = datedGame(dates[i % 5], (i * 7 % 5) * 1000, 5 + i % 4, i % 3 ? std::optional(4) : std::nullopt,
                                       static_cast<Ranking>(i % 3));
        games.push_back(entry);
    }
    games.push_back(game(3, 5, 9'000, 30));
    writeHistory(games);
    const auto history = std::make_shared<const HistoryStream>(historyPath().toStdString());
    std::vector<std::pair<HistoryEntry, std::uint64_t>> whole;
    history->read([&](const HistoryEntry& entry, std::uint64_t place) {
        if (entry.cols == 4)
            whole.emplace_back(entry, place);
    });
    ASSERT_EQ(whole.size(), 25u);
    for (const GameKey key : {GameKey::Date, GameKey::Time, GameKey::MoveTotal, GameKey::MovesPerSecond,
                              GameKey::Shortest, GameKey::RankingKind}) {
        for (const bool descending : {false, true}) {
            std::deque<GamePlace> expected;
            // A missing value goes in as NaN, which compares false with any number, so orderGames
            // has to place it by a rule of its own.
            for (const auto& [entry, place] : whole)
                expected.push_back({gameValue(entry, key).value_or(std::nan("")), place});
            orderGames(expected, descending);
            const StatisticsRead read = readStatistics(history, 4, 4, key, descending);
            ASSERT_EQ(read.places.size(), expected.size());
            for (std::size_t i = 0; i < expected.size(); ++i)
                EXPECT_EQ(read.places[i], expected[i].place) << static_cast<int>(key) << descending << i;
            // The total counts the 3x5 game as well, 25 + 1, while the figures are for the chosen
            // board only.
            EXPECT_EQ(read.games, 26u);
            EXPECT_EQ(read.boards.size(), 2u);
            EXPECT_EQ(read.figures.played, 25);
        }
    }
}

TEST_F(StatisticsTest, ALongListIsGivenToTheViewAThousandRowsAtATimeAndKeepsItsSelection)
{
    std::vector<HistoryEntry> games;
    for (int i = 0; i < 2500; ++i)
        games.push_back(game(4, 4, 10'000 + i, 20));
    writeHistory(games);
    StatisticsWindow& window = openStatistics();
    QAbstractItemModel& list = *window.gamesView->model();
    EXPECT_EQ(figure(window, "Сыграно игр"), QStringLiteral("2500"));
    EXPECT_EQ(lastAnnouncement(&window), QStringLiteral("Поле 4 на 4, сыграно игр: 2500."));
    // The count in the figures is whole from the start; only the rows are handed out in parts, so
    // rowCount() is not the number of games.
    EXPECT_EQ(list.rowCount(), 1000);
    ASSERT_TRUE(list.canFetchMore({}));
    list.fetchMore({});
    EXPECT_EQ(list.rowCount(), 2000);
    // Newest first, row 0 is 12,499 ms, so row 1999 is 12,499 - 1,999 = 10,500 ms.
    EXPECT_EQ(list.index(1999, GamesModel::Time).data().toString(), QString::fromStdString(figureTime(10'500)));

    // The newest game, selected, goes to the end of the list ordered by time ascending, and is still selected.
    ASSERT_EQ(window.selectedGame()->timeMs, 12'499);
    window.gamesView->sortByColumn(GamesModel::Time, Qt::AscendingOrder);
    settle(window);
    // The selected game is now the last, and a row can be selected only once the model has it, so
    // all 2500 rows are handed out at once.
    EXPECT_EQ(list.rowCount(), 2500);
    ASSERT_TRUE(window.selectedGame());
    EXPECT_EQ(window.selectedGame()->timeMs, 12'499);
    EXPECT_EQ(window.gamesView->selectionModel()->selectedRows().first().row(), 2499);
}

} // namespace
} // namespace zertanki
