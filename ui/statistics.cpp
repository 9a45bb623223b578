// The statistics window, its read of the history off the window's thread, its chart and its list of games.
#include "statistics.h"

#include "ui/kit/accessibility.h"
#include "core/notation.h"
#include "ui/kit/look.h"
#include "replay.h"
#include "ui/kit/shell.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHideEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace zertanki {
namespace {

// Shows one board's results: a table of figures, a chart of times and a sortable list of games. A
// worker thread runs readStatistics over the history and posts the result to the window's thread,
// where readDone fills the three views. Each read has a number and a stop flag, so a newer read
// replaces an older one and late messages are dropped. The list's model keeps the places of games
// in the history and fetches a game when its row is asked for, so a change of order means another
// read. load sets the path and board that later reads use.
QString dash()
{
    return QStringLiteral("—");
}

// What a screen reader says for a dash, which it reads as nothing or as the character's name.
QString missingSpoken()
{
    return QStringLiteral("нет данных");
}

// The dash is also a marker: readDone and GamesModel::data compare a text with it to give a screen
// reader words instead.
QString timeOrDash(const std::optional<double>& ms)
{
    return ms ? QString::fromStdString(figureTime(*ms)) : dash();
}

QString decimalsOrDash(const std::optional<double>& value)
{
    return value ? QString::fromStdString(twoDecimals(*value)) : dash();
}

// Empty for a ranked game, so its cell stays blank. The return after the switch covers a value
// outside the enumeration.
QString whyNotRanked(Ranking ranking)
{
    switch (ranking) {
    case Ranking::Ranked: return {};
    case Ranking::Hint: return QStringLiteral("подсказка");
    case Ranking::Given: return QStringLiteral("заданная позиция");
    }
    return {};
}

// Which clock a game was timed by: a history line without the column was timed from "Новая".
QString timedFrom(Timing timing)
{
    switch (timing) {
    case Timing::FromStart: return QStringLiteral("с «Новой»");
    case Timing::FromFirstMove: return QStringLiteral("с первого хода");
    }
    return {};
}

// Columns come first: 3 columns and 5 rows give "3x5".
QString boardName(int cols, int rows)
{
    return QStringLiteral("%1x%2").arg(cols).arg(rows);
}

// Texts read one after another, each ending as a sentence does.
QString sentences(const QStringList& texts)
{
    // A text that already ends in a full stop gets no second one: "a" and "b." become "a. b.". An
    // empty list gives an empty text.
    QStringList ended;
    for (const QString& text : texts)
        ended << (text.endsWith(QLatin1Char('.')) ? text : text + QLatin1Char('.'));
    return ended.join(QLatin1Char(' '));
}

// A history this long takes a moment to read (a tenth of a second from the disk's cache, longer from the disk).
constexpr std::uint64_t HeardReadBytes = 16u << 20;

// Indexed by the model's column number, so the keys must stand in the order of the columns; a key
// out of place would sort by something other than the header clicked.
constexpr GameKey columnKeys[GamesModel::ColumnCount]{GameKey::Date,           GameKey::Time,     GameKey::MoveTotal,
                                                      GameKey::MovesPerSecond, GameKey::Shortest, GameKey::RankingKind,
                                                      GameKey::TimingRule};

} // namespace

TimeChart::TimeChart(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("chart"));
    setMinimumSize(420, 160);
    setAutoFillBackground(true);
    setColour(this, QPalette::Window, Qt::white);
    // A bare widget takes no focus; with Tab focus the keyboard reaches the chart, and a screen
    // reader can speak its name and description.
    setFocusPolicy(Qt::TabFocus);
}

// Takes the series over and rebuilds the accessible texts from it, so what is spoken and what is
// drawn come from the same data. clearBoard passes an empty series, which leaves the description
// empty.
void TimeChart::setSeries(TimeSeries series)
{
    series_ = std::move(series);
    // The summary is the description alone: a screen reader speaks a name and its description together, and a
    // summary in both was heard twice.
    const QString name = QStringLiteral("График времени: игр %1").arg(series_.games());
    QString description;
    // best() and last() are dereferenced without a check of their own, so this test on the number
    // of games must stay in front of them.
    if (series_.games() > 0) {
        description = QStringLiteral("Лучшее время %1, последнее время %2")
                          .arg(QString::fromStdString(figureTime(*series_.best())),
                               QString::fromStdString(figureTime(*series_.last())));
        if (series_.lastAverageOf5())
            description += QStringLiteral(", последнее среднее из 5: %1").arg(QString::fromStdString(figureTime(*series_.lastAverageOf5())));
        if (series_.lastAverageOf12())
            description += QStringLiteral(", последнее среднее из 12: %1").arg(QString::fromStdString(figureTime(*series_.lastAverageOf12())));
    }
    setAccessibleName(name);
    setAccessibleDescription(description);
    update();
}

