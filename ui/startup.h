// What the application sets up before its first window: its name, its icon and Qt's Russian texts.
#pragma once

#include <QStringList>

class QApplication;

namespace zertanki {

// Names the application, gives every window the game's icon, and loads Qt's own translations for the
// player's locale, so the standard dialogs and buttons speak the player's language.
void setUpApplication(QApplication& application);

// Started from the desktop menu (with --desktop): makes the player's data folder for the game, created when
// missing, the working directory, so the results file is kept where the player can write it. Returns false
// when the folder cannot be made or entered; the game then keeps the folder it was started in.
bool enterDataFolder(const QStringList& arguments);

} // namespace zertanki
