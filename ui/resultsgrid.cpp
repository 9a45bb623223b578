// The best results' panel.
#include "resultsgrid.h"

#include "ui/kit/look.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QToolTip>

#include <array>
#include <tuple>

namespace zertanki {

// Shows a results table in a framed panel with captions of its own in place of the grid's headers,
// which are hidden. The table is only viewed, not owned, so it has to outlive the panel's use of
// it. The constructor leaves the column widths unset: setColumnWidths() gives them, either called
// directly or through selectLastRow(). Events of the grid and of its viewport both pass through
// eventFilter(), which adds tooltips for cut-off texts and a way out of the grid by Ctrl+Tab.
ResultsGrid::ResultsGrid(ResultsTable& table, QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("Panel1"));
    resize(PanelSize);
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setAutoFillBackground(true);
    setColour(this, QPalette::Window, QColor(204, 230, 255));
    Label7 = makeLabel(this, "Label7", QStringLiteral("Список призеров:"), {128, 5},
                       uiFont(QStringLiteral("MS Sans Serif"), 16, true, true), Qt::magenta);

    makeBevel(this, "Bevel3", {8, 28, 25, 33}, QFrame::Sunken);
    makeBevel(this, "Bevel4", {34, 28, 152, 33}, QFrame::Raised);
    makeBevel(this, "Bevel5", {186, 28, 62, 33}, QFrame::Raised);
    makeBevel(this, "Bevel6", {249, 28, 61, 33}, QFrame::Raised);
    makeBevel(this, "Bevel7", {311, 28, 62, 33}, QFrame::Raised);
    makeLabel(this, "Label11", QStringLiteral("Имя"), {91, 37}, arialBold(13, true), Navy);
    for (const auto& [name, text, at] : std::array<std::tuple<const char*, QString, QRect>, 2>{{
             {"Label12", QStringLiteral("Кол-во ячеек"), QRect(190, 30, 41, 30)},
             {"Label13", QStringLiteral("Кол-во ходов"), QRect(258, 29, 44, 30)}}}) {
        QLabel* caption = makeLabel(this, name, text, at.topLeft(), arialBold(12, true), Navy);
        caption->setWordWrap(true);
        caption->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        // Wrapping needs a width to wrap at: the fixed size keeps these captions on two lines
        // within their raised frames.
        caption->setFixedSize(at.size());
    }
    makeLabel(this, "Label14", QStringLiteral("Время"), {322, 37}, arialBold(13, true), Navy);

    StringGrid1 = new QTableView(this);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    // The grid ends at 61 + 209 = 270 of the panel's 281 pixels. setVisibleRows() changes both
    // heights by the same amount and so keeps this margin.
    StringGrid1->setGeometry(6, 61, 394, 209);
    StringGrid1->setModel(&table);
    StringGrid1->horizontalHeader()->hide();
    StringGrid1->verticalHeader()->hide();
    // Rows of one fixed height are what lets setVisibleRows() reckon the grid's height by a plain
    // multiplication.
    StringGrid1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    StringGrid1->verticalHeader()->setDefaultSectionSize(24);
    StringGrid1->setFont(arialBold(13));
    setColour(StringGrid1, QPalette::Text, Navy);
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab moves on to the next control, as it does everywhere else; the arrows move between the cells.
    StringGrid1->setTabKeyNavigation(false);
    // Key presses arrive at the view itself, while tooltip events arrive at its viewport, so the
    // filter is installed on both.
    StringGrid1->installEventFilter(this);
    StringGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    StringGrid1->setSelectionMode(QAbstractItemView::ContiguousSelection);
    StringGrid1->setShowGrid(true);
    StringGrid1->setWordWrap(false);
    StringGrid1->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    StringGrid1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    StringGrid1->viewport()->installEventFilter(this);
}

// The hidden header takes no room, so the height is the rows and the frame above and below. With a
// frame of 1 pixel, 10 rows need 10 * 24 + 2 = 242, which is 33 more than 209, and the panel grows
// by 33 too. For fewer rows the difference is negative and both shrink.
void ResultsGrid::setVisibleRows(int rows)
{
    const int grid = rows * StringGrid1->verticalHeader()->defaultSectionSize() + 2 * StringGrid1->frameWidth();
    const int grown = grid - StringGrid1->height();
    StringGrid1->resize(StringGrid1->width(), grid);
    resize(width(), height() + grown);
}

bool ResultsGrid::eventFilter(QObject* watched, QEvent* event)
{
    // A name longer than its column is shown whole in a tooltip.
    if (watched == StringGrid1->viewport() && event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        // Off the cells the index is invalid and its text empty, which leads to hiding the
        // tooltip.
        const QModelIndex index = StringGrid1->indexAt(help->pos());
        const QString text = index.data().toString();
        // The 6 pixels allow for the space around a cell's text: in a column of 150, a text of 146
        // gets a tooltip, since 152 is more than 150.
        if (index.isValid() && StringGrid1->fontMetrics().horizontalAdvance(text) + 6 > StringGrid1->columnWidth(index.column()))
            QToolTip::showText(help->globalPos(), text, StringGrid1->viewport());
        else
            QToolTip::hideText();
        // Handled either way, so the view does not go on to show a tooltip of its own.
        return true;
    }
    // Ctrl+Tab leaves the grid too, as it leaves any control that keeps Tab for itself.
    if (watched == StringGrid1 && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) && (key->modifiers() & Qt::ControlModifier)) {
            // Qt usually reports Shift+Tab as Backtab, but a Tab with Shift held is taken as
            // backwards as well.
            const bool back = key->key() == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier);
            if (QWidget* next = back ? StringGrid1->previousInFocusChain() : StringGrid1->nextInFocusChain()) {
                // The focus chain is a ring, so coming round to the grid means that no other
                // control can take the focus; the key then goes on to the usual handling. Hidden
                // and disabled widgets, and those Tab does not stop at, are passed over.
                for (QWidget* candidate = next; candidate != StringGrid1;
                     candidate = back ? candidate->previousInFocusChain() : candidate->nextInFocusChain()) {
                    if (candidate->isVisible() && candidate->isEnabled() && (candidate->focusPolicy() & Qt::TabFocus)) {
                        candidate->setFocus(back ? Qt::BacktabFocusReason : Qt::TabFocusReason);
                        return true;
                    }
                }
            }
        }
    }
    return QFrame::eventFilter(watched, event);
}

void ResultsGrid::setColumnWidths()
{
    // One width for each column of the table: a value too many does not compile, but one too few
    // leaves the last column at width 0.
    const std::array<int, ResultColumnCount> widths{25, 150, 60, 60, 60};
    for (int c = 0; c < ResultColumnCount; ++c)
        StringGrid1->setColumnWidth(c, widths[static_cast<std::size_t>(c)]);
}

void ResultsGrid::selectLastRow()
{
    setColumnWidths();
    const QModelIndex last = StringGrid1->model()->index(StringGrid1->model()->rowCount() - 1, 0);
    // The current cell is where the arrow keys carry on from, so it is set along with the
    // selection.
    StringGrid1->setCurrentIndex(last);
    StringGrid1->selectRow(last.row());
    StringGrid1->scrollTo(last);
}

} // namespace zertanki