// Paints back to front: axes, then times, then the two average curves, so the curves are not
// hidden by the bars. With no spans, or a plot under 2 pixels either way, only the axes are drawn.
void TimeChart::draw(QPainter& painter, const QRect& area) const
{
    painter.fillRect(area, Qt::white);
    // The left margin of 44 pixels holds the time labels, which are 42 wide, and the 20 below hold
    // the line of captions, 14 high and starting 3 under the axis.
    const QRect plot = area.adjusted(44, 8, -8, -20);
    painter.setPen(Qt::black);
    painter.drawLine(plot.bottomLeft(), plot.bottomRight());
    painter.drawLine(plot.bottomLeft(), plot.topLeft());
    const std::vector<TimeSeries::Span>& spans = series_.spans();
    if (spans.empty() || plot.width() < 2 || plot.height() < 2)
        return;
    double highest = 0;
    for (const TimeSeries::Span& span : spans)
        highest = std::max(highest, span.high);
    // The scale ends 5 percent above the longest time, so its mark does not touch the top edge.
    // With a longest time of 10000 ms the scale ends at 10500, and that game stands at 10000 /
    // 10500, about 95 percent of the height.
    const double top = highest * 1.05;
    // Screen y grows downwards, so the height is taken off the bottom. When every time is 0 the
    // scale is 0 too, and the test avoids dividing by it.
    const auto y = [&](double ms) { return plot.bottom() - (top > 0 ? ms / top : 0) * plot.height(); };
    painter.drawText(QRect(area.left(), plot.top() - 6, 42, 14), Qt::AlignRight, QString::fromStdString(figureTime(top)));
    painter.drawText(QRect(area.left(), plot.bottom() - 7, 42, 14), Qt::AlignRight, QStringLiteral("0"));
    painter.drawText(QRect(plot.left(), plot.bottom() + 3, plot.width(), 14), Qt::AlignLeft,
                     QStringLiteral("засчитано игр: %1").arg(series_.games()));

    // Each pixel column covers the spans of games that fall in it: the times as a bar from their least to
    // their most, the averages as the mean of theirs. Up to a few thousand games a span is one game.
    const int columns = std::min<int>(plot.width(), static_cast<int>(spans.size()));
    // At least 1, since there are no more columns than spans. With 1000 spans on 400 columns it is
    // 2.5: column 0 takes spans 0 and 1, column 1 takes spans 2 to 4, and so on, with no span
    // counted twice.
    const double perColumn = static_cast<double>(spans.size()) / columns;
    // Spreads the columns from edge to edge: 5 columns on 400 pixels stand 399 / 4 = 99.75 apart.
    // A single column has no neighbour to measure to and stays at the left edge.
    const double step = columns > 1 ? static_cast<double>(plot.width() - 1) / (columns - 1) : 0;
    // Dots need room and a single time each. On a plot 300 wide they are used for fewer than 100
    // columns; otherwise vertical bars are drawn.
    const bool dots = series_.gamesPerSpan() == 1 && columns < plot.width() / 3;
    QPainterPath five;
    QPainterPath twelve;
    painter.setPen(QColor(120, 150, 200));
    for (int c = 0; c < columns; ++c) {
        const auto first = static_cast<std::size_t>(c * perColumn);
        // Keeps at least one span in the column even if rounding makes both ends equal.
        const auto last = std::max(first + 1, static_cast<std::size_t>((c + 1) * perColumn));
        double low = spans[first].low;
        double high = low;
        double sum5 = 0;
        double sum12 = 0;
        std::uint64_t count5 = 0;
        std::uint64_t count12 = 0;
        for (std::size_t i = first; i < last; ++i) {
            low = std::min(low, spans[i].low);
            high = std::max(high, spans[i].high);
            // Sums and counts are added up separately and divided once per column, so the mean
            // weighs each average equally however the spans are filled.
            sum5 += spans[i].sum5;
            count5 += spans[i].count5;
            sum12 += spans[i].sum12;
            count12 += spans[i].count12;
        }
        const double x = plot.left() + c * step;
        if (dots)
            painter.drawEllipse(QPointF(x, y(low)), 2, 2);
        else
            painter.drawLine(QPointF(x, y(low)), QPointF(x, y(high)));
        // The first value starts the path and later ones are joined to it by straight lines. A
        // column without averages adds no point, so the line runs across it to the next one that
        // has some.
        const auto extend = [&](QPainterPath& path, double value) {
            if (path.elementCount() == 0)
                path.moveTo(x, y(value));
            else
                path.lineTo(x, y(value));
        };
        if (count5)
            extend(five, sum5 / static_cast<double>(count5));
        if (count12)
            extend(twelve, sum12 / static_cast<double>(count12));
    }
    // Smoothing is on for the two curves alone; it goes off again before the captions, whose
    // colours repeat the curves' and serve as their legend.
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(0, 140, 0), 2));
    painter.drawPath(five);
    painter.setPen(QPen(QColor(200, 0, 0), 2));
    painter.drawPath(twelve);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QColor(0, 140, 0));
    painter.drawText(QRect(plot.right() - 200, plot.bottom() + 3, 100, 14), Qt::AlignRight, QStringLiteral("среднее из 5"));
    painter.setPen(QColor(200, 0, 0));
    painter.drawText(QRect(plot.right() - 100, plot.bottom() + 3, 100, 14), Qt::AlignRight, QStringLiteral("среднее из 12"));
}

void TimeChart::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    draw(painter, rect());
}

// Replaces the whole list inside a model reset, so views drop their old indexes and selection. The
// kept games are cleared with it because they are looked up by place, and a place means something
// only within its own history. A null history with no places empties the list.
void GamesModel::setGames(std::shared_ptr<const HistoryStream> history, std::deque<std::uint64_t> places)
{
    beginResetModel();
    history_ = std::move(history);
    places_ = std::move(places);
    // Only the first portion of rows is reported to the view; fetchMore adds the rest as the
    // player scrolls.
    shown_ = std::min(places_.size(), RowsAtOnce);
    read_.clear();
    endResetModel();
}

