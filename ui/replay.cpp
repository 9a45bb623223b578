// The replay window: its board, its steps, its pace and what a screen reader hears of them.
#include "replay.h"

#include "ui/kit/accessibility.h"
#include "core/notation.h"
#include "core/plural.h"
#include "core/statistics.h"
#include "ui/kit/look.h"
#include "render/geometry.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

namespace zertanki {
namespace {

// The most the replay's board takes on the screen, in logical pixels; bigger boards are drawn smaller.
constexpr int ReplaySide = 480;

// Undoing a move is the same slide the other way: a tile that went left comes back going right.
// moveTo() uses this to step back without replaying the game from its start.
Slide opposite(Slide direction)
{
    switch (direction) {
    case Slide::Left: return Slide::Right;
    case Slide::Right: return Slide::Left;
    case Slide::Up: return Slide::Down;
    case Slide::Down: return Slide::Up;
    }
    return direction;
}

QString speedText(int speed)
{
    return QString::fromStdString(counted(speed, {"ход", "хода", "ходов"})) + QStringLiteral(" в секунду");
}

// Which game: its date as the statistics' list shows it, its board, its time and its moves.
QString gameText(const HistoryEntry& game)
{
    // Nineteen characters hold a date and a time down to the seconds, so whatever follows them is
    // cut off before the T between the two becomes a space.
    return QStringLiteral("%1, поле %2 на %3, время %4, %5")
        .arg(QString::fromStdString(game.date).left(19).replace(QLatin1Char('T'), QLatin1Char(' ')))
        .arg(game.cols)
        .arg(game.rows)
        .arg(QString::fromStdString(figureTime(static_cast<double>(game.timeMs))),
             QString::fromStdString(counted(game.moves, {"ход", "хода", "ходов"})));
}

} // namespace

ReplayWindow::ReplayWindow(const HistoryEntry& game, QWidget* parent) : QDialog(parent)
{
    // The whole game is tried here, before a member is set or a widget made. moveTo() relies on
    // it: it replays any first part of the moves without checking the result again.
    const auto position = parsePosition(game.start);
    ParsedMoves parsed = parseMoves(game.solution);
    if (!position || !parsed.moves || !played(*position, *parsed.moves))
        throw HistoryError("Эту игру показать нельзя: её ходы не ведут от начальной позиции к концу.");
    start_ = *position;
    moves_ = std::move(*parsed.moves);
    // Times are kept only when there is one for each move. nextDelay() indexes them by step, and
    // an empty list is the sign that the game's own pace is not offered.
    if (game.times.size() == moves_.size())
        times_ = game.times;
    shown_ = start_;

    setObjectName(QStringLiteral("ReplayWindow"));
    const QString about = gameText(game);
    setWindowTitle(QStringLiteral("Просмотр игры: ") + about);
    setFont(windowFont());
    setAttribute(Qt::WA_DeleteOnClose);

    gameLabel = new QLabel(QStringLiteral("Игра ") + about, this);
    gameLabel->setObjectName(QStringLiteral("gameLabel"));

    // The longer side decides: 10 columns leave 480 / 10 = 48 pixels for a cell, still capped by
    // CellWidth and CellHeight, so a small board is not enlarged. MinCellSide wins over all of
    // these, even if the board then exceeds ReplaySide.
    const int cell = std::max(MinCellSide, std::min({CellWidth, CellHeight, ReplaySide / std::max<int>(start_.cols, start_.rows)}));
    geometry_ = BoardGeometry{start_.cols, start_.rows, cell, cell};
    board = new TPaintBox(this);
    // Marked a board before anything can ask for its accessible interface, which is made once and kept.
    exposeAsBoard(board, [this] { return BoardShown{shown_, geometry_}; });
    board->setObjectName(QStringLiteral("replayBoard"));
    board->setFixedSize(boardRect(geometry_).size());
    board->setFocusPolicy(Qt::StrongFocus);
    board->setAccessibleName(QStringLiteral("Поле просмотра"));
    board->onPaint = [this] { draw(); };

    stepLabel = new QLabel(this);
    stepLabel->setObjectName(QStringLiteral("stepLabel"));
    speedChoice = new QComboBox(this);
    speedChoice->setObjectName(QStringLiteral("speedChoice"));
    // The item's data 0 stands for the own pace and is what ownPace() looks for; the other items
    // carry their moves a second, which nextDelay() divides by.
    if (!times_.empty())
        speedChoice->addItem(QStringLiteral("как игралась"), 0);
    for (const int speed : ReplaySpeeds)
        speedChoice->addItem(speedText(speed), speed);
    // The game's own pace when it is known, else a pace at which each move can still be followed.
    speedChoice->setCurrentIndex(times_.empty() ? 1 : 0);
    speedChoice->setAccessibleName(QStringLiteral("Скорость"));
    speedLabel = new QLabel(QStringLiteral("&Скорость:"), this);
    speedLabel->setObjectName(QStringLiteral("speedLabel"));
    speedLabel->setBuddy(speedChoice);
    player = new QTimer(this);
    // One shot at a time, because the wait may differ from move to move: advance() starts the
    // timer again with the next wait.
    player->setSingleShot(true);
    connect(player, &QTimer::timeout, this, &ReplayWindow::advance);
    // Connected after the first choice is made. A change while playing starts the current wait
    // anew at the new speed; the part already waited is dropped.
    connect(speedChoice, &QComboBox::currentIndexChanged, this, [this] {
        if (playing_)
            player->start(nextDelay());
    });
    auto* keys = new QLabel(QStringLiteral("Пробел: играть или пауза; ← →: ход; Home, End: начало, конец; + −: скорость"), this);
    keys->setObjectName(QStringLiteral("keysLabel"));

    auto* row = new QHBoxLayout;
    row->addWidget(stepLabel, 1);
    row->addWidget(speedLabel);
    row->addWidget(speedChoice);
    auto* column = new QVBoxLayout(this);
    column->addWidget(gameLabel);
    column->addWidget(board, 0, Qt::AlignHCenter);
    column->addLayout(row);
    column->addWidget(keys);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    // The board takes the keys; Tab reaches the speed and comes back.
    setTabOrder(board, speedChoice);
    board->setFocus();
    // Written here because moveTo() returns early for the step already shown, and the replay opens
    // at step 0.
    stepLabel->setText(QStringLiteral("Ход 0 из %1").arg(moveCount()));
}

// Paints shown_ into the board's canvas only; moveTo() follows it with present() to bring the
// picture to the screen.
void ReplayWindow::draw()
{
    BoardStyle style;
    style.background = buttonFace();
    style.font = board->font();
    QPainter painter(&board->canvas());
    painter_.Vid(painter, geometry_, shown_, style);
}

bool ReplayWindow::ownPace() const
{
    return speedChoice->currentData().toInt() == 0;
}

// At a fixed speed the wait is even: 25 moves a second give 1000 / 25 = 40 ms. At the own pace it
// is the difference of two times counted from the start: with times 300 and 850, the wait at step
// 1 is 850 - 300 = 550 ms. Times that run backwards give 0, and so does the end, where there is no
// next move to index.
int ReplayWindow::nextDelay() const
{
    if (!ownPace())
        return 1000 / speedChoice->currentData().toInt();
    if (step_ >= moveCount())
        return 0;
    const auto at = static_cast<std::size_t>(step_);
    const std::int64_t wait = times_[at] - (at > 0 ? times_[at - 1] : 0);
    return static_cast<int>(std::clamp<std::int64_t>(wait, 0, std::numeric_limits<int>::max()));
}

// The step must lie within 0 and moveCount(), which the callers see to by clamping. A neighbouring
// step slides one tile in shown_; a longer jump rebuilds the position from start_.
void ReplayWindow::moveTo(int step, bool told)
{
    if (step == step_)
        return;
    if (std::abs(step - step_) == 1) {
        // Read before the slide, which fills this cell and leaves shown_.empty at the cell the
        // tile came from.
        const int from = shown_.empty;
        // Both directions between steps 3 and 4 use moves_[3]: going forward plays it, going back
        // plays its opposite.
        const Slide direction = step > step_ ? moves_[static_cast<std::size_t>(step_)]
                                             : opposite(moves_[static_cast<std::size_t>(step)]);
        slideInPlace(shown_, tileToSlide(shown_, direction));
        step_ = step;
        draw();
        board->present(board->rect());
        // One move, made or taken back: the two cells change and the screen reader hears it as a move.
        if (told)
            announceMove(board, shown_.empty, from);
    } else {
        shown_ = *played(start_, std::vector<Slide>(moves_.begin(), moves_.begin() + step));
        step_ = step;
        draw();
        board->present(board->rect());
        if (told)
            announceBoard(board);
    }
    stepLabel->setText(QStringLiteral("Ход %1 из %2").arg(step_).arg(moveCount()));
}

void ReplayWindow::tellStep()
{
    announce(this, stepLabel->text());
}

// Pausing comes first, so that the timer cannot move the board on and the position reached while
// playing is told before the new one. A step past either end is clamped to that end.
void ReplayWindow::goTo(int step)
{
    pause();
    moveTo(std::clamp(step, 0, moveCount()), true);
    // Told even when nothing moved: a key at the end says where the replay stands.
    tellStep();
}

void ReplayWindow::stepForward()
{
    goTo(step_ + 1);
}

void ReplayWindow::stepBack()
{
    goTo(step_ - 1);
}

// Does nothing when the replay is already still, so stepping by hand does not repeat the whole
// board each time.
void ReplayWindow::pause()
{
    if (!playing_)
        return;
    playing_ = false;
    player->stop();
    // The cells changed untold while it played: the board is told once, as a whole.
    announceBoard(board);
}

void ReplayWindow::togglePlaying()
{
    if (playing_) {
        pause();
        tellStep();
        return;
    }
    if (step_ >= moveCount())
        moveTo(0, true);
    playing_ = true;
    playedFor_ = 0;
    // Set one interval back so that the first move is told at once. At 25 a second it comes at 40
    // ms, and 40 + 1000 is enough; the next telling comes at 1040 ms, 25 moves later.
    toldAt_ = -ReplayTellEvery;
    player->start(nextDelay());
}

void ReplayWindow::advance()
{
    if (!playing_)
        return;
    // Added before the move, while nextDelay() still gives the wait that has just run out; after
    // moveTo() it would give the following one. The sum is of planned waits, not of measured time.
    playedFor_ += nextDelay();
    moveTo(std::min(step_ + 1, moveCount()), false);
    if (step_ >= moveCount()) {
        pause();
        tellStep();
        return;
    }
    if (playedFor_ - toldAt_ >= ReplayTellEvery) {
        tellStep();
        toldAt_ = playedFor_;
    }
    player->start(nextDelay());
}

void ReplayWindow::changeSpeed(int by)
{
    // Stops at either end of the list instead of wrapping round. A real change reaches the
    // constructor's connection, which restarts a running timer.
    speedChoice->setCurrentIndex(std::clamp(speedChoice->currentIndex() + by, 0, speedChoice->count() - 1));
    announce(this, QStringLiteral("Скорость: ") + speedChoice->currentText());
}

void ReplayWindow::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Space: togglePlaying(); break;
    case Qt::Key_Right: stepForward(); break;
    case Qt::Key_Left: stepBack(); break;
    case Qt::Key_Home: goTo(0); break;
    case Qt::Key_End: goTo(moveCount()); break;
    case Qt::Key_Plus:
    // The equals key counts as plus, so that on layouts where they share a key no Shift is needed.
    case Qt::Key_Equal: changeSpeed(1); break;
    case Qt::Key_Minus: changeSpeed(-1); break;
    default: QDialog::keyPressEvent(event); return;
    }
    event->accept();
}

} // namespace zertanki
