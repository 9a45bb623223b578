// The widgets the windows are built from.
#include "ui/kit/widgets.h"

#include "ui/kit/look.h"
#include "ui/kit/shell.h"

#include <QAccessible>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QStandardPaths>

#include <algorithm>

namespace zertanki {
namespace {

// The width of each of the hint outline's three frames.
constexpr int OutlineStrip = 2;

} // namespace

TPaintBox::TPaintBox(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QImage& TPaintBox::canvas()
{
    // The canvas has the screen's pixel density, so tiles and numbers stay crisp on high-density displays;
    // everything draws on it in logical pixels.
    const qreal ratio = devicePixelRatioF();
    if (canvas_.deviceIndependentSize().toSize() != size() || canvas_.devicePixelRatio() != ratio) {
        QImage grown((QSizeF(size()) * ratio).toSize(), QImage::Format_RGB32);
        grown.setDevicePixelRatio(ratio);
        grown.fill(palette().color(QPalette::Window));
        QPainter(&grown).drawImage(0, 0, canvas_);
        canvas_ = grown;
    }
    return canvas_;
}

void TPaintBox::present(const QRect& area)
{
    presented_ += area;
    update(area);
}

void TPaintBox::paintEvent(QPaintEvent* event)
{
    guarded(this, [&] {
        const bool ownDrawing = (event->region() - presented_).isEmpty();
        presented_ = QRegion();
        if (!ownDrawing && onPaint)
            onPaint();
        // Only the asked-for rectangles are copied: a clip of two tiles over the whole canvas costs far more.
        QPainter painter(this);
        const QImage& drawn = canvas();
        const qreal ratio = drawn.devicePixelRatio();
        for (const QRect& area : event->region())
            painter.drawImage(QRectF(area), drawn,
                              QRectF(area.x() * ratio, area.y() * ratio, area.width() * ratio, area.height() * ratio));
        if (outline_) {
            // A dark frame and a light one side by side show on any picture, whatever its colours; the coloured
            // one inside them marks it as the hint's. Each is filled strips inside the tile's own pixels: a
            // stroke straddles its edge and would reach the gutter and the board's frame beside the tile.
            const auto frame = [&](const QColor& colour, int inset) {
                const QRect ring = outline_->adjusted(inset, inset, -inset, -inset);
                if (ring.width() <= 2 * OutlineStrip || ring.height() <= 2 * OutlineStrip) {
                    painter.fillRect(ring, colour);
                    return;
                }
                painter.fillRect(QRect(ring.left(), ring.top(), ring.width(), OutlineStrip), colour);
                painter.fillRect(QRect(ring.left(), ring.bottom() - OutlineStrip + 1, ring.width(), OutlineStrip), colour);
                painter.fillRect(QRect(ring.left(), ring.top(), OutlineStrip, ring.height()), colour);
                painter.fillRect(QRect(ring.right() - OutlineStrip + 1, ring.top(), OutlineStrip, ring.height()), colour);
            };
            frame(Qt::black, 0);
            frame(Qt::white, OutlineStrip);
            frame(QColor(255, 0, 160), 2 * OutlineStrip);
        }
    });
}

void TPaintBox::setOutline(std::optional<QRect> area)
{
    if (area == outline_)
        return;
    // The canvas under the frame is unchanged: what is repainted is a copy of it, not a new drawing.
    QRegion changed;
    if (outline_)
        changed += *outline_;
    if (area)
        changed += *area;
    outline_ = area;
    presented_ += changed;
    update(changed);
}

void TPaintBox::mousePressEvent(QMouseEvent* event)
{
    if (onMouseDown)
        onMouseDown(event->position().toPoint());
}

void TPaintBox::keyPressEvent(QKeyEvent* event)
{
    if (onKeyDown && onKeyDown(event->key()))
        event->accept();
    else
        QWidget::keyPressEvent(event);
}

void TPaintBox::keyReleaseEvent(QKeyEvent* event)
{
    if (!event->isAutoRepeat() && onKeyUp)
        onKeyUp(event->key());
    QWidget::keyReleaseEvent(event);
}

void TPaintBox::focusOutEvent(QFocusEvent* event)
{
    if (onFocusLost)
        onFocusLost();
    QWidget::focusOutEvent(event);
}

TStatusBar::TStatusBar(int panels, int panelWidth, QWidget* parent)
    : QWidget(parent), panels_(static_cast<std::size_t>(panels), Panel{{}, panelWidth})
{
    setFixedHeight(BarHeight);
}

QString TStatusBar::panelText(int panel) const
{
    return panels_.at(static_cast<std::size_t>(panel)).text;
}

void TStatusBar::setPanelText(int panel, const QString& text)
{
    QString& shown = panels_.at(static_cast<std::size_t>(panel)).text;
    if (shown == text)
        return;
    shown = text;
    update(panelRect(panel));
    if (!QAccessible::isActive())
        return;
    if (QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(this)) {
        if (QAccessibleInterface* changed = bar->child(panel)) {
            QAccessibleEvent event(changed, QAccessible::NameChanged);
            QAccessible::updateAccessibility(&event);
        }
    }
}

int TStatusBar::panelWidth(int panel) const
{
    return panels_.at(static_cast<std::size_t>(panel)).width;
}

void TStatusBar::setPanelWidth(int panel, int width)
{
    panels_.at(static_cast<std::size_t>(panel)).width = width;
    update();
}

QRect TStatusBar::panelRect(int panel) const
{
    int left = 0;
    for (int i = 0; i < panel; ++i)
        left += panelWidth(i);
    const bool last = panel == static_cast<int>(panels_.size()) - 1;
    const int width = last ? std::max(0, this->width() - left) : panelWidth(panel);
    return {left, 0, width, height()};
}

void TStatusBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), buttonFace());
    painter.setFont(font());
    for (int i = 0; i < static_cast<int>(panels_.size()); ++i) {
        const QRect cell = panelRect(i).adjusted(0, 2, -2, 0);
        painter.setPen(QColor(160, 160, 160));
        painter.drawLine(cell.topLeft(), cell.topRight());
        painter.drawLine(cell.topLeft(), cell.bottomLeft());
        painter.setPen(Qt::white);
        painter.drawLine(cell.bottomLeft(), cell.bottomRight());
        painter.drawLine(cell.topRight(), cell.bottomRight());
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(cell.adjusted(3, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter, panelText(i));
    }
}

