// The layout dialog and its preview.
#include "Unit2.h"

#include "core/board.h"
#include "render/geometry.h"
#include "render/painting.h"

#include <QPainter>

#include <algorithm>

namespace zertanki {
namespace {

// The rectangle is fixed, so the text wraps inside it, and a text too long for its height is cut
// off at the bottom.
QLabel* makeLabel(QWidget* parent, const char* name, const QString& text, QRect at)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(at);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setFont(uiFont(QStringLiteral("MS Sans Serif"), 13, true));
    setColour(label, QPalette::WindowText, QColor(0, 128, 128));
    return label;
}

// Brings a side into MinSide..MaxSide: with limits of 3 and 10, a 1 becomes 3 and a 12 becomes 10.
// std::clamp wants its value and both bounds in one type, hence the casts.
int withinLayout(int value)
{
    return std::clamp(value, static_cast<int>(MinSide), static_cast<int>(MaxSide));
}

} // namespace

TForm2::TForm2(QWidget* parent) : QDialog(parent)
{
    setUpDialog(*this, "Form2", QStringLiteral("Другая раскладка:"), QColor(250, 248, 180));

    Bevel1 = new QFrame(this);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setFrameStyle(QFrame::Box | QFrame::Sunken);
    Bevel1->setGeometry(0, 0, 256, 256);
    // Created after Bevel1, which it overlaps: Qt stacks later siblings on top, so the preview
    // lies over the frame's interior.
    PaintBox1 = new TPaintBox(this);
    PaintBox1->setObjectName(QStringLiteral("PaintBox1"));
    PaintBox1->setGeometry(3, 3, PreviewSide, PreviewSide);
    PaintBox1->onPaint = [this] { PaintBox1Paint(); };
    PaintBox1->setAccessibleName(QStringLiteral("Образец раскладки"));

    Label1 = makeLabel(this, "Label1", QStringLiteral("Количество ячеек по горизонтали:"), {260, 10, 142, 33});
    SpinEdit1 = new TSpinEdit(MinSide, MaxSide, this);
    SpinEdit1->setObjectName(QStringLiteral("SpinEdit1"));
    SpinEdit1->setGeometry(337, 43, 65, 22);
    SpinEdit1->onChange = [this] { guarded(this, [&] { SpinEdit1Change(); }); };

    Label2 = makeLabel(this, "Label2", QStringLiteral("Количество ячеек по вертикализонтали:"), {259, 79, 168, 36});
    SpinEdit2 = new TSpinEdit(MinSide, MaxSide, this);
    SpinEdit2->setObjectName(QStringLiteral("SpinEdit2"));
    SpinEdit2->setGeometry(340, 115, 75, 22);
    SpinEdit2->onChange = [this] { guarded(this, [&] { SpinEdit2Change(); }); };

    BitBtn1 = new QPushButton(QStringLiteral("ОК"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setGeometry(288, 197, 121, 25);
    BitBtn1->setAutoDefault(false);
    BitBtn1->setDefault(true);
    Label1->setBuddy(SpinEdit1);
    Label2->setBuddy(SpinEdit2);
    connectGuarded(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });

    // The dialog is exactly as large as what it holds.
    const QRect content = childrenRect();
    // QRect::right() and bottom() are the last pixel inside, hence the + 1: Bevel1, 256 high from
    // 0, has its bottom at 255.
    setFixedSize(content.right() + 1, content.bottom() + 1);
}

QColor TForm2::Color() const
{
    return palette().color(QPalette::Window);
}

// Qt also sends a show event when a minimized window is restored, so the spin boxes are refilled
// then too.
void TForm2::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    guarded(this, [&] { FormActivate(); });
}

void TForm2::FormActivate()
{
    shown_ = currentPosition();
    SpinEdit1->SetValue(Cols);
    SpinEdit2->SetValue(Rows);
}

// Changes the program's own board layout at once, without waiting for OK. The repaint comes last
// because painting reads Cols, Rows and shown_, which must already agree.
void TForm2::applyLayout(int cols, int rows)
{
    // A value being typed may stand outside 3..10 for a while; the layout never follows it there.
    setBoardLayout(static_cast<std::uint8_t>(withinLayout(cols)), static_cast<std::uint8_t>(withinLayout(rows)));
    shown_ = currentPosition();
    PaintBox1->repaint();
}

// The other side comes from the board, not from SpinEdit2, so a half-typed value there has no
// effect on this change.
void TForm2::SpinEdit1Change()
{
    applyLayout(SpinEdit1->Value(), Rows);
}

void TForm2::SpinEdit2Change()
{
    applyLayout(Cols, SpinEdit2->Value());
}

// Tile width and height are worked out separately, each from its own cell count, against the same
// square preview.
void TForm2::PaintBox1Paint()
{
    Vid15(previewTileSide(PreviewSide, Cols, CellWidth), previewTileSide(PreviewSide, Rows, CellHeight));
}

void TForm2::Vid15(int a, int b)
{
    QPainter painter(&PaintBox1->canvas());
    // The frame and background go down first, since the tiles are painted over them.
    drawFramedRect(painter, QRect(QPoint(0, 0), PaintBox1->size()), Color(), Qt::black);
    BoardStyle style;
    style.background = Color();
    style.font = font();
    style.textColor = palette().color(QPalette::WindowText);
    // Before the dialog has first opened no position is taken yet: the board as it stands.
    const Position& shown = shown_.cellCount() == Cols * Rows ? shown_ : currentPosition();
    drawTiles(painter, {Cols, Rows, a, b}, shown, style);
}

// The spin boxes have already set the layout, so OK only closes the dialog with the accepted
// result for its caller.
void TForm2::BitBtn1Click()
{
    accept();
}

} // namespace zertanki
