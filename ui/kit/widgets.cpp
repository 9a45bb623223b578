// The widgets the windows are built from.
#include "ui/kit/widgets.h"

#include "ui/kit/look.h"
#include "ui/kit/shell.h"

#include <QAccessible>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGlyphRun>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QStandardPaths>

#include <algorithm>
#include <cstring>

namespace zertanki {
namespace {

// The width of each of the hint outline's three frames.
constexpr int OutlineStrip = 2;
// Where a status panel's text starts, from the panel's left edge.
constexpr int TextIndent = 3;
// The characters a clock's and a count's figures are written with, drawn from glyphs looked up once.
constexpr const char* FigureChars = "0123456789:. ";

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
    : QWidget(parent), panels_(static_cast<std::size_t>(panels)), metrics_(font())
{
    for (Panel& panel : panels_)
        panel.width = panelWidth;
    setFixedHeight(BarHeight);
    // Every pixel is painted here: nothing under the bar is painted again when a clock's digits change.
    setAttribute(Qt::WA_OpaquePaintEvent);
    takeFont();
}

void TStatusBar::takeFont()
{
    metrics_ = QFontMetrics(font());
    const QFontMetricsF exact(font());
    ascent_ = exact.ascent();
    lineHeight_ = exact.height();
    rawFont_ = QRawFont::fromFont(font());
    figureGlyphs_.clear();
    figureAdvances_.clear();
    for (Panel& panel : panels_) {
        panel.measured.clear();
        panel.wordsText.clear();
    }
    const QString figures = QString::fromLatin1(FigureChars);
    const QList<quint32> glyphs = rawFont_.isValid() ? rawFont_.glyphIndexesForString(figures) : QList<quint32>();
    if (glyphs.size() != figures.size() || glyphs.contains(0u))
        return;
    const QList<QPointF> advances = rawFont_.advancesForGlyphIndexes(glyphs, QRawFont::UseDesignMetrics);
    figureGlyphs_.assign(glyphs.begin(), glyphs.end());
    for (const QPointF& advance : advances)
        figureAdvances_.push_back(advance.x());
}

int TStatusBar::figureIndex(QChar c)
{
    const char* found = c.unicode() > 0 && c.unicode() < 128 ? std::strchr(FigureChars, c.toLatin1()) : nullptr;
    return found ? static_cast<int>(found - FigureChars) : -1;
}

void TStatusBar::drawPanelText(QPainter& painter, const QRect& area, const Panel& panel, const QRect& asked) const
{
    const QString& text = panel.text;
    qsizetype split = 0;
    while (split < text.size() && !text[split].isDigit())
        ++split;
    std::vector<quint32> glyphs;
    QList<QPointF> positions;
    qreal tailWidth = 0;
    for (qsizetype i = split; i < text.size() && !figureGlyphs_.empty(); ++i) {
        const int figure = figureIndex(text[i]);
        if (figure < 0) {
            glyphs.clear();
            break;
        }
        const auto at = static_cast<std::size_t>(figure);
        glyphs.push_back(figureGlyphs_[at]);
        positions.append(QPointF(tailWidth, 0));
        tailWidth += figureAdvances_[at];
    }
    // Words after a figure, or a font without the figures' glyphs: laid out whole, as any text.
    if (glyphs.size() != static_cast<std::size_t>(text.size() - split)) {
        painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter, text);
        return;
    }
    if (panel.wordsText != text.left(split)) {
        panel.wordsText = text.left(split);
        panel.words = QStaticText(panel.wordsText);
        panel.words.setTextFormat(Qt::PlainText);
        panel.words.prepare(QTransform(), font());
        panel.wordsWidth = QFontMetricsF(font()).horizontalAdvance(panel.wordsText);
    }
    const qreal top = area.top() + (area.height() - lineHeight_) / 2;
    const bool overflows = panel.wordsWidth + tailWidth > area.width();
    if (overflows) {
        painter.save();
        painter.setClipRect(area, Qt::IntersectClip);
    }
    // A clock's redraw asks for its last figures: the words before them lie outside it and are not drawn.
    if (split > 0 && QRectF(asked).intersects(QRectF(area.left(), area.top(), panel.wordsWidth + 2, area.height())))
        painter.drawStaticText(QPointF(area.left(), top), panel.words);
    if (!glyphs.empty()) {
        QGlyphRun run;
        run.setRawFont(rawFont_);
        run.setGlyphIndexes(QList<quint32>(glyphs.begin(), glyphs.end()));
        run.setPositions(positions);
        painter.drawGlyphRun(QPointF(area.left() + panel.wordsWidth, top + ascent_), run);
    }
    if (overflows)
        painter.restore();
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
    const QRect changed = changedRect(panel, shown, text);
    shown = text;
    update(changed);
    if (!QAccessible::isActive())
        return;
    if (QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(this)) {
        if (QAccessibleInterface* changedPanel = bar->child(panel)) {
            QAccessibleEvent event(changedPanel, QAccessible::NameChanged);
            QAccessible::updateAccessibility(&event);
        }
    }
}

QRect TStatusBar::changedRect(int panel, const QString& from, const QString& to) const
{
    const QRect text = textRect(panel);
    qsizetype same = 0;
    while (same < from.size() && same < to.size() && from[same] == to[same])
        ++same;
    if (same == 0)
        return text;
    const Panel& measured = panels_.at(static_cast<std::size_t>(panel));
    // A clock's start is its words, as drawn last, and figures: their widths are known without laying it out.
    int width = -1;
    const qsizetype words = measured.wordsText.size();
    if (same >= words && !figureGlyphs_.empty() && QStringView(to).left(words) == measured.wordsText) {
        qreal figures = measured.wordsWidth;
        for (qsizetype i = words; i < same && figures >= 0; ++i) {
            const int at = figureIndex(to[i]);
            figures = at < 0 ? -1 : figures + figureAdvances_[static_cast<std::size_t>(at)];
        }
        if (figures >= 0)
            width = static_cast<int>(figures);
    }
    if (width < 0) {
        const QString start = to.left(same);
        if (measured.measured != start) {
            measured.measured = start;
            measured.measuredWidth = metrics_.horizontalAdvance(start);
        }
        width = measured.measuredWidth;
    }
    // The text starts where paintEvent draws it; a glyph's ink may reach a pixel or two before its advance.
    const int left = std::max(text.left(), panelRect(panel).left() + TextIndent + width - 2);
    return QRect(QPoint(left, text.top()), text.bottomRight());
}

QRect TStatusBar::textRect(int panel) const
{
    // Inside the bevel: its lines are drawn at the panel cell's edges and never change with the text.
    const QRect cell = panelRect(panel).adjusted(0, 2, -2, 0);
    return cell.adjusted(1, 1, -1, -1);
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

void TStatusBar::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange)
        takeFont();
    QWidget::changeEvent(event);
}

void TStatusBar::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QRect asked = event->rect();
    painter.fillRect(asked, buttonFace());
    painter.setFont(font());
    const QColor textColour = palette().color(QPalette::WindowText);
    for (int i = 0; i < static_cast<int>(panels_.size()); ++i) {
        // A clock's redraw asks for a few digits of one panel: the others are not drawn at all.
        if (!panelRect(i).intersects(asked))
            continue;
        const QRect cell = panelRect(i).adjusted(0, 2, -2, 0);
        painter.setPen(QColor(160, 160, 160));
        painter.drawLine(cell.topLeft(), cell.topRight());
        painter.drawLine(cell.topLeft(), cell.bottomLeft());
        painter.setPen(Qt::white);
        painter.drawLine(cell.bottomLeft(), cell.bottomRight());
        painter.drawLine(cell.topRight(), cell.bottomRight());
        painter.setPen(textColour);
        drawPanelText(painter, cell.adjusted(TextIndent, 0, -2, 0), panels_[static_cast<std::size_t>(i)], asked);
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
