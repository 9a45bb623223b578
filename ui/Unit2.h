// The layout dialog: columns and rows from 3 to 10, each change applied at once and shown in a preview.
#pragma once

#include "ui/kit/look.h"
#include "ui/kit/shell.h"
#include "ui/kit/widgets.h"
#include "core/position.h"

#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

namespace zertanki {

class TForm2 : public QDialog {
    Q_OBJECT
public:
    static constexpr int PreviewSide = 250;

    explicit TForm2(QWidget* parent = nullptr);

    QFrame* Bevel1;
    TPaintBox* PaintBox1;
    QLabel* Label1;
    TSpinEdit* SpinEdit1;
    QLabel* Label2;
    TSpinEdit* SpinEdit2;
    QPushButton* BitBtn1;

    QColor Color() const;
    // Paints the preview with tiles a pixels wide and b pixels high.
    void Vid15(int a, int b);

    void FormActivate();
    void SpinEdit1Change();
    void SpinEdit2Change();
    void PaintBox1Paint();
    void BitBtn1Click();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void applyLayout(int cols, int rows);

    // What the preview shows: the game's position when the dialog opens, the new layout's solved board once a
    // field changes it.
    Position shown_;
};

} // namespace zertanki