// The table is flat, so a valid parent, which would be a cell, has nothing to fetch.
bool GamesModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && shown_ < places_.size();
}

void GamesModel::fetchMore(const QModelIndex& parent)
{
    if (!canFetchMore(parent))
        return;
    // Not zero, because canFetchMore has just found rows still hidden. beginInsertRows takes the
    // last row inclusively, hence the -1 below, and shown_ must change only between the begin and
    // end calls, when the view expects the count to move.
    const std::size_t more = std::min(places_.size() - shown_, RowsAtOnce);
    beginInsertRows({}, static_cast<int>(shown_), static_cast<int>(shown_ + more - 1));
    shown_ += more;
    endInsertRows();
}

// Finds the row of a game by its place and makes sure the view knows that row, so the caller can
// select it. The search runs over the full list, not just the rows shown; -1 means the place is
// not in it.
int GamesModel::reveal(std::uint64_t place)
{
    const auto found = std::find(places_.begin(), places_.end(), place);
    if (found == places_.end())
        return -1;
    const auto row = static_cast<std::size_t>(found - places_.begin());
    // Rounds up to a full portion. If RowsAtOnce were 1000, row 2500 would give (2 + 1) * 1000 =
    // 3000 rows, or fewer when the list ends sooner. The result exceeds both row and shown_, so
    // the range inserted is not empty.
    if (row >= shown_) {
        // In one step: the view handles one insertion, not one a thousand rows.
        const std::size_t upTo = std::min(places_.size(), (row / RowsAtOnce + 1) * RowsAtOnce);
        beginInsertRows({}, static_cast<int>(shown_), static_cast<int>(upTo - 1));
        shown_ = upTo;
        endInsertRows();
    }
    return static_cast<int>(row);
}

GameKey GamesModel::key() const
{
    // sort() lets only valid columns into sortColumn_, which keeps this index inside the array.
    return columnKeys[sortColumn_];
}

// Orders nothing itself: it records the choice and emits orderChosen, and the window answers with
// a new read that returns the places in that order.
void GamesModel::sort(int column, Qt::SortOrder order)
{
    // Qt passes -1 for "no sort column"; the order in use is then kept.
    if (column < 0 || column >= ColumnCount)
        return;
    sortColumn_ = column;
    sortOrder_ = order;
    // The header's spoken text contains the order, so every column's header is reported as
    // changed: the old column loses the words and the new one gains them.
    emit headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
    emit orderChosen();
}

// Bounded by the rows shown, not by the length of places_, so a row the view has not been told of
// yields nothing.
std::optional<std::uint64_t> GamesModel::place(int row) const
{
    if (row < 0 || row >= rowCount())
        return std::nullopt;
    return places_[static_cast<std::size_t>(row)];
}

// Returns the game in a row, reading it from the history on first use and from read_ after that.
// data() comes through here for every cell and role, so without the cache one visible row would
// cost many reads.
std::optional<HistoryEntry> GamesModel::game(int row) const
{
    const auto at = place(row);
    if (!at || !history_)
        return std::nullopt;
    if (const auto known = read_.find(*at); known != read_.end())
        return known->second;
    // A view asks for the rows it shows, a few dozen at a time: the games kept are those, not the board's.
    constexpr std::size_t MaxKept = 512;
    // Drops everything at once rather than tracking which games are oldest; the rows in sight are
    // simply read again. The game is returned by value, so clearing the map cannot invalidate what
    // a caller holds.
    if (read_.size() >= MaxKept)
        read_.clear();
    std::optional<HistoryEntry> game;
    try {
        game = history_->gameAt(*at);
    } catch (const HistoryError&) {
        // The history cannot be read now: the row stays empty, and the window says so once it is read again.
    }
    // A failed read is stored too, as an empty entry, so repainting does not try the history again
    // for that place until the cache is cleared.
    return read_.emplace(*at, std::move(game)).first->second;
}

int GamesModel::rowCount(const QModelIndex& parent) const
{
    // A cell has no rows under it, which is what Qt expects of a table model; the count is of the
    // rows revealed so far.
    return parent.isValid() ? 0 : static_cast<int>(shown_);
}

int GamesModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

// Each cell's text is made on request from the game's entry. Rows without an entry, and roles
// other than the two handled, give an empty value.
QVariant GamesModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)
        return {};
    const std::optional<HistoryEntry> entry = game(index.row());
    if (!entry)
        return {};
    if (role == Qt::AccessibleTextRole) {
        // Asks itself for the visible text and changes only the dash, so the spoken and visible
        // values cannot drift apart.
        const QVariant shown = data(index, Qt::DisplayRole);
        return shown.toString() == dash() ? QVariant(missingSpoken()) : shown;
    }
    switch (index.column()) {
    // For a date written as YYYY-MM-DDTHH:MM:SS, the first 19 characters reach to the seconds;
    // whatever follows is cut, and the T becomes a space.
    case Date: return QString::fromStdString(entry->date).left(19).replace(QLatin1Char('T'), QLatin1Char(' '));
    case Time: return QString::fromStdString(figureTime(static_cast<double>(entry->timeMs)));
    case Moves: return entry->moves;
    case MovesPerSecond:
        // Time is in milliseconds, hence the 1000: 80 moves in 20000 ms are 80 * 1000 / 20000 = 4
        // a second. A time of 0 gives the dash instead of a division by zero.
        return entry->timeMs > 0 ? QString::fromStdString(twoDecimals(entry->moves * 1000.0 / static_cast<double>(entry->timeMs)))
                                 : dash();
    case Shortest: return entry->optimal ? QVariant(*entry->optimal) : QVariant(dash());
    case Why: return whyNotRanked(entry->ranking);
    case TimedFrom: return timedFrom(entry->timing);
    default: return {};
    }
}

