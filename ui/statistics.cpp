// The statistics window, its chart and its list of games.
#include "statistics.h"

#include "accessibility.h"
#include "core/notation.h"
#include "look.h"
#include "replay.h"
#include "shell.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <set>

namespace zertanki {
namespace {

QString dash()
{
    return QStringLiteral("—");
}

// What a screen reader says for a dash, which it reads as nothing or as the character's name.
QString missingSpoken()
{
    return QStringLiteral("нет данных");
}

QString timeOrDash(const std::optional<double>& ms)
{
    return ms ? QString::fromStdString(figureTime(*ms)) : dash();
}

QString decimalsOrDash(const std::optional<double>& value)
{
    return value ? QString::fromStdString(twoDecimals(*value)) : dash();
}

QString whyNotRanked(Ranking ranking)
{
    switch (ranking) {
    case Ranking::Ranked: return {};
    case Ranking::Hint: return QStringLiteral("подсказка");
    case Ranking::Given: return QStringLiteral("заданная позиция");
    }
    return {};
}

QString boardName(int cols, int rows)
{
    return QStringLiteral("%1x%2").arg(cols).arg(rows);
}

// Texts read one after another, each ending as a sentence does.
QString sentences(const QStringList& texts)
{
    QStringList ended;
    for (const QString& text : texts)
        ended << (text.endsWith(QLatin1Char('.')) ? text : text + QLatin1Char('.'));
    return ended.join(QLatin1Char(' '));
}

constexpr GameKey columnKeys[GamesModel::ColumnCount]{GameKey::Date,           GameKey::Time,     GameKey::MoveTotal,
                                                      GameKey::MovesPerSecond, GameKey::Shortest, GameKey::RankingKind};

} // namespace

TimeChart::TimeChart(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("chart"));
    setMinimumSize(420, 160);
    setAutoFillBackground(true);
    setColour(this, QPalette::Window, Qt::white);
    setFocusPolicy(Qt::TabFocus);
}

void TimeChart::setTimes(std::vector<double> times)
{
    times_ = std::move(times);
    averageOf5_ = runningAverages(times_, AverageOf5);
    averageOf12_ = runningAverages(times_, AverageOf12);
    // The summary is the description alone: a screen reader speaks a name and its description together, and a
    // summary in both was heard twice.
    const QString name = QStringLiteral("График времени: игр %1").arg(times_.size());
    QString description;
    if (!times_.empty()) {
        description = QStringLiteral("Лучшее время %1, последнее время %2")
                          .arg(QString::fromStdString(figureTime(*std::min_element(times_.begin(), times_.end()))),
                               QString::fromStdString(figureTime(times_.back())));
        if (averageOf5_.back())
            description += QStringLiteral(", последнее среднее из 5: %1").arg(QString::fromStdString(figureTime(*averageOf5_.back())));
        if (averageOf12_.back())
            description += QStringLiteral(", последнее среднее из 12: %1").arg(QString::fromStdString(figureTime(*averageOf12_.back())));
    }
    setAccessibleName(name);
    setAccessibleDescription(description);
    update();
}

