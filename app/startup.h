// What the application sets up before its first window: its name, its icon and Qt's Russian texts.
#pragma once

#include <QString>

#include <functional>

class QApplication;
class QWidget;

namespace zertanki {

// Names the application: all the first frame needs.
void setUpApplication(QApplication& application);

// Gives every window the game's icon and loads Qt's own translations for the player's locale, so the standard
// dialogs and buttons speak the player's language. Done once the window is on the screen: the icon theme, the
// image plugins and the translations cost start-up time and the first frame needs none of them.
void finishSetUp(QApplication& application);
// The same, once the window's first frame is on the screen; `then` runs right after it: what the first frame
// does not need waits there.
void finishSetUpAfterFirstFrame(QApplication& application, QWidget& window, std::function<void()> then = {});

// Started from the desktop menu (with --desktop, `desktop` true): makes that folder, created when missing, the working
// directory, so the results file is kept where the player can write it. Returns, in Russian, why the folder
// cannot be used, or an empty text when it is in use or `desktop` is false; the game then keeps the
// folder it was started in.
QString enterDataFolder(bool desktop);

} // namespace zertanki