QVariant GamesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || (role != Qt::DisplayRole && role != Qt::AccessibleTextRole))
        return {};
    // The player's fewest moves is a figure ("Меньше всего ходов"); this column is the fewest possible.
    static const QStringList names{QStringLiteral("Дата"), QStringLiteral("Время"), QStringLiteral("Ходов"),
                                   QStringLiteral("Ходов в секунду"), QStringLiteral("Кратчайшее решение"),
                                   QStringLiteral("Не в таблице"), QStringLiteral("Отсчёт времени")};
    // The arrow that shows the order is not read: a screen reader hears it with the column's name.
    if (role == Qt::AccessibleTextRole && section == sortColumn_)
        return names.value(section) + (sortOrder_ == Qt::AscendingOrder ? QStringLiteral(", по возрастанию")
                                                                          : QStringLiteral(", по убыванию"));
    // value() gives an empty text for a section outside the list, where at() would assert.
    return names.value(section);
}

// These names and the values from figureTexts are matched by position alone: row N of the table
// shows name N beside value N. A figure added, removed or moved here needs the same change there.
const QStringList& StatisticsWindow::figureNames()
{
    static const QStringList names{
        QStringLiteral("Сыграно игр"),        QStringLiteral("Лучшее время"),         QStringLiteral("Меньше всего ходов"),
        QStringLiteral("Среднее время"),      QStringLiteral("Среднее из 5"),         QStringLiteral("Лучшее среднее из 5"),
        QStringLiteral("Среднее из 12"),      QStringLiteral("Лучшее среднее из 12"), QStringLiteral("Среднее из 100"),
        QStringLiteral("Ходов в секунду"),    QStringLiteral("Отношение к кратчайшему"),
        QStringLiteral("Игр с отсчётом с первого хода")};
    return names;
}

QStringList figureTexts(const BoardFigures& figures)
{
    // The order must be that of figureNames. More texts than names would also make readDone ask
    // for table cells that were not created.
    return {QString::number(figures.played),
            timeOrDash(figures.bestTime),
            figures.fewestMoves ? QString::number(*figures.fewestMoves) : dash(),
            timeOrDash(figures.meanTime),
            timeOrDash(figures.averageOf5),
            timeOrDash(figures.bestAverageOf5),
            timeOrDash(figures.averageOf12),
            timeOrDash(figures.bestAverageOf12),
            timeOrDash(figures.averageOf100),
            decimalsOrDash(figures.movesPerSecond),
            decimalsOrDash(figures.ratioToOptimal),
            QString::number(figures.fromFirstMove)};
}