void TimeChart::draw(QPainter& painter, const QRect& area) const
{
    painter.fillRect(area, Qt::white);
    const QRect plot = area.adjusted(44, 8, -8, -20);
    painter.setPen(Qt::black);
    painter.drawLine(plot.bottomLeft(), plot.bottomRight());
    painter.drawLine(plot.bottomLeft(), plot.topLeft());
    if (times_.empty() || plot.width() < 2 || plot.height() < 2)
        return;
    const double top = *std::max_element(times_.begin(), times_.end()) * 1.05;
    const auto y = [&](double ms) { return plot.bottom() - (top > 0 ? ms / top : 0) * plot.height(); };
    painter.drawText(QRect(area.left(), plot.top() - 6, 42, 14), Qt::AlignRight, QString::fromStdString(figureTime(top)));
    painter.drawText(QRect(area.left(), plot.bottom() - 7, 42, 14), Qt::AlignRight, QStringLiteral("0"));
    painter.drawText(QRect(plot.left(), plot.bottom() + 3, plot.width(), 14), Qt::AlignLeft,
                     QStringLiteral("засчитано игр: %1").arg(times_.size()));

    // Each pixel column covers the games that fall in it: the times as a bar from their least to their most,
    // the averages as the mean of theirs.
    const int columns = std::min<int>(plot.width(), static_cast<int>(times_.size()));
    const double perColumn = static_cast<double>(times_.size()) / columns;
    const double step = columns > 1 ? static_cast<double>(plot.width() - 1) / (columns - 1) : 0;
    QPainterPath five;
    QPainterPath twelve;
    painter.setPen(QColor(120, 150, 200));
    for (int c = 0; c < columns; ++c) {
        const auto first = static_cast<std::size_t>(c * perColumn);
        const auto last = std::max(first + 1, static_cast<std::size_t>((c + 1) * perColumn));
        double low = times_[first];
        double high = low;
        double sum5 = 0;
        double sum12 = 0;
        int count5 = 0;
        int count12 = 0;
        for (std::size_t i = first; i < last; ++i) {
            low = std::min(low, times_[i]);
            high = std::max(high, times_[i]);
            if (averageOf5_[i]) {
                sum5 += *averageOf5_[i];
                ++count5;
            }
            if (averageOf12_[i]) {
                sum12 += *averageOf12_[i];
                ++count12;
            }
        }
        const double x = plot.left() + c * step;
        if (columns == static_cast<int>(times_.size()) && columns < plot.width() / 3)
            painter.drawEllipse(QPointF(x, y(low)), 2, 2);
        else
            painter.drawLine(QPointF(x, y(low)), QPointF(x, y(high)));
        const auto extend = [&](QPainterPath& path, double value) {
            if (path.elementCount() == 0)
                path.moveTo(x, y(value));
            else
                path.lineTo(x, y(value));
        };
        if (count5)
            extend(five, sum5 / count5);
        if (count12)
            extend(twelve, sum12 / count12);
    }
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

void GamesModel::setGames(std::vector<const HistoryEntry*> games)
{
    beginResetModel();
    inHistoryOrder_ = std::move(games);
    games_ = orderedGames(inHistoryOrder_, columnKeys[sortColumn_], sortOrder_ == Qt::DescendingOrder);
    endResetModel();
}

void GamesModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= ColumnCount)
        return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    std::vector<const HistoryEntry*> gamesBefore;
    for (const QModelIndex& index : before)
        gamesBefore.push_back(game(index.row()));
    sortColumn_ = column;
    sortOrder_ = order;
    games_ = orderedGames(inHistoryOrder_, columnKeys[column], order == Qt::DescendingOrder);
    QModelIndexList after;
    for (qsizetype i = 0; i < before.size(); ++i) {
        const auto found = std::find(games_.begin(), games_.end(), gamesBefore[static_cast<std::size_t>(i)]);
        after.push_back(found == games_.end() ? QModelIndex()
                                              : index(static_cast<int>(found - games_.begin()), before[i].column()));
    }
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    emit headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
}

const HistoryEntry* GamesModel::game(int row) const
{
    return row >= 0 && row < rowCount() ? games_[static_cast<std::size_t>(row)] : nullptr;
}

int GamesModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(games_.size());
}

int GamesModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant GamesModel::data(const QModelIndex& index, int role) const
{
    const HistoryEntry* entry = game(index.row());
    if (!entry || (role != Qt::DisplayRole && role != Qt::AccessibleTextRole))
        return {};
    if (role == Qt::AccessibleTextRole) {
        const QVariant shown = data(index, Qt::DisplayRole);
        return shown.toString() == dash() ? QVariant(missingSpoken()) : shown;
    }
    switch (index.column()) {
    case Date: return QString::fromStdString(entry->date).left(19).replace(QLatin1Char('T'), QLatin1Char(' '));
    case Time: return QString::fromStdString(figureTime(static_cast<double>(entry->timeMs)));
    case Moves: return entry->moves;
    case MovesPerSecond:
        return entry->timeMs > 0 ? QString::fromStdString(twoDecimals(entry->moves * 1000.0 / static_cast<double>(entry->timeMs)))
                                 : dash();
    case Shortest: return entry->optimal ? QVariant(*entry->optimal) : QVariant(dash());
    case Why: return whyNotRanked(entry->ranking);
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
                                   QStringLiteral("Не в таблице")};
    // The arrow that shows the order is not read: a screen reader hears it with the column's name.
    if (role == Qt::AccessibleTextRole && section == sortColumn_)
        return names.value(section) + (sortOrder_ == Qt::AscendingOrder ? QStringLiteral(", по возрастанию")
                                                                          : QStringLiteral(", по убыванию"));
    return names.value(section);
}

