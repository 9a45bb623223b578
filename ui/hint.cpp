// The hint window.
#include "hint.h"

#include "ui/kit/accessibility.h"
#include "ui/kit/look.h"

#include <QAccessible>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

namespace zertanki {
// Shows how far the position on the board is from solved and which tile starts the way, with one
// GameController doing the search. showPosition records the position in shown_, then clears the
// window, goes on along the solution it holds, or asks the controller and starts two timers. The
// reply arrives through hintAnswered into answer_, which showAnswer turns into label texts, the
// hinted cell and a spoken line. answer_ belongs to the position in shown_, so the two change
// together. showPaused and showUnasked go through showPosition first, then replace the texts it
// sets.
HintWindow::HintWindow(GameController& controller, QWidget* parent)
    : QDialog(parent, Qt::Tool), controller_(controller)
{
    setObjectName(QStringLiteral("HintWindow"));
    setWindowTitle(QStringLiteral("Подсказка"));
    setFont(windowFont());
    // The board keeps the keyboard: arrows go on moving tiles while the window is open.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    const auto label = [&](const char* name) {
        auto* made = new QLabel(this);
        made->setObjectName(QString::fromLatin1(name));
        made->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
        layout->addWidget(made);
        return made;
    };
    countLabel = label("countLabel");
    nextLabel = label("nextLabel");
    noteLabel = label("noteLabel");
    noteLabel->setWordWrap(true);
    QFont bold = countLabel->font();
    bold.setBold(true);
    countLabel->setFont(bold);
    // Wide enough for the longest texts, so the window never changes size as they change.
    const QFontMetrics metrics(bold);
    // Measured in bold, the font the label really uses, with a five-digit bound as the widest text
    // allowed for.
    countLabel->setMinimumWidth(metrics.horizontalAdvance(QStringLiteral("Ходов до решения: не больше 99999")));
    showButton = new QPushButton(QStringLiteral("Показать подсказку"), this);
    showButton->setObjectName(QStringLiteral("showButton"));
    showButton->setVisible(false);
    layout->addWidget(showButton);
    // The button only passes the request on as asked(); the count starts when a position is later
    // given to showPosition.
    connect(showButton, &QPushButton::clicked, this, &HintWindow::asked);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    slowNotice_ = new QTimer(this);
    // An answer within the second stops this timer in showAnswer, so "считаю…" is spoken only for
    // slow searches.
    slowNotice_->setSingleShot(true);
    slowNotice_->setInterval(1000);
    progress_ = new QTimer(this);
    progress_->setInterval(250);
    connect(progress_, &QTimer::timeout, this, [this] {
        const std::optional<int> percent = controller_.hintBuildPercent();
        if (!shown_ || answer_ || !percent)
            return;
        setText(countLabel, QStringLiteral("Готовлю таблицы: %1 %").arg(*percent));
        // The percentage is refreshed four times a second, but the build is spoken once;
        // showAnswer clears the flag for the next build.
        if (!buildTold_) {
            buildTold_ = true;
            announceText(QStringLiteral("Готовлю таблицы подсказки для этого поля"));
        }
    });
    connect(slowNotice_, &QTimer::timeout, this, [this] {
        if (shown_ && !answer_ && !buildTold_)
            announceText(QStringLiteral("Ходов до решения: считаю…"));
    });
    // The controller passes on answers for the position on the board alone; a later one for it is better.
    connect(&controller_, &GameController::hintAnswered, this, [this](const Position&, const Answer& answer) {
        // An answer that arrives after the position was withdrawn would otherwise reveal the count
        // on a paused or unasked game.
        if (!shown_)
            return;
        answer_ = answer;
        showAnswer();
    });
    showPosition(std::nullopt);
}

void HintWindow::setText(QLabel* label, const QString& text)
{
    // The progress timer often brings the same percentage again; leaving early spares screen
    // readers a name change that changed nothing.
    if (label->text() == text)
        return;
    label->setText(text);
    QAccessibleEvent event(label, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}

void HintWindow::setHinted(int cell)
{
    if (cell == hinted_)
        return;
    hinted_ = cell;
    emit hintedCellChanged(cell);
}

void HintWindow::showPaused()
{
    showPosition(std::nullopt);
    // Set after showPosition, which writes its own "no game" text into the same label when it
    // clears a position.
    setText(countLabel, QStringLiteral("Пауза"));
}

void HintWindow::showUnasked()
{
    showPosition(std::nullopt);
    setText(countLabel, QStringLiteral("Подсказка не показана."));
    setText(noteLabel, QStringLiteral("Игра с подсказкой в таблицу результатов не попадает."));
    showButton->setVisible(true);
}

void HintWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The window opens without taking the focus, so its current count is spoken through the
    // announcer.
    announceText(QStringLiteral("Подсказка открыта. ") + countLabel->text());
}

void HintWindow::announceText(const QString& text)
{
    announce(parentWidget() ? parentWidget() : this, text);
}

