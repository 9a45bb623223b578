// The look of the windows: their fonts and colours, and the set-up every dialog shares.
#pragma once

#include <QColor>
#include <QDialog>
#include <QFont>
#include <QPalette>
#include <QString>
#include <QWidget>

namespace zertanki {

// A font of the given family at a pixel height, falling back to the desktop's sans font where it is missing.
QFont UiFont(const QString& family, int pixels, bool bold = false, bool italic = false);
// The windows' own font: "MS Sans Serif" at 8 points (11 pixels).
QFont WindowFont();

QColor ButtonFace();

// Gives a widget a colour for one role of its palette.
void SetColour(QWidget* widget, QPalette::ColorRole role, const QColor& colour);

// A modal dialog with only the system menu and close buttons, the windows' font and its own colour.
void SetUpDialog(QDialog& dialog, const char* name, const QString& title, const QColor& colour);

} // namespace zertanki
