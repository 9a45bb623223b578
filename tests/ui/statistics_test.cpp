// Every finished game kept in the history, and the statistics window over it.
#include "core/notation.h"
#include "solver/solver.h"
#include "ui/history.h"
#include "ui/statistics.h"
#include "ui_fixture.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>

namespace zertanki {
namespace {

using namespace testing;

class StatisticsTest : public WindowsTest {
protected:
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
        form1->history().writer().flush();
        return readHistory(HistoryFileName);
    }

    void writeHistory(const std::vector<HistoryEntry>& games) const
    {
        QFile file(historyPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(HistoryHeader) + "\n");
        for (const HistoryEntry& game : games)
            file.write(QByteArray::fromStdString(historyLine(game)) + "\n");
    }

    StatisticsWindow& openStatistics()
    {
        form1->statisticsAction->trigger();
        auto* window = form1->findChild<StatisticsWindow*>();
        EXPECT_TRUE(window && window->isVisible());
        return *window;
    }

    static QString figure(StatisticsWindow& window, const char* name)
    {
        const int row = static_cast<int>(StatisticsWindow::figureNames().indexOf(QString::fromUtf8(name)));
        return window.figuresTable->item(row, 1)->text();
    }
};

HistoryEntry game(int cols, int rows, std::int64_t ms, int moves, Ranking ranking = Ranking::Ranked)
{
    // A real game of the board, so that it replays: one or two moves from its solved board, as the count's
    // parity asks, and there by going back and forth, so that its solution holds as many moves as the count.
    Position start = solvedPosition(cols, rows);
    slideInPlace(start, start.empty - 1);
    std::string solution = "L";
    if (moves % 2 == 0) {
        slideInPlace(start, start.empty - 1);
        solution = "L2";
    }
    for (int left = moves - (moves % 2 == 0 ? 2 : 1); left >= 2; left -= 2)
        solution = "LR" + solution;
    HistoryEntry entry;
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

TEST_F(StatisticsTest, AFinishedGameLeavesOneLineThatReplaysToTheSolvedBoard)
{
    chooseLayout(3, 3);
    form1->N5->trigger();
    const Position start = currentPosition();
    ASSERT_TRUE(QTest::qWaitFor([this] { return form1->history().optimal().has_value(); }, 20000));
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
    EXPECT_EQ(line.optimal, line.moves) << "played by the fewest moves";
    EXPECT_EQ(line.start, positionText(start));
    const auto moves = parseMoves(line.solution);
    ASSERT_TRUE(moves.moves);
    EXPECT_EQ(played(start, *moves.moves), solvedPosition(3, 3));
}

TEST_F(StatisticsTest, AGameWithTheHintIsKeptAndMarked)
{
    chooseLayout(3, 3);
    form1->N5->trigger();
    script.then([](QDialog&) { return static_cast<int>(QMessageBox::Yes); }); // the hint's question
    form1->hintAction->trigger();
    form1->hintAction->trigger();
    script.thenOk(); // "Игра ЗАКОНЧЕНА", and no victory dialog
    playToTheEnd();
    const HistoryRead read = history();
    ASSERT_EQ(read.games.size(), 1u);
    EXPECT_EQ(read.games.front().ranking, Ranking::Hint);
}

TEST_F(StatisticsTest, AGameLeftUnfinishedIsNotKept)
{
    form1->N5->trigger();
    form1->N5->trigger();
    form1->N5x51->trigger();
    EXPECT_TRUE(history().games.empty());
    EXPECT_FALSE(QFile::exists(historyPath()));
}

TEST_F(StatisticsTest, AHistoryThatCannotBeWrittenIsReportedAndTheFinishGoesOn)
{
    ASSERT_TRUE(QDir(workDir.path()).mkdir(QString::fromLatin1(HistoryFileName)));
    chooseLayout(3, 3);
    form1->N5->trigger();
    script.thenOk(); // "Игра ЗАКОНЧЕНА"
    script.thenCancel(); // the victory dialog still comes
    script.thenOk(); // the report
    playToTheEnd();
    form1->history().writer().flush();
    // The layout dialog, the end box, the victory dialog, then the report.
    ASSERT_TRUE(QTest::qWaitFor([this] { return script.log.size() == 4; }, 5000));
    EXPECT_EQ(script.log[2].objectName, QStringLiteral("Form3"));
    EXPECT_EQ(script.log[3].icon, QMessageBox::Critical);
    EXPECT_EQ(script.log[3].text, QStringLiteral("История игр games.tsv: это папка."));
}

TEST_F(StatisticsTest, TheWindowShowsTheFiguresOfAPreparedHistoryByBoard)
{
    std::vector<HistoryEntry> games;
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
    EXPECT_EQ(boards, (QStringList{QStringLiteral("3x5"), QStringLiteral("4x4")}));
    EXPECT_EQ(window.boardChoice->currentText(), QStringLiteral("4x4")) << "the current board first";
    EXPECT_EQ(figure(window, "Сыграно игр"), QStringLiteral("7"));
    EXPECT_EQ(figure(window, "Лучшее время"), QStringLiteral("0:10.00"));
    EXPECT_EQ(figure(window, "Меньше всего ходов"), QStringLiteral("20"));
    EXPECT_EQ(figure(window, "Среднее время"), QStringLiteral("0:35.00"));
    EXPECT_EQ(figure(window, "Среднее из 5"), QStringLiteral("0:30.00")); // 40 30 20 10 60 without 10 and 60
    EXPECT_EQ(figure(window, "Лучшее среднее из 5"), QStringLiteral("0:30.00"));
    EXPECT_EQ(figure(window, "Среднее из 12"), QStringLiteral("—"));
    EXPECT_EQ(figure(window, "Ходов в секунду"), QStringLiteral("2.00"));
    EXPECT_EQ(figure(window, "Отношение к кратчайшему"), QStringLiteral("—"));
    EXPECT_EQ(window.gamesView->model()->rowCount(), 7);
    EXPECT_EQ(window.gamesView->model()->index(0, GamesModel::Why).data().toString(), QStringLiteral("подсказка"))
        << "newest first";
    EXPECT_TRUE(window.chart->accessibleName().startsWith(QStringLiteral("График времени: игр 6")));

    window.boardChoice->setCurrentIndex(0);
    emit window.boardChoice->activated(0);
    EXPECT_EQ(figure(window, "Сыграно игр"), QStringLiteral("1"));
    EXPECT_EQ(window.gamesView->model()->rowCount(), 1);

    window.copyButton->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              QString::fromStdString(games.back().start + "\n" + games.back().solution + "\n"));

    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());
}

TEST_F(StatisticsTest, WithNoGamesTheWindowSaysSoAndMakesNoFile)
{
    StatisticsWindow& window = openStatistics();
    EXPECT_FALSE(window.emptyLabel->isHidden());
    EXPECT_EQ(window.emptyLabel->text(), QStringLiteral("Сыгранных игр пока нет."));
    EXPECT_EQ(figure(window, "Сыграно игр"), QStringLiteral("0"));
    EXPECT_FALSE(window.replayButton->isEnabled());
    EXPECT_FALSE(QFile::exists(historyPath()));
}

} // namespace
} // namespace zertanki