void HintWindow::showPosition(const std::optional<Position>& position)
{
    // Repeating the same position keeps the answer and the running search instead of starting
    // over.
    if (position == shown_)
        return;
    // Kept before shown_ is overwritten: the old position is needed to tell whether the new one is
    // the hinted move.
    const std::optional<Position> before = shown_;
    shown_ = position;
    showButton->setVisible(false);
    if (!position) {
        previous_.reset();
        progress_->stop();
        controller_.cancelHint();
        answer_.reset();
        setHinted(-1);
        setText(countLabel, QStringLiteral("Игра не идёт."));
        setText(nextLabel, QString());
        setText(noteLabel, QString());
        return;
    }
    setText(noteLabel, QStringLiteral("Игра с подсказкой в таблицу результатов не попадает."));
    // The player made the move the hint named: the rest of the same solution still holds.
    if (answer_ && before && !answer_->moves.empty() && slid(*before, answer_->moves.front()) == *position) {
        // Moves are cells. With 5, 6, 10 left and the tile of cell 5 slid, 6, 10 remain and cell 6
        // is hinted next, with no new question.
        answer_->moves.erase(answer_->moves.begin());
        showAnswer();
        return;
    }
    // The last answer, for the position one move back: moving back and following it is a solution one longer.
    previous_.reset();
    if (answer_ && before)
        previous_.emplace(*before, *answer_);
    answer_.reset();
    setHinted(-1);
    setText(countLabel, QStringLiteral("Ходов до решения: считаю…"));
    // Starting a running timer begins its second anew, so quick moves in a row put the spoken
    // notice off.
    slowNotice_->start();
    progress_->start();
    setText(nextLabel, QString());
    // Asked last: an answer delivered during this call would otherwise be wiped by the resets
    // above.
    controller_.askHint(*position);
}

void HintWindow::showAnswer()
{
    slowNotice_->stop();
    progress_->stop();
    const QString built = buildTold_ ? QStringLiteral("Таблицы готовы. ") : QString();
    buildTold_ = false;
    // A bound that is not exact may be longer than going back one move and following the last answer: the
    // shorter one is told, so the bound never rises by more than one a move.
    if (!answer_->exact && previous_ && shown_ && canSlide(*shown_, previous_->first.empty) &&
        slid(*shown_, previous_->first.empty) == previous_->first &&
        previous_->second.length() + 1 < answer_->length()) {
        // If the last answer had 40 moves and the new bound is 45, going back gives 1 + 40 = 41,
        // and 41 is shown. exact stays false, since this length is still only a bound.
        Moves back{previous_->first.empty};
        back.insert(back.end(), previous_->second.moves.begin(), previous_->second.moves.end());
        answer_->moves = std::move(back);
    }
    const int length = answer_->length();
    const QString count = answer_->exact ? QStringLiteral("Ходов до решения: %1").arg(length)
                                         : QStringLiteral("Ходов до решения: не больше %1").arg(length);
    setText(countLabel, count);
    // A solved position has no moves, so this must return before front() is taken below.
    if (length == 0) {
        setText(nextLabel, QString());
        setHinted(-1);
        announceText(built + count);
        return;
    }
    const int cell = answer_->moves.front();
    QString next = QStringLiteral("Следующий ход: %1").arg(shown_->tileAt(cell));
    if (picture_)
        next += QStringLiteral(" (строка %1, столбец %2)").arg(shown_->row(cell) + 1).arg(shown_->column(cell) + 1);
    setText(nextLabel, next);
    setHinted(cell);
    // section() drops the label's own heading, so "Следующий ход: 7" adds just "7" to the spoken
    // line.
    announceText(built + count + QStringLiteral(", следующий ход: ") + next.section(QStringLiteral(": "), 1));
}

void HintWindow::placeBeside(const QRect& frame, const QRect& board)
{
    adjustSize();
    const QSize size = frameGeometry().size();
    const QScreen* screen = QGuiApplication::screenAt(frame.center());
    const QRect room = screen ? screen->availableGeometry() : frame.united(QRect(frame.topRight(), size));
    // QRect::bottom() is the last row inside, hence the + 1: in a room of rows 0 to 1079, a window
    // 200 high may start at 880 at the lowest.
    const int top = std::clamp(frame.top(), room.top(), room.bottom() - size.height() + 1);
    const int left = std::clamp(frame.left(), room.left(), room.right() - size.width() + 1);
    for (const QPoint at : {QPoint(frame.right() + 1, top), QPoint(frame.left() - size.width(), top),
                            QPoint(left, frame.bottom() + 1), QPoint(left, frame.top() - size.height())}) {
        if (room.contains(QRect(at, size))) {
            move(at);
            return;
        }
    }
    // No room beside it: the screen corner whose window covers the least of the board.
    QPoint best = room.topLeft();
    // -1 means no corner measured yet, so the first is taken; on equal overlap the earlier corner
    // stays.
    int covered = -1;
    for (const QPoint at : {room.topLeft(), QPoint(room.right() - size.width() + 1, room.top()),
                            QPoint(room.left(), room.bottom() - size.height() + 1),
                            QPoint(room.right() - size.width() + 1, room.bottom() - size.height() + 1)}) {
        const QRect overlap = QRect(at, size).intersected(board);
        const int area = overlap.isEmpty() ? 0 : overlap.width() * overlap.height();
        if (covered < 0 || area < covered) {
            covered = area;
            best = at;
        }
    }
    move(best);
}

} // namespace zertanki
