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

// The games of one board, newest first.
class GamesModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Date, Time, Moves, MovesPerSecond, Fewest, Why, ColumnCount };

    void setGames(std::vector<const HistoryEntry*> games);
    const HistoryEntry* game(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<const HistoryEntry*> games_;
};

class StatisticsWindow : public QDialog {
    Q_OBJECT
public:
    explicit StatisticsWindow(QWidget* parent = nullptr);

    QComboBox* boardChoice;
    QLabel* emptyLabel;
    QTableWidget* figuresTable;
    TimeChart* chart;
    QTableView* gamesView;
    QPushButton* replayButton;
    QPushButton* copyButton;
    QPushButton* closeButton;

    // Reads the history at path afresh and shows the board cols x rows, which is offered even when it has no
    // games yet. Throws HistoryError when the history cannot be read; the window then shows no games.
    void load(const std::string& path, int cols, int rows);
    // Shows the figures, chart and games of one board.
    void showBoard(int cols, int rows);
    // The game selected in the list, or none.
    const HistoryEntry* selectedGame() const;

    // The names of the figures, in the order the table shows them.
    static const QStringList& figureNames();

private:
    void replaySelected();
    void copySelected();

    // The history read, without its times: a replay reads its game's.
    std::string path_;
    std::vector<HistoryEntry> games_;
    GamesModel model_;
};

// The figure texts of a board, in figureNames()'s order.
QStringList figureTexts(const BoardFigures& figures);

} // namespace zertanki