// Builds the widgets, then the connections, then the layout. No history is opened here; the window
// stays without data until load is called.
StatisticsWindow::StatisticsWindow(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("StatisticsWindow"));
    setWindowTitle(QStringLiteral("Статистика"));
    setFont(windowFont());

    auto* choiceLabel = new QLabel(QStringLiteral("Поле:"), this);
    boardChoice = new QComboBox(this);
    boardChoice->setObjectName(QStringLiteral("boardChoice"));
    choiceLabel->setBuddy(boardChoice);
    problemLabel = new QLabel(this);
    problemLabel->setObjectName(QStringLiteral("problemLabel"));
    problemLabel->setWordWrap(true);
    // Problem texts carry causes from elsewhere, such as system messages, so they are shown
    // literally and not interpreted as markup.
    problemLabel->setTextFormat(Qt::PlainText);
    problemLabel->hide();
    progressBar = new QProgressBar(this);
    progressBar->setObjectName(QStringLiteral("progressBar"));
    progressBar->setAccessibleName(QStringLiteral("Чтение истории игр"));
    progressBar->setRange(0, 100);
    progressBar->setFormat(QStringLiteral("Читается история игр: %p%"));
    progressBar->hide();
    emptyLabel = new QLabel(QStringLiteral("Сыгранных игр пока нет."), this);
    emptyLabel->setObjectName(QStringLiteral("emptyLabel"));

    figuresTable = new QTableWidget(static_cast<int>(figureNames().size()), 2, this);
    figuresTable->setObjectName(QStringLiteral("figuresTable"));
    figuresTable->setAccessibleName(QStringLiteral("Показатели"));
    figuresTable->setHorizontalHeaderLabels({QStringLiteral("Показатель"), QStringLiteral("Значение")});
    figuresTable->verticalHeader()->hide();
    figuresTable->verticalHeader()->setDefaultSectionSize(figuresTable->fontMetrics().height() + 8);
    figuresTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    figuresTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    figuresTable->setSelectionMode(QAbstractItemView::SingleSelection);
    // Tab then leaves the table for the next widget instead of stepping through its cells; the
    // arrow keys still move within it.
    figuresTable->setTabKeyNavigation(false);
    for (int row = 0; row < figuresTable->rowCount(); ++row) {
        // The items are created once, here. clearBoard and readDone take item(row, 1) without a
        // null check and only change its text.
        figuresTable->setItem(row, 0, new QTableWidgetItem(figureNames().at(row)));
        figuresTable->setItem(row, 1, new QTableWidgetItem(dash()));
    }
    figuresTable->resizeColumnsToContents();
    figuresTable->horizontalHeader()->setStretchLastSection(true);
    figuresTable->setFixedWidth(300);
    // Tall enough for the header and every row, so the figures can be seen without scrolling.
    figuresTable->setMinimumHeight(figuresTable->verticalHeader()->length() + figuresTable->horizontalHeader()->height() + 4);

    chart = new TimeChart(this);

    gamesView = new QTableView(this);
    gamesView->setObjectName(QStringLiteral("gamesView"));
    gamesView->setAccessibleName(QStringLiteral("Игры"));
    gamesView->setModel(&model_);
    // Set before sorting is enabled, because setSortingEnabled sorts at once by the indicator: the
    // model thus starts with the newest games first. orderChosen is not connected yet, so that
    // first sort starts no read.
    gamesView->horizontalHeader()->setSortIndicator(GamesModel::Date, Qt::DescendingOrder);
    gamesView->setSortingEnabled(true);
    gamesView->setSelectionBehavior(QAbstractItemView::SelectRows);
    gamesView->setSelectionMode(QAbstractItemView::SingleSelection);
    gamesView->setTabKeyNavigation(false);
    gamesView->verticalHeader()->hide();
    gamesView->verticalHeader()->setDefaultSectionSize(gamesView->fontMetrics().height() + 8);
    gamesView->horizontalHeader()->setStretchLastSection(true);
    // Columns fit the rows in sight: each row is read from the history when it is asked for.
    gamesView->horizontalHeader()->setResizeContentsPrecision(0);
    gamesView->setMinimumHeight(180);

    replayButton = new QPushButton(QStringLiteral("Просмотреть"), this);
    replayButton->setObjectName(QStringLiteral("replayButton"));
    copyButton = new QPushButton(QStringLiteral("Копировать"), this);
    copyButton->setObjectName(QStringLiteral("copyButton"));
    closeButton = new QPushButton(QStringLiteral("Закрыть"), this);
    closeButton->setObjectName(QStringLiteral("closeButton"));
    // Buttons in a QDialog are auto-default, and Enter pressed in a table could click one of them.
    // With this off, Enter is left to the list, whose activated signal opens the replay.
    closeButton->setAutoDefault(false);
    replayButton->setAutoDefault(false);
    copyButton->setAutoDefault(false);
    connectGuarded(replayButton, &QPushButton::clicked, this, [this] { replaySelected(); });
    connectGuarded(copyButton, &QPushButton::clicked, this, [this] { copySelected(); });
    // reject hides the dialog, and hideEvent then stops a read still under way.
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(gamesView, &QAbstractItemView::activated, this, [this] { guarded(this, [&] { replaySelected(); }); });
    // activated comes only from the player's own choice, so the setCurrentIndex calls in
    // clearBoard and readDone do not set off another read.
    connect(boardChoice, &QComboBox::activated, this, [this] {
        const QSize board = boardChoice->currentData().toSize();
        showBoard(board.width(), board.height());
    });
    connect(&model_, &GamesModel::orderChosen, this, [this] {
        if (!history_)
            return;
        // The list in the old order goes before the new is read: a long list is not kept twice meanwhile.
        startRead(history_, false);
        // Must follow startRead, which notes the selected game from the model; emptied first, the
        // model would have no selection left to restore.
        model_.setGames(nullptr, {});
        replayButton->setEnabled(false);
        copyButton->setEnabled(false);
    });

    auto* top = new QHBoxLayout;
    top->addWidget(choiceLabel);
    top->addWidget(boardChoice);
    top->addStretch(1);
    auto* middle = new QHBoxLayout;
    middle->addWidget(figuresTable);
    middle->addWidget(chart, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(replayButton);
    buttons->addWidget(copyButton);
    buttons->addStretch(1);
    buttons->addWidget(closeButton);
    auto* column = new QVBoxLayout(this);
    column->addLayout(top);
    column->addWidget(problemLabel);
    column->addWidget(progressBar);
    column->addWidget(emptyLabel);
    column->addLayout(middle);
    column->addWidget(gamesView, 1);
    column->addLayout(buttons);
    resize(820, 620);
}

StatisticsWindow::~StatisticsWindow()
{
    // The worker posts to this window through its pointer, so it has to be finished before the
    // members go. Destroying a std::thread that is still joinable would also end the program.
    stopReading();
}

