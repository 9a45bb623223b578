// Fonts, colours and the dialogs' common set-up.
#include "ui/kit/look.h"

namespace zertanki {

// Builds the fonts, palette colours and small widgets that windows and dialogs share. Every font
// made here goes through uiFont, which fixes the size in pixels, so text keeps its height whatever
// the screen's DPI. Colours go through setColour, which makeLabel and setUpDialog both use.
QFont uiFont(const QString& family, int pixels, bool bold, bool italic)
{
    QFont font(family);
    // Liberation Sans keeps the widths of the classic desktop fonts, so captions fit where they were designed.
    font.setFamilies({family, QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans"), QStringLiteral("Sans Serif")});
    // Guides Qt's choice only when none of the listed families is installed.
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixels);
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

QFont windowFont()
{
    // 8 points at 96 DPI are 8 * 96 / 72 = 10.67 pixels, rounded to 11.
    return uiFont(QStringLiteral("MS Sans Serif"), 11);
}

QColor buttonFace()
{
    return QColor(240, 240, 240);
}

void setColour(QWidget* widget, QPalette::ColorRole role, const QColor& colour)
{
    // Changes a copy of the current palette, so the widget's other roles keep their colours.
    QPalette palette = widget->palette();
    palette.setColor(role, colour);
    widget->setPalette(palette);
}

QFont arialBold(int pixels, bool italic)
{
    return uiFont(QStringLiteral("Arial"), pixels, true, italic);
}

QLabel* makeLabel(QWidget* parent, const char* name, const QString& text, QPoint at, const QFont& font,
                  const QColor& color)
{
    // The parent owns the label and deletes it.
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setFont(font);
    setColour(label, QPalette::WindowText, color);
    label->move(at);
    // Must follow setFont: the size is worked out from the text in the current font.
    label->adjustSize();
    return label;
}

QFrame* makeBevel(QWidget* parent, const char* name, QRect at, QFrame::Shadow shadow)
{
    auto* bevel = new QFrame(parent);
    bevel->setObjectName(QString::fromLatin1(name));
    bevel->setFrameStyle(QFrame::Box | shadow);
    bevel->setGeometry(at);
    return bevel;
}

void setUpDialog(QDialog& dialog, const char* name, const QString& title, const QColor& colour)
{
    dialog.setObjectName(QString::fromLatin1(name));
    dialog.setWindowTitle(title);
    // Replaces all flags, and CustomizeWindowHint drops the default title bar buttons, leaving
    // those listed. Call before showing the dialog, as setWindowFlags hides a visible window.
    dialog.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint);
    dialog.setModal(true);
    dialog.setFont(windowFont());
    setColour(&dialog, QPalette::Window, colour);
    dialog.setAutoFillBackground(true);
}

} // namespace zertanki
