// The best results' window.
#include "bestresults.h"

#include "ui/kit/look.h"
#include "results/resultsfile.h"
#include "results/scoring.h"

namespace zertanki {

// Builds a fixed-size window over a results table of its own, then fills that table from a file
// when load() is called. The button and the empty-table message are placed from the grid's height,
// so the number of visible rows has to be set before them.
BestResultsWindow::BestResultsWindow(QWidget* parent) : QDialog(parent)
{
    setUpDialog(*this, "BestResultsWindow", QStringLiteral("Лучшие результаты"), QColor(155, 205, 255));
    constexpr int Margin = 8;
    grid = new ResultsGrid(table_, this);
    grid->move(Margin, Margin);
    // All ten places at once, where the victory dialog's panel shows eight.
    grid->setVisibleRows(RankedRows);
    const int below = Margin + grid->height();
    // Nothing to choose in a view that only shows.
    grid->StringGrid1->setSelectionMode(QAbstractItemView::NoSelection);
    emptyLabel = makeLabel(this, "emptyLabel", QStringLiteral("Результатов пока нет."), {2 * Margin, below + 10},
                           uiFont(QStringLiteral("MS Sans Serif"), 13, true));
    closeButton = new QPushButton(QStringLiteral("Закрыть"), this);
    closeButton->setObjectName(QStringLiteral("closeButton"));
    closeButton->setGeometry(Margin + ResultsGrid::PanelSize.width() - 75, below + Margin, 75, 25);
    closeButton->setDefault(true);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::accept);
    const QRect content = childrenRect();
    // right() and bottom() name the last pixel inside, hence the 1: content ending at pixel 299 is
    // 300 wide, and 308 with the margin.
    setFixedSize(content.right() + 1 + Margin, content.bottom() + 1 + Margin);
}

void BestResultsWindow::load(const QString& path, const TimeFormat& format)
{
    try {
        loadResults(table_, path);
        // The score itself is dropped; the call is made for the exception an unusable row raises.
        for (int row = 0; row < table_.rowCount(); ++row)
            rowScore(table_, row, format);
    } catch (...) {
        // Rows may already be loaded when scoring fails, so they are cleared before the caller
        // gets the exception.
        table_.replaceRows({});
        emptyLabel->setVisible(true);
        throw;
    }
    emptyLabel->setVisible(table_.allRowsBlank());
    grid->setColumnWidths();
    grid->StringGrid1->setCurrentIndex(table_.index(0, 0));
}

} // namespace zertanki
