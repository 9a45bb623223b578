// The replay window.
#include "replay.h"

#include "accessibility.h"
#include "core/history.h"
#include "core/notation.h"
#include "look.h"
#include "render/geometry.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace zertanki {
namespace {

// The most the replay's board takes on the screen, in logical pixels; bigger boards are drawn smaller.
constexpr int ReplaySide = 480;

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

} // namespace

ReplayWindow::ReplayWindow(const std::string& start, const std::string& solution, QWidget* parent) : QDialog(parent)
{
    const auto position = parsePosition(start);
    ParsedMoves parsed = parseMoves(solution);
    if (!position || !parsed.moves || !played(*position, *parsed.moves))
        throw HistoryError("Эту игру показать нельзя: её ходы не ведут от начальной позиции к концу.");
    start_ = *position;
    moves_ = std::move(*parsed.moves);
    shown_ = start_;

    setObjectName(QStringLiteral("ReplayWindow"));
    setWindowTitle(QStringLiteral("Просмотр игры"));
    setFont(windowFont());
    setAttribute(Qt::WA_DeleteOnClose);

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
    for (const int speed : ReplaySpeeds)
        speedChoice->addItem(QStringLiteral("%1 ходов в секунду").arg(speed), speed);
    speedChoice->setCurrentIndex(1);
    speedChoice->setAccessibleName(QStringLiteral("Скорость"));
    // The keys belong to the replay: the choice is set by the mouse or by Tab and the arrows once focused.
    speedChoice->setFocusPolicy(Qt::ClickFocus);
    player = new QTimer(this);
    connect(speedChoice, &QComboBox::currentIndexChanged, this,
            [this] { player->setInterval(1000 / speedChoice->currentData().toInt()); });
    player->setInterval(1000 / speedChoice->currentData().toInt());
    connect(player, &QTimer::timeout, this, [this] {
        if (step_ >= moveCount())
            player->stop();
        else
            stepForward();
    });
    auto* keys = new QLabel(QStringLiteral("Пробел: играть или пауза; ← →: ход; Home, End: начало, конец"), this);

    auto* row = new QHBoxLayout;
    row->addWidget(stepLabel, 1);
    row->addWidget(speedChoice);
    auto* column = new QVBoxLayout(this);
    column->addWidget(board, 0, Qt::AlignHCenter);
    column->addLayout(row);
    column->addWidget(keys);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    board->setFocus();
    updateStep();
}

void ReplayWindow::draw()
{
    BoardStyle style;
    style.background = buttonFace();
    style.font = board->font();
    QPainter painter(&board->canvas());
    painter_.Vid(painter, geometry_, shown_, style);
}

void ReplayWindow::goTo(int step)
{
    step = std::clamp(step, 0, moveCount());
    if (step == step_)
        return;
    if (std::abs(step - step_) == 1) {
        // One move, made or taken back: the two cells change and the screen reader hears it as a move.
        const int from = shown_.empty;
        const Slide direction = step > step_ ? moves_[static_cast<std::size_t>(step_)]
                                             : opposite(moves_[static_cast<std::size_t>(step)]);
        slideInPlace(shown_, tileToSlide(shown_, direction));
        step_ = step;
        draw();
        board->present(board->rect());
        announceMove(board, shown_.empty, from);
    } else {
        shown_ = *played(start_, std::vector<Slide>(moves_.begin(), moves_.begin() + step));
        step_ = step;
        draw();
        board->present(board->rect());
        announceBoard(board);
    }
    updateStep();
}

void ReplayWindow::stepForward()
{
    goTo(step_ + 1);
}

void ReplayWindow::stepBack()
{
    goTo(step_ - 1);
}

void ReplayWindow::togglePlaying()
{
    if (player->isActive()) {
        player->stop();
        return;
    }
    if (step_ >= moveCount())
        goTo(0);
    player->start();
}

void ReplayWindow::updateStep()
{
    stepLabel->setText(QStringLiteral("Ход %1 из %2").arg(step_).arg(moveCount()));
}

void ReplayWindow::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Space: togglePlaying(); break;
    case Qt::Key_Right: player->stop(); stepForward(); break;
    case Qt::Key_Left: player->stop(); stepBack(); break;
    case Qt::Key_Home: player->stop(); goTo(0); break;
    case Qt::Key_End: player->stop(); goTo(moveCount()); break;
    default: QDialog::keyPressEvent(event); return;
    }
    event->accept();
}

} // namespace zertanki