StatisticsRead readStatistics(std::shared_ptr<const HistoryStream> history, int cols, int rows, GameKey key,
                              bool descending, const HistoryStream::GoOn& goOn)
{
    // Goes through the history once, gathering figures, chart and list for one board together, and
    // a second time only when dates turn out to be unordered. It touches no widget and takes all
    // it needs as arguments, so it can run on the worker thread.
    StatisticsRead out;
    out.history = history;
    FigureTally tally;
    // Newest first needs no values kept while the dates follow the lines, as the game writes them: the list is
    // then the lines' order, reversed. Any other order keeps each game's value until it is ordered.
    bool inLineOrder = key == GameKey::Date;
    std::optional<double> lastMoment;
    std::deque<GamePlace> valued;
    bool halted = false;
    // Once goOn has refused, halted stays set and goOn is not asked again, so a second pass cannot
    // resume a stopped read. An empty goOn means the read goes to the end.
    const HistoryStream::GoOn going = [&](std::uint64_t done) {
        halted = halted || (goOn && !goOn(done));
        return !halted;
    };
    history->read(
        [&](const HistoryEntry& game, std::uint64_t place) {
            // Games and boards are counted before the filter below: the window needs the total to
            // tell an empty history from an unplayed board, and every board found is offered in
            // the choice.
            ++out.games;
            out.boards.insert({game.cols * game.rows, game.cols});
            if (game.cols != cols || game.rows != rows)
                return;
            // The tally takes the game first, so the averages read from it on the next lines
            // already include this game.
            tally.add(game);
            if (game.ranking == Ranking::Ranked)
                out.series.add(static_cast<double>(game.timeMs), tally.latestAverageOf5(), tally.latestAverageOf12());
            const std::optional<double> value = gameValue(game, key);
            // One missing date, or one earlier than the date before it on this board, is enough to
            // end the shortcut. Equal dates are fine, as the lines already order them.
            if (inLineOrder && (!value || (lastMoment && *value < *lastMoment)))
                inLineOrder = false;
            lastMoment = value;
            // By date only the place is kept, not a value beside it. For other keys the value goes
            // along, with NaN standing for a game that has none.
            if (key == GameKey::Date)
                out.places.push_back(place);
            else
                valued.push_back({value.value_or(std::nan("")), place});
        },
        going);
    out.figures = tally.figures();
    // A halted result is incomplete: its places may be missing or unordered. The worker throws it
    // away when its stop flag is set.
    if (halted)
        return out;
    if (key == GameKey::Date && !inLineOrder) {
        // Dates out of the lines' order (a clock set back, histories joined): read again for their values.
        out.places.clear();
        history->read(
            [&](const HistoryEntry& game, std::uint64_t place) {
                if (game.cols == cols && game.rows == rows)
                    valued.push_back({gameValue(game, key).value_or(std::nan("")), place});
            },
            going);
    }
    if (halted)
        return out;
    if (key == GameKey::Date && inLineOrder) {
        // Lines run from oldest to newest, so the ascending order is already there and the
        // descending one is its reverse.
        if (descending)
            std::reverse(out.places.begin(), out.places.end());
        return out;
    }
    orderGames(valued, descending);
    // Each entry is removed as its place is copied, so the deque can give memory back while the
    // other list grows, instead of both being held in full.
    while (!valued.empty()) {
        out.places.push_back(valued.front().place);
        valued.pop_front();
    }
    return out;
}

// Opens a history for a board and forgets everything about the one before, including the boards
// offered and the game to select again. When the history cannot be opened, the problem is shown
// and the exception goes on to the caller; path_ stays set, so refresh can try again.
void StatisticsWindow::load(const std::string& path, int cols, int rows)
{
    // The worker is stopped before any state it reports to is reset.
    stopReading();
    path_ = path;
    readProblem_.clear();
    history_.reset();
    games_ = 0;
    reselectPlace_.reset();
    reselectGame_.reset();
    announceWhenRead_ = false;
    shownCols_ = cols;
    shownRows_ = rows;
    boardChoice->clear();
    // The board must be in the choice before clearBoard looks it up by its size.
    offerBoards({}, cols, rows);
    clearBoard();
    // Opened, the window is read from the top: the first figure, not the one last looked at.
    figuresTable->setCurrentCell(0, 0);
    figuresTable->scrollToTop();
    std::shared_ptr<const HistoryStream> history;
    try {
        history = std::make_shared<const HistoryStream>(path);
    } catch (const HistoryError& error) {
        readProblem_ = QString::fromUtf8(error.what());
        showProblems();
        throw;
    }
    showProblems();
    startRead(std::move(history), true);
}

void StatisticsWindow::refresh()
{
    // A hidden window is not updated, and without a path there is nothing to open.
    if (!isVisible() || path_.empty())
        return;
    std::shared_ptr<const HistoryStream> history;
    try {
        history = std::make_shared<const HistoryStream>(path_);
    } catch (const HistoryError& error) {
        readProblem_ = QString::fromUtf8(error.what());
        showProblems();
        // Unlike load, nothing is thrown or cleared: the figures on screen stay, with the problem
        // above them.
        return;
    }
    startRead(std::move(history), false);
}

