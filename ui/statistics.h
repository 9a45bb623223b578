// The player's statistics: the history read afresh, the figures of one board, a chart of its times with the
// running averages, and its games, each of which can be replayed or copied.
#pragma once

#include "core/statistics.h"

#include <QAbstractTableModel>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>

#include <optional>
#include <vector>

namespace zertanki {

// A board's times in order, with their running averages of 5 and 12, drawn with QPainter. Many more games than
// pixels are drawn one pixel column at a time, as the range of the times that fall in it, so the drawing costs
// the same for a thousand games as for a hundred thousand.
class TimeChart : public QWidget {
    Q_OBJECT
public:
    explicit TimeChart(QWidget* parent = nullptr);

    // Times in milliseconds, oldest first.
    void setTimes(std::vector<double> times);
    // Draws on any painter, at any size: the widget's paint event and the benchmark use it.
    void draw(QPainter& painter, const QRect& area) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<double> times_;
    std::vector<std::optional<double>> averageOf5_;
    std::vector<std::optional<double>> averageOf12_;
};

// The games of one board, in the order chosen by a header click: newest first until one is clicked. The order
// chosen is kept when other games are set (another board, the history read again).
class GamesModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Date, Time, Moves, MovesPerSecond, Shortest, Why, ColumnCount };

    // The games in the history's order; they are shown in the order chosen.
    void setGames(std::vector<const HistoryEntry*> games);
    const HistoryEntry* game(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // Orders the games by a column; the selected game stays selected wherever it goes.
    void sort(int column, Qt::SortOrder order) override;

private:
    std::vector<const HistoryEntry*> inHistoryOrder_;
    std::vector<const HistoryEntry*> games_;
    int sortColumn_ = Date;
    Qt::SortOrder sortOrder_ = Qt::DescendingOrder;
};

class StatisticsWindow : public QDialog {
    Q_OBJECT
public:
    explicit StatisticsWindow(QWidget* parent = nullptr);

    QComboBox* boardChoice;
    // "История не сохраняется: …" and a history that could not be read again; hidden when all is well.
    QLabel* problemLabel;
    QLabel* emptyLabel;
    QTableWidget* figuresTable;
    TimeChart* chart;
    QTableView* gamesView;
    QPushButton* replayButton;
    QPushButton* copyButton;
    QPushButton* closeButton;

    // Reads the history at path afresh and shows the board cols x rows, which is offered even when it has no
    // games yet; the figures are read from their first row, and a screen reader is told the board shown.
    // Throws HistoryError when the history cannot be read; the window then shows no games.
    void load(const std::string& path, int cols, int rows);
    // Reads the history that load() read again, when the window is open, and shows the same board with the
    // list in the order chosen: for the main window to call once a finished game's line is in the history (the
    // history's writer flushed). A hidden window is left alone, as it reads afresh when opened. Never throws
    // and never opens a box, so that it may be called inside the finish: a history that cannot be read now
    // leaves the figures shown and says why in problemLabel.
    void refresh();
    // Says in the window, as "История не сохраняется: <cause>", that the history cannot be appended to; an
    // empty cause says that it can again. Kept until changed, shown in problemLabel and told to a screen reader
    // with the board when the window is opened; it opens no box and says nothing at once, so that the main
    // window may call it at any moment of the finish and say the news itself.
    void setHistoryProblem(const QString& cause);
    // Shows the figures, chart and games of one board.
    void showBoard(int cols, int rows);
    // The game selected in the list, or none.
    const HistoryEntry* selectedGame() const;

    // The names of the figures, in the order the table shows them.
    static const QStringList& figureNames();

private:
    void replaySelected();
    void copySelected();
    // The board shown and its games played, with any problem: what a screen reader is told on opening.
    QString boardNews() const;
    // Offers the boards of the games read, the board cols x rows and those offered already.
    void offerBoards(int cols, int rows);
    QStringList problems() const;
    void showProblems();

    // The history read, without its times: a replay reads its game's.
    std::string path_;
    int shownCols_ = 0;
    int shownRows_ = 0;
    QString historyProblem_;
    QString readProblem_;
    std::vector<HistoryEntry> games_;
    GamesModel model_;
};

// The figure texts of a board, in figureNames()'s order.
QStringList figureTexts(const BoardFigures& figures);

} // namespace zertanki
