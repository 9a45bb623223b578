// The player's statistics: the history read afresh off the window's thread, the figures of one board, a chart of
// its times with the running averages, and its games, each of which can be replayed or copied.
#pragma once

#include "core/statistics.h"

#include <QAbstractTableModel>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>

#include <atomic>
#include <deque>
#include <memory>
#include <optional>
#include <set>
#include <thread>
#include <unordered_map>
#include <vector>

namespace zertanki {

// A board's times in order, with their running averages of 5 and 12, drawn with QPainter. Many more games than
// pixels are drawn one pixel column at a time, as the range of the times that fall in it, so the drawing costs
// the same for a thousand games as for a million; the series it is given is as small either way.
class TimeChart : public QWidget {
    Q_OBJECT
public:
    explicit TimeChart(QWidget* parent = nullptr);

    // The ranked times, oldest first, with their running averages.
    void setSeries(TimeSeries series);
    // Draws on any painter, at any size: the widget's paint event and the benchmark use it.
    void draw(QPainter& painter, const QRect& area) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TimeSeries series_;
};

// The games of one board, in the order chosen by a header click: newest first until one is clicked. It keeps
// only where each game's line starts in the history, and reads the lines of the rows asked for (the few a view
// shows) from the history: a list of millions of games costs eight bytes a game, and is given to the view a
// thousand rows at a time. The order chosen is kept when other games are set (another board, the history read
// again).
class GamesModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Date, Time, Moves, MovesPerSecond, Shortest, Why, TimedFrom, ColumnCount };

    // The games of a board in the order chosen, each named by where its line starts in history.
    void setGames(std::shared_ptr<const HistoryStream> history, std::deque<std::uint64_t> places);
    // The game of a row read from the history, or none (no such row, or the line no longer holds a game).
    std::optional<HistoryEntry> game(int row) const;
    std::optional<std::uint64_t> place(int row) const;
    // The row of the game whose line starts at place, its rows and those before it given to the view; or -1.
    int reveal(std::uint64_t place);
    GameKey key() const;
    bool descending() const { return sortOrder_ == Qt::DescendingOrder; }

    // The rows given to the view so far: a thousand, and a thousand more each time it scrolls to the last, so
    // that the view never lays out a million rows at once.
    int rowCount(const QModelIndex& parent = {}) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // Takes the order by a column; the games come in it from a read of the history, which orderChosen() asks
    // for, so that ordering a million games never waits on the window's thread.
    void sort(int column, Qt::SortOrder order) override;

signals:
    void orderChosen();

private:
    std::shared_ptr<const HistoryStream> history_;
    std::deque<std::uint64_t> places_;
    static constexpr std::size_t RowsAtOnce = 1000;
    std::size_t shown_ = 0;
    // The games of the rows last read, so that drawing the same rows again reads nothing.
    mutable std::unordered_map<std::uint64_t, std::optional<HistoryEntry>> read_;
    int sortColumn_ = Date;
    Qt::SortOrder sortOrder_ = Qt::DescendingOrder;
};

// What one read of the history gives the window: the boards it holds, and the figures, chart and ordered list
// of the board shown. Nothing in it grows with the history but the list, at eight bytes a game of the board.
struct StatisticsRead {
    std::shared_ptr<const HistoryStream> history;
    // Boards as (cells, columns), so that they are offered 3x5 before 5x3 before 4x4.
    std::set<std::pair<int, int>> boards;
    std::uint64_t games = 0;
    BoardFigures figures;
    TimeSeries series;
    std::deque<std::uint64_t> places;
    // Why the history could not be read through; the rest is then empty.
    QString problem;
};

// Reads the history for the board cols x rows, its list ordered by key; goOn is told the bytes read after each
// piece and stops the read by answering false. Runs on any thread.
StatisticsRead readStatistics(std::shared_ptr<const HistoryStream> history, int cols, int rows, GameKey key,
                              bool descending, const HistoryStream::GoOn& goOn = {});

class StatisticsWindow : public QDialog {
    Q_OBJECT
public:
    explicit StatisticsWindow(QWidget* parent = nullptr);
    ~StatisticsWindow() override;

    QComboBox* boardChoice;
    // "История не сохраняется: …" and a history that could not be read again; hidden when all is well.
    QLabel* problemLabel;
    // How far the history is read, shown while it is.
    QProgressBar* progressBar;
    QLabel* emptyLabel;
    QTableWidget* figuresTable;
    TimeChart* chart;
    QTableView* gamesView;
    QPushButton* replayButton;
    QPushButton* copyButton;
    QPushButton* closeButton;

    // Opens the history at path afresh and reads it off the window's thread for the board cols x rows, which
    // is offered even when it has no games yet; the window may be shown at once, and shows how far the read
    // is. Once read, the figures are read from their first row, and a screen reader is told the board shown.
    // Throws HistoryError at once when the history cannot be opened (not a regular file); the window then
    // shows no games. A failure later in the read is said in problemLabel.
    void load(const std::string& path, int cols, int rows);
    // Reads the history that load() opened again, when the window is open, and shows the same board with the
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
    // Shows the figures, chart and games of one board, once the history is read for it; a screen reader is
    // told the board then.
    void showBoard(int cols, int rows);
    // The game selected in the list, or none.
    std::optional<HistoryEntry> selectedGame() const;
    // Whether the history is being read: what the window shows is then about to change.
    bool reading() const { return reading_; }

    // The names of the figures, in the order the table shows them.
    static const QStringList& figureNames();

protected:
    // A window closed stops its read: nothing of it is shown, and it is read afresh when opened.
    void hideEvent(QHideEvent* event) override;

private:
    void replaySelected();
    void copySelected();
    // The board shown and its games played, with any problem: what a screen reader is told on opening.
    QString boardNews() const;
    // Offers the given boards (as cells, columns), the board cols x rows and those offered already.
    void offerBoards(const std::set<std::pair<int, int>>& found, int cols, int rows);
    QStringList problems() const;
    void showProblems();
    // Shows the board chosen with nothing read for it yet.
    void clearBoard();
    // Reads the history for the board shown, in the order chosen, on a thread of its own; a read under way is
    // stopped first. With announce, the board is told to a screen reader once read.
    void startRead(std::shared_ptr<const HistoryStream> history, bool announce);
    void stopReading();
    void readDone(unsigned number, StatisticsRead read);

    std::string path_;
    int shownCols_ = 0;
    int shownRows_ = 0;
    QString historyProblem_;
    QString readProblem_;
    // The history being read, or last read.
    std::shared_ptr<const HistoryStream> history_;
    std::uint64_t games_ = 0;
    // The games of the board shown, ranked or not.
    int played_ = 0;
    GamesModel model_;

    std::thread reader_;
    std::shared_ptr<std::atomic<bool>> stop_;
    unsigned readNumber_ = 0;
    bool reading_ = false;
    bool announceWhenRead_ = false;
    // The game selected when the read began, to select again when it is still in the history.
    std::optional<std::uint64_t> reselectPlace_;
    std::optional<HistoryEntry> reselectGame_;
};

// The figure texts of a board, in figureNames()'s order.
QStringList figureTexts(const BoardFigures& figures);

} // namespace zertanki
