// The victory dialog: the result, the name field and the table of the best results.
#pragma once

#include "core/timetext.h"
#include "ui/kit/look.h"
#include "resultsgrid.h"
#include "results/scoring.h"
#include "ui/kit/shell.h"
#include "ui/kit/widgets.h"
#include "results/resultstable.h"

#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

namespace zertanki {

class TForm3 : public QDialog {
    Q_OBJECT
public:
    // The dialog shows and adds to the application's table.
    explicit TForm3(ResultsTable& table, QWidget* parent = nullptr);

    QFrame* Bevel1;
    QWidget* Shape1;
    QLabel* Label1;
    QFrame* Bevel2;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label4;
    QLabel* Label5;
    QLabel* Label8;
    QLabel* Label9;
    QLabel* Label10;
    QLabel* Label6;
    QLineEdit* Edit1;
    QPushButton* Button1;
    QPushButton* Button2;
    ResultsGrid* Panel1;
    QLabel* Label7;
    QTableView* StringGrid1;

    // The results table the grid shows.
    ResultsTable& table() const { return table_; }
    void setTimeFormat(const TimeFormat& format) { format_ = format; }
    // The finished game's result shown, and the grid ready for its entry: the last row selected and in view.
    void prepareForEntry(const GameResult& result);

    void FormActivate();
    void Edit1Change();
    void Button1Click();
    void Button2Click();
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    ResultsTable& table_;
    GameResult result_;
    TimeFormat format_;
    // Where the entry added in this showing stands, or -1 before the first addition.
    int addedRow_ = -1;
};

} // namespace zertanki