// Replaces any read in progress with a new one for the shown board and the model's order, and
// returns at once. The result arrives later in readDone. Call it on the window's thread, since it
// works with widgets.
void StatisticsWindow::startRead(std::shared_ptr<const HistoryStream> history, bool announce)
{
    stopReading();
    // The history is only ever appended to, so the game selected keeps its place in it, unless another
    // program rewrote the file: it is looked for there once the read is done.
    if (const auto row = gamesView->selectionModel()->selectedRows(); !row.isEmpty()) {
        // Noted before the model is replaced. Without a selection, values noted for an interrupted
        // read are kept, so a quick series of reads does not lose the game.
        reselectPlace_ = model_.place(row.first().row());
        reselectGame_ = model_.game(row.first().row());
    }
    history_ = history;
    // An unannounced refresh may interrupt a read whose result was to be announced; the promise
    // carries over to the new read.
    announceWhenRead_ = announceWhenRead_ || announce;
    reading_ = true;
    // Messages already queued by an earlier read carry a smaller number, and this is how they are
    // recognised and ignored.
    const unsigned number = ++readNumber_;
    progressBar->setValue(0);
    progressBar->show();
    // A read that takes a moment is said as it starts; a short one is heard only as the board it shows.
    if (announce && history->size() >= HeardReadBytes)
        zertanki::announce(this, QStringLiteral("Читается история игр."));
    // A new flag for each read, shared with its worker: resetting stop_ in the window leaves the
    // worker's copy valid, and an old flag cannot be cleared by a new read.
    auto stop = std::make_shared<std::atomic<bool>>(false);
    stop_ = stop;
    // Board, key and order are copied into the thread, so the worker reads no window members that
    // the player may be changing meanwhile.
    reader_ = std::thread([this, history, stop, number, cols = shownCols_, rows = shownRows_, key = model_.key(),
                           descending = model_.descending()] {
        const std::uint64_t size = history->size();
        int shown = 0;
        const auto goOn = [&](std::uint64_t done) {
            if (stop->load())
                return false;
            // For 50 of 200 bytes this is 25. min keeps it at 100 or less, and an empty history
            // counts as finished, which also avoids dividing by zero.
            const int percent = size > 0 ? static_cast<int>(std::min<std::uint64_t>(done, size) * 100 / size) : 100;
            // Posting only a changed percentage keeps the window's event queue from filling with
            // one message per progress call.
            if (percent != shown) {
                shown = percent;
                // Widgets may be touched only on the window's thread, so the update is queued
                // there.
                QMetaObject::invokeMethod(
                    this,
                    [this, number, percent] {
                        // By the time the message is handled its read may have been stopped or
                        // replaced; the bar then belongs to another read or is hidden.
                        if (number == readNumber_ && reading_)
                            progressBar->setValue(percent);
                    },
                    Qt::QueuedConnection);
            }
            return true;
        };
        // Held by shared_ptr so the queued call can own the result without copying its lists.
        auto read = std::make_shared<StatisticsRead>();
        try {
            *read = readStatistics(history, cols, rows, key, descending, goOn);
        } catch (const HistoryError& error) {
            *read = StatisticsRead{};
            // An exception leaving a thread would end the program, so these failures become a text
            // that readDone shows. The result is reset first to drop a partial one.
            read->problem = QString::fromUtf8(error.what());
        } catch (const std::bad_alloc&) {
            *read = StatisticsRead{};
            read->problem = QStringLiteral("История игр: не хватает памяти, чтобы прочитать её.");
        }
        if (stop->load())
            return;
        // Queued because readDone joins this very thread, which it could not do from inside it.
        QMetaObject::invokeMethod(
            this, [this, number, read] { readDone(number, std::move(*read)); }, Qt::QueuedConnection);
    });
}

// Asks the worker to stop and waits until it has, so on return no thread is running. It may be
// called with no read under way: the checks make it harmless then.
void StatisticsWindow::stopReading()
{
    if (stop_)
        stop_->store(true);
    if (reader_.joinable())
        reader_.join();
    stop_.reset();
    reading_ = false;
    progressBar->hide();
}

void StatisticsWindow::hideEvent(QHideEvent* event)
{
    // Closed, not minimized with the main window: a minimized window goes on reading.
    if (!event->spontaneous()) {
        stopReading();
        // The announcement goes with the read, so a later refresh does not speak for a window
        // closed meanwhile.
        announceWhenRead_ = false;
    }
    QDialog::hideEvent(event);
}

// Runs on the window's thread with the result of a read and puts it into every view at once. A
// result whose number is out of date, or which arrives after stopReading, is ignored.
void StatisticsWindow::readDone(unsigned number, StatisticsRead read)
{
    if (number != readNumber_ || !reading_)
        return;
    // The worker has posted its result as its last step, so the join here is short.
    stopReading();
    // Each value is taken and cleared in one step, so the next read does not inherit it, whether
    // this one succeeded or failed.
    const bool announcing = std::exchange(announceWhenRead_, false);
    const std::optional<std::uint64_t> reselect = std::exchange(reselectPlace_, std::nullopt);
    const std::optional<HistoryEntry> selected = std::exchange(reselectGame_, std::nullopt);
    if (!read.problem.isEmpty()) {
        // What was shown stays: the figures of the history as it was last read through.
        readProblem_ = read.problem;
        showProblems();
        if (announcing)
            announce(this, boardNews());
        return;
    }
    readProblem_.clear();
    games_ = read.games;
    played_ = read.figures.played;
    offerBoards(read.boards, shownCols_, shownRows_);
    boardChoice->setCurrentIndex(boardChoice->findData(QSize(shownCols_, shownRows_)));
    const QStringList texts = figureTexts(read.figures);
    for (int row = 0; row < texts.size(); ++row) {
        QTableWidgetItem* value = figuresTable->item(row, 1);
        value->setText(texts.at(row));
        // The dash gets spoken words; for other figures the empty text clears the words left by
        // clearBoard.
        value->setData(Qt::AccessibleTextRole, texts.at(row) == dash() ? missingSpoken() : QString());
    }
    chart->setSeries(std::move(read.series));
    model_.setGames(read.history, std::move(read.places));
    gamesView->resizeColumnsToContents();
    // The first row is selected by default, and -1 stands for an empty list.
    int row = model_.rowCount() > 0 ? 0 : -1;
    if (reselect && selected) {
        const int at = model_.reveal(*reselect);
        // The place alone is not enough: in a rewritten file another game may stand there, so the
        // whole entry is compared as well.
        if (at >= 0 && model_.game(at) == selected)
            row = at;
    }
    if (row >= 0) {
        gamesView->selectRow(row);
        gamesView->scrollTo(model_.index(row, 0));
    }
    emptyLabel->setVisible(games_ == 0);
    replayButton->setEnabled(model_.rowCount() > 0);
    copyButton->setEnabled(model_.rowCount() > 0);
    showProblems();
    if (announcing)
        announce(this, boardNews());
}

