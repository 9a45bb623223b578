// What the application sets up before its first window: its name, its icon and Qt's Russian texts.
#pragma once

#include <QStringList>

class QApplication;
class QWidget;

namespace zertanki {

// Names the application: all the first frame needs.
void setUpApplication(QApplication& application);

// Gives every window the game's icon and loads Qt's own translations for the player's locale, so the standard
// dialogs and buttons speak the player's language. Done once the window is on the screen: the icon theme, the
// image plugins and the translations cost start-up time and the first frame needs none of them.
void finishSetUp(QApplication& application);
// The same, once the window's first frame is on the screen.
void finishSetUpAfterFirstFrame(QApplication& application, QWidget& window);

// The game's folder under an XDG base folder: $variable/zertanki when the variable holds an absolute path (a
// relative one is ignored, as the XDG rules say), otherwise $HOME/underHome/zertanki; empty when HOME is not an
// absolute path either.
QString xdgFolder(const char* variable, const QString& underHome);

// Where the results are kept when the game is started from the desktop menu, by the XDG rules:
// $XDG_DATA_HOME/zertanki when XDG_DATA_HOME is an absolute path (a relative one is ignored), otherwise
// $HOME/.local/share/zertanki; empty when HOME is not an absolute path either.
QString desktopDataFolder();

// Started from the desktop menu (with --desktop): makes that folder, created when missing, the working
// directory, so the results file is kept where the player can write it. Returns, in Russian, why the folder
// cannot be used, or an empty text when it is in use or --desktop was not given; the game then keeps the
// folder it was started in.
QString enterDataFolder(const QStringList& arguments);

} // namespace zertanki
