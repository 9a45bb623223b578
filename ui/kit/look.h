// The look of the windows: their fonts and colours, and the set-up every dialog shares.
#pragma once

#include <QColor>
#include <QDialog>
#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QPalette>
#include <QString>
#include <QWidget>

namespace zertanki {

// A font of the given family at a pixel height, falling back to the desktop's sans font where it is missing.
QFont uiFont(const QString& family, int pixels, bool bold = false, bool italic = false);
// The windows' own font: "MS Sans Serif" at 8 points (11 pixels).
QFont windowFont();

QColor buttonFace();

// Gives a widget a colour for one role of its palette.
void setColour(QWidget* widget, QPalette::ColorRole role, const QColor& colour);

// The results' navy blue.
inline const QColor Navy(0, 0, 128);

// Bold Arial at a pixel height, for the results and the name field.
QFont arialBold(int pixels, bool italic = false);

// A label sized to its text at a place of its parent, in a font and colour.
QLabel* makeLabel(QWidget* parent, const char* name, const QString& text, QPoint at, const QFont& font,
                  const QColor& color = Qt::black);
// A bevel: a box drawn sunken or raised.
QFrame* makeBevel(QWidget* parent, const char* name, QRect at, QFrame::Shadow shadow);

// A modal dialog with only the system menu and close buttons, the windows' font and its own colour.
void setUpDialog(QDialog& dialog, const char* name, const QString& title, const QColor& colour);

} // namespace zertanki
