// The panel of the best results: its title, the captions over the columns and the grid, a view on a results
// table that any window can show.
#pragma once

#include "results/resultstable.h"

#include <QFrame>
#include <QLabel>
#include <QTableView>

namespace zertanki {

class ResultsGrid : public QFrame {
    Q_OBJECT
public:
    // The panel's size; its top-left is where the window puts it.
    static constexpr QSize PanelSize{404, 281};

    ResultsGrid(ResultsTable& table, QWidget* parent = nullptr);

    QLabel* Label7;
    QTableView* StringGrid1;

    void setColumnWidths();
    // Makes the grid tall enough for `rows` rows, the panel growing with it: the victory dialog keeps the size
    // it has, a window of the game's own shows every row of the table.
    void setVisibleRows(int rows);
    // The columns' widths set, and the last row selected and scrolled into view.
    void selectLastRow();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace zertanki