// Puts the window in its waiting state for the shown board: dashes, an empty chart and list, and
// no buttons to press. shownCols_ and shownRows_ must be set before the call.
void StatisticsWindow::clearBoard()
{
    boardChoice->setCurrentIndex(boardChoice->findData(QSize(shownCols_, shownRows_)));
    for (int row = 0; row < figuresTable->rowCount(); ++row) {
        QTableWidgetItem* value = figuresTable->item(row, 1);
        value->setText(dash());
        value->setData(Qt::AccessibleTextRole, missingSpoken());
    }
    chart->setSeries({});
    model_.setGames(nullptr, {});
    played_ = 0;
    // Whether any games exist is not known until a read ends, so the "no games" text waits for
    // readDone.
    emptyLabel->hide();
    replayButton->setEnabled(false);
    copyButton->setEnabled(false);
}

void StatisticsWindow::offerBoards(const std::set<std::pair<int, int>>& found, int cols, int rows)
{
    // By their cells, then their columns: 3x5 before 5x3 before 4x4.
    std::set<std::pair<int, int>> boards = found;
    // The shown board is offered even when no game was played on it. Boards already in the choice
    // are added below too, so the list can grow but not shrink; only load empties it.
    boards.insert({cols * rows, cols});
    for (int i = 0; i < boardChoice->count(); ++i) {
        const QSize offered = boardChoice->itemData(i).toSize();
        boards.insert({offered.width() * offered.height(), offered.width()});
    }
    // The set includes everything already offered, so equal sizes mean nothing new was found, and
    // the list and its current item can stay.
    if (static_cast<std::size_t>(boardChoice->count()) == boards.size())
        return;
    // Clearing and refilling changes the current index several times; the blocker keeps those
    // steps silent. The callers choose the right board again afterwards.
    const QSignalBlocker quiet(boardChoice);
    boardChoice->clear();
    // The rows come back from the key: 15 cells and 3 columns give 15 / 3 = 5 rows.
    for (const auto& [cells, c] : boards)
        boardChoice->addItem(boardName(c, cells / c), QSize(c, cells / c));
}

void StatisticsWindow::setHistoryProblem(const QString& cause)
{
    // Kept apart from readProblem_, so a successful read clears only its own problem and a failure
    // to save stays in sight. An empty cause removes it.
    historyProblem_ = cause.isEmpty() ? QString() : QStringLiteral("История не сохраняется: ") + cause;
    showProblems();
}

QStringList StatisticsWindow::problems() const
{
    QStringList lines;
    for (const QString& problem : {historyProblem_, readProblem_})
        if (!problem.isEmpty())
            lines << problem;
    return lines;
}

void StatisticsWindow::showProblems()
{
    const QStringList lines = problems();
    problemLabel->setText(lines.join(QLatin1Char('\n')));
    // On screen the problems stand on separate lines; spoken, each is closed with a full stop so
    // that they do not run together.
    problemLabel->setAccessibleName(sentences(lines));
    problemLabel->setVisible(!lines.isEmpty());
}

QString StatisticsWindow::boardNews() const
{
    // For a 4 by 4 board with 12 games this reads "Поле 4 на 4, сыграно игр: 12.", followed by any
    // problems as further sentences.
    QStringList news{QStringLiteral("Поле %1 на %2, сыграно игр: %3").arg(shownCols_).arg(shownRows_).arg(played_)};
    return sentences(news + problems());
}

// Switches the window to another board, reusing the history already open, so only the read is
// repeated.
void StatisticsWindow::showBoard(int cols, int rows)
{
    shownCols_ = cols;
    shownRows_ = rows;
    offerBoards({}, cols, rows);
    if (!history_) {
        // Nothing could be read: the board is shown empty, at once.
        clearBoard();
        announce(this, boardNews());
        return;
    }
    // The board's list is read afresh; what another board showed is not left in its place meanwhile.
    gamesView->clearSelection();
    // Comes before startRead: with the selection and the model emptied, a game of the previous
    // board is not noted for selecting again.
    clearBoard();
    startRead(history_, true);
}

std::optional<HistoryEntry> StatisticsWindow::selectedGame() const
{
    // Empty both when no row is selected and when the selected game could not be read, so callers
    // need one check for the two cases.
    const QModelIndexList rows = gamesView->selectionModel()->selectedRows();
    return rows.isEmpty() ? std::nullopt : model_.game(rows.first().row());
}

void StatisticsWindow::replaySelected()
{
    const std::optional<HistoryEntry> game = selectedGame();
    if (!game)
        return;
    // Works on a copy, to which the move times are added from the file at path_; the entry from
    // the list is used to find them.
    HistoryEntry timed = *game;
    try {
        timed.times = historyTimes(path_, *game);
    } catch (const HistoryError&) {
        // The history cannot be read now: the game is still shown, at a steady pace.
    }
    auto* replay = new ReplayWindow(timed, this);
    replay->show();
    replay->activateWindow();
}

void StatisticsWindow::copySelected()
{
    // Two lines go to the clipboard, the starting position and then the solution, each ended by a
    // line break. With no game selected the clipboard is left as it was.
    if (const std::optional<HistoryEntry> game = selectedGame())
        QGuiApplication::clipboard()->setText(QString::fromStdString(game->start + "\n" + game->solution + "\n"));
}

} // namespace zertanki
