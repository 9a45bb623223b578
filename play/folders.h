// Where the game keeps its files by the XDG rules: the data, the settings and the solver's tables.
#pragma once

#include <QString>

namespace zertanki {

// The game's folder under an XDG base folder: $variable/zertanki when the variable holds an absolute path (a
// relative one is ignored, as the XDG rules say), otherwise $HOME/underHome/zertanki; empty when HOME is not an
// absolute path either.
QString xdgFolder(const char* variable, const QString& underHome);

// Where the results are kept when the game is started from the desktop menu, by the XDG rules:
// $XDG_DATA_HOME/zertanki when XDG_DATA_HOME is an absolute path (a relative one is ignored), otherwise
// $HOME/.local/share/zertanki; empty when HOME is not an absolute path either.
QString desktopDataFolder();

} // namespace zertanki