const QStringList& StatisticsWindow::figureNames()
{
    static const QStringList names{
        QStringLiteral("Сыграно игр"),        QStringLiteral("Лучшее время"),         QStringLiteral("Меньше всего ходов"),
        QStringLiteral("Среднее время"),      QStringLiteral("Среднее из 5"),         QStringLiteral("Лучшее среднее из 5"),
        QStringLiteral("Среднее из 12"),      QStringLiteral("Лучшее среднее из 12"), QStringLiteral("Среднее из 100"),
        QStringLiteral("Ходов в секунду"),    QStringLiteral("Отношение к кратчайшему")};
    return names;
}

QStringList figureTexts(const BoardFigures& figures)
{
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
            decimalsOrDash(figures.ratioToOptimal)};
}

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
    problemLabel->setTextFormat(Qt::PlainText);
    problemLabel->hide();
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
    figuresTable->setTabKeyNavigation(false);
    for (int row = 0; row < figuresTable->rowCount(); ++row) {
        figuresTable->setItem(row, 0, new QTableWidgetItem(figureNames().at(row)));
        figuresTable->setItem(row, 1, new QTableWidgetItem(dash()));
    }
    figuresTable->resizeColumnsToContents();
    figuresTable->horizontalHeader()->setStretchLastSection(true);
    figuresTable->setFixedWidth(300);
    figuresTable->setMinimumHeight(figuresTable->verticalHeader()->length() + figuresTable->horizontalHeader()->height() + 4);

    chart = new TimeChart(this);

    gamesView = new QTableView(this);
    gamesView->setObjectName(QStringLiteral("gamesView"));
    gamesView->setAccessibleName(QStringLiteral("Игры"));
    gamesView->setModel(&model_);
    gamesView->horizontalHeader()->setSortIndicator(GamesModel::Date, Qt::DescendingOrder);
    gamesView->setSortingEnabled(true);
    gamesView->setSelectionBehavior(QAbstractItemView::SelectRows);
    gamesView->setSelectionMode(QAbstractItemView::SingleSelection);
    gamesView->setTabKeyNavigation(false);
    gamesView->verticalHeader()->hide();
    gamesView->verticalHeader()->setDefaultSectionSize(gamesView->fontMetrics().height() + 8);
    gamesView->horizontalHeader()->setStretchLastSection(true);
    gamesView->setMinimumHeight(180);

    replayButton = new QPushButton(QStringLiteral("Просмотреть"), this);
    replayButton->setObjectName(QStringLiteral("replayButton"));
    copyButton = new QPushButton(QStringLiteral("Копировать"), this);
    copyButton->setObjectName(QStringLiteral("copyButton"));
    closeButton = new QPushButton(QStringLiteral("Закрыть"), this);
    closeButton->setObjectName(QStringLiteral("closeButton"));
    closeButton->setAutoDefault(false);
    replayButton->setAutoDefault(false);
    copyButton->setAutoDefault(false);
    connectGuarded(replayButton, &QPushButton::clicked, this, [this] { replaySelected(); });
    connectGuarded(copyButton, &QPushButton::clicked, this, [this] { copySelected(); });
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(gamesView, &QAbstractItemView::activated, this, [this] { guarded(this, [&] { replaySelected(); }); });
    connect(boardChoice, &QComboBox::activated, this, [this] {
        const QSize board = boardChoice->currentData().toSize();
        showBoard(board.width(), board.height());
        announce(this, boardNews());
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
    column->addWidget(emptyLabel);
    column->addLayout(middle);
    column->addWidget(gamesView, 1);
    column->addLayout(buttons);
    resize(820, 620);
}

void StatisticsWindow::load(const std::string& path, int cols, int rows)
{
    path_ = path;
    games_.clear();
    model_.setGames({});
    try {
        games_ = readHistory(path, HistoryTimes::Skip).games;
        readProblem_.clear();
    } catch (const HistoryError& error) {
        readProblem_ = QString::fromUtf8(error.what());
        showProblems();
        showBoard(cols, rows);
        throw;
    }
    showProblems();
    boardChoice->clear();
    offerBoards(cols, rows);
    showBoard(cols, rows);
    // Opened, the window is read from the top: the first figure, not the one last looked at.
    figuresTable->setCurrentCell(0, 0);
    figuresTable->scrollToTop();
    announce(this, boardNews());
}

void StatisticsWindow::refresh()
{
    if (!isVisible() || path_.empty())
        return;
    try {
        std::vector<HistoryEntry> games = readHistory(path_, HistoryTimes::Skip).games;
        readProblem_.clear();
        // The history is only ever appended to, so the game selected keeps its place in it, unless another
        // program rewrote the file.
        std::optional<std::size_t> reselect;
        if (const HistoryEntry* selected = selectedGame()) {
            const auto at = static_cast<std::size_t>(selected - games_.data());
            if (at < games.size() && games[at] == *selected)
                reselect = at;
        }
        games_ = std::move(games);
        offerBoards(shownCols_, shownRows_);
        showBoard(shownCols_, shownRows_);
        for (int row = 0; reselect && row < model_.rowCount(); ++row)
            if (model_.game(row) == &games_[*reselect])
                gamesView->selectRow(row);
    } catch (const HistoryError& error) {
        readProblem_ = QString::fromUtf8(error.what());
    }
    showProblems();
}

void StatisticsWindow::offerBoards(int cols, int rows)
{
    // By their cells, then their columns: 3x5 before 5x3 before 4x4.
    std::set<std::pair<int, int>> boards{{cols * rows, cols}};
    for (int i = 0; i < boardChoice->count(); ++i) {
        const QSize offered = boardChoice->itemData(i).toSize();
        boards.insert({offered.width() * offered.height(), offered.width()});
    }
    for (const HistoryEntry& game : games_)
        boards.insert({game.cols * game.rows, game.cols});
    if (static_cast<std::size_t>(boardChoice->count()) == boards.size())
        return;
    const QSignalBlocker quiet(boardChoice);
    boardChoice->clear();
    for (const auto& [cells, c] : boards)
        boardChoice->addItem(boardName(c, cells / c), QSize(c, cells / c));
}

void StatisticsWindow::setHistoryProblem(const QString& cause)
{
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
    problemLabel->setAccessibleName(sentences(lines));
    problemLabel->setVisible(!lines.isEmpty());
}

QString StatisticsWindow::boardNews() const
{
    QStringList news{QStringLiteral("Поле %1 на %2, сыграно игр: %3").arg(shownCols_).arg(shownRows_).arg(model_.rowCount())};
    return sentences(news + problems());
}

void StatisticsWindow::showBoard(int cols, int rows)
{
    shownCols_ = cols;
    shownRows_ = rows;
    boardChoice->setCurrentIndex(boardChoice->findData(QSize(cols, rows)));
    const BoardFigures figures = boardFigures(games_, cols, rows);
    const QStringList texts = figureTexts(figures);
    for (int row = 0; row < texts.size(); ++row) {
        QTableWidgetItem* value = figuresTable->item(row, 1);
        value->setText(texts.at(row));
        value->setData(Qt::AccessibleTextRole, texts.at(row) == dash() ? missingSpoken() : QString());
    }

    std::vector<double> times;
    for (const HistoryEntry* game : countedGames(games_, cols, rows))
        times.push_back(static_cast<double>(game->timeMs));
    chart->setTimes(std::move(times));

    std::vector<const HistoryEntry*> board;
    for (const HistoryEntry& game : games_)
        if (game.cols == cols && game.rows == rows)
            board.push_back(&game);
    model_.setGames(std::move(board));
    gamesView->resizeColumnsToContents();
    if (model_.rowCount() > 0)
        gamesView->selectRow(0);

    emptyLabel->setVisible(games_.empty());
    replayButton->setEnabled(model_.rowCount() > 0);
    copyButton->setEnabled(model_.rowCount() > 0);
}

const HistoryEntry* StatisticsWindow::selectedGame() const
{
    const QModelIndexList rows = gamesView->selectionModel()->selectedRows();
    return rows.isEmpty() ? nullptr : model_.game(rows.first().row());
}

void StatisticsWindow::replaySelected()
{
    const HistoryEntry* game = selectedGame();
    if (!game)
        return;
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
    if (const HistoryEntry* game = selectedGame())
        QGuiApplication::clipboard()->setText(QString::fromStdString(game->start + "\n" + game->solution + "\n"));
}

} // namespace zertanki
