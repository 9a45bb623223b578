// The best results at any time: the results file read afresh into a table of the view's own, shown in the same
// panel as the victory dialog's, and never written.
#pragma once

#include "core/timetext.h"
#include "resultsgrid.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>

namespace zertanki {

class BestResultsWindow : public QDialog {
    Q_OBJECT
public:
    explicit BestResultsWindow(QWidget* parent = nullptr);

    ResultsGrid* grid;
    QLabel* emptyLabel;
    QPushButton* closeButton;

    // Reads the results file at path into the view, every entry checked to be one the ranking can score. Throws
    // as loading and scoring the results do; the view then shows an empty table.
    void load(const QString& path, const TimeFormat& format);

private:
    ResultsTable table_;
};

} // namespace zertanki