TSpinEdit::TSpinEdit(int minValue, int maxValue, QWidget* parent)
    : QAbstractSpinBox(parent), min_(minValue), max_(maxValue)
{
    lineEdit()->setText(QString::number(minValue));
    shownText_ = lineEdit()->text();
    connect(lineEdit(), &QLineEdit::textChanged, this, [this](const QString& now) {
        // A screen reader hears what is typed as it is typed, as in any text field.
        if (QAccessible::isActive()) {
            QAccessibleTextUpdateEvent update(this, 0, shownText_, now);
            QAccessible::updateAccessibility(&update);
        }
        shownText_ = now;
        if (onChange)
            onChange();
    });
}

int TSpinEdit::Value() const
{
    bool ok = false;
    const int value = text().trimmed().toInt(&ok);
    return ok ? value : min_;
}

void TSpinEdit::SetValue(int value)
{
    const QString shown = QString::number(value);
    if (lineEdit()->text() != shown)
        lineEdit()->setText(shown);
}

void TSpinEdit::stepBy(int steps)
{
    SetValue(std::clamp(Value() + steps, min_, max_));
}

QValidator::State TSpinEdit::validate(QString&, int&) const
{
    return QValidator::Acceptable;
}

QAbstractSpinBox::StepEnabled TSpinEdit::stepEnabled() const
{
    StepEnabled enabled = StepNone;
    if (Value() < max_)
        enabled |= StepUpEnabled;
    if (Value() > min_)
        enabled |= StepDownEnabled;
    return enabled;
}

void TSpinEdit::focusOutEvent(QFocusEvent* event)
{
    const int value = Value();
    if (value < min_ || value > max_)
        SetValue(std::clamp(value, min_, max_));
    QAbstractSpinBox::focusOutEvent(event);
}

TOpenPictureDialog::TOpenPictureDialog()
    : Filters{QStringLiteral("All (*.bmp *.ico *.emf *.wmf)"), QStringLiteral("Bitmaps (*.bmp)"),
              QStringLiteral("Icons (*.ico)"), QStringLiteral("Enhanced Metafiles (*.emf)"),
              QStringLiteral("Metafiles (*.wmf)")}
{
}

bool TOpenPictureDialog::execute(QWidget* parent)
{
    QFileDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("OpenPictureDialog1"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilters(Filters);
    dialog.setDefaultSuffix(DefaultExt);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (InitialDir.isEmpty()) {
        const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
        InitialDir = !pictures.isEmpty() && QDir(pictures).exists() ? pictures : QDir::homePath();
    }
    dialog.setDirectory(InitialDir);
    if (runModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    FileName = dialog.selectedFiles().constFirst();
    InitialDir = QFileInfo(FileName).absolutePath();
    return true;
}

} // namespace zertanki
