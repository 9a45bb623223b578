// The thin widget layer the windows are built from: paint box, status bar, spin field and picture dialog.
#pragma once

#include <algorithm>

#include <QAbstractSpinBox>
#include <QFontMetrics>
#include <QRawFont>
#include <QStaticText>
#include <QLineEdit>
#include <QImage>
#include <QRegion>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace zertanki {

// A surface that keeps what was drawn on it. The program draws on its canvas and presents what it drew;
// any other paint request (the window shown or uncovered) runs onPaint first, as a repaint of the whole.
class TPaintBox : public QWidget {
    Q_OBJECT
public:
    explicit TPaintBox(QWidget* parent = nullptr);

    QImage& canvas();
    // Shows a part of the canvas that the program has just drawn.
    void present(const QRect& area);
    std::function<void()> onPaint;
    std::function<void(QPoint)> onMouseDown;
    // A key pressed while the box has the focus; returns whether it was used.
    std::function<bool(int key)> onKeyDown;
    // A key let go while the box has the focus (not the repeats of a key held down).
    std::function<void(int key)> onKeyUp;
    // The box lost the keyboard: a key held down will not be seen let go.
    std::function<void()> onFocusLost;
    // A frame drawn over the canvas, never on it, so that it leaves nothing behind when it moves or goes.
    void setOutline(std::optional<QRect> area);
    std::optional<QRect> outline() const { return outline_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    QImage canvas_;
    QRegion presented_;
    std::optional<QRect> outline_;
};

// A status bar of fixed-width panels; the last panel fills what the others leave.
class TStatusBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int BarHeight = 19;

    explicit TStatusBar(int panels, int panelWidth, QWidget* parent = nullptr);

    int panelCount() const { return static_cast<int>(panels_.size()); }
    QString panelText(int panel) const;
    // Shows a panel's text; an unchanged text is neither repainted nor announced.
    void setPanelText(int panel, const QString& text);
    int panelWidth(int panel) const;
    void setPanelWidth(int panel, int width);
    // Where a panel lies in the bar.
    QRect panelRect(int panel) const;
    // The part of a panel a change of its text from one to another repaints: from the first character that
    // differs to the panel's end, inside its bevel; a clock's last digits, not the whole bar.
    QRect changedRect(int panel, const QString& from, const QString& to) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Panel {
        QString text;
        int width;
        // The width of the text's last measured unchanged start: a running clock's text keeps its start for
        // seconds, so it is measured once, not at every redraw.
        mutable QString measured;
        mutable int measuredWidth = 0;
        // The text's words (up to its first figure), laid out once for as long as they stay.
        mutable QString wordsText;
        mutable QStaticText words;
        mutable qreal wordsWidth = 0;
    };
    QRect textRect(int panel) const;
    // Draws a panel's text left-aligned and centred down the area: its words from their kept layout, its figures
    // from glyphs looked up once, so that a clock's redraw shapes no text; what lies outside asked is not drawn.
    void drawPanelText(QPainter& painter, const QRect& area, const Panel& panel, const QRect& asked) const;
    // The figures' glyphs and advances in the bar's font; empty when the font cannot give them all.
    void takeFont();
    // Where a character stands among the figures' characters, or -1 for none of them.
    static int figureIndex(QChar c);
    std::vector<Panel> panels_;
    // The font's figures, taken once per font rather than at every redraw.
    QFontMetrics metrics_;
    QRawFont rawFont_;
    qreal ascent_ = 0;
    qreal lineHeight_ = 0;
    // The glyph and advance of each character a clock's figures are written with, indexed as FigureChars.
    std::vector<quint32> figureGlyphs_;
    std::vector<qreal> figureAdvances_;
};

// A number field with arrows. Any text may be typed; it reads as a decimal number, or as MinValue when it is
// not one. The arrows stop at the bounds, and a value outside them is put back to the nearer bound when the
// field loses the focus.
// Qt's own accessible interface of a spin box reads these properties: a screen reader gets the value, the
// range and the editor's text without an interface of our own.
class TSpinEdit : public QAbstractSpinBox {
    Q_OBJECT
    Q_PROPERTY(int value READ Value WRITE setValueInRange)
    Q_PROPERTY(int minimum READ MinValue CONSTANT)
    Q_PROPERTY(int maximum READ MaxValue CONSTANT)
    Q_PROPERTY(int stepSize READ stepSize CONSTANT)
public:
    TSpinEdit(int minValue, int maxValue, QWidget* parent = nullptr);

    int MinValue() const { return min_; }
    int MaxValue() const { return max_; }
    int Value() const;
    // Shows the value; a change of the text runs onChange.
    void SetValue(int value);
    // The value set from outside (a screen reader), held within the range.
    void setValueInRange(int value) { SetValue(std::clamp(value, min_, max_)); }
    static int stepSize() { return 1; }

    void stepBy(int steps) override;
    QValidator::State validate(QString& input, int& pos) const override;

    std::function<void()> onChange;

    // The field's editor, whose text is what is typed, before the focus leaves as after.
    QLineEdit* editor() const { return lineEdit(); }

protected:
    StepEnabled stepEnabled() const override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    int min_;
    int max_;
    // The text a screen reader was last told of.
    QString shownText_;
};

// The picture-open dialog: bitmaps are the default extension; the filter offers every picture type. It opens in
// the player's Pictures folder the first time, then where the last picture came from.
class TOpenPictureDialog {
public:
    QString DefaultExt = QStringLiteral("bmp");
    QStringList Filters;
    QString FileName;
    QString InitialDir;

    TOpenPictureDialog();
    // Runs the dialog; true when the player chose a file, now in FileName.
    bool execute(QWidget* parent);
};

} // namespace zertanki
