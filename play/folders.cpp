// The game's folders under the XDG base folders.
#include "folders.h"

#include <QDir>

namespace zertanki {

// Works from environment variables alone, without looking at the disk; an unset, empty or relative
// value falls through to the next choice.
QString xdgFolder(const char* variable, const QString& underHome)
{
    const QString base = qEnvironmentVariable(variable);
    if (!base.isEmpty() && QDir::isAbsolutePath(base))
        return QDir::cleanPath(base + QStringLiteral("/zertanki"));
    const QString home = qEnvironmentVariable("HOME");
    if (!home.isEmpty() && QDir::isAbsolutePath(home))
        return QDir::cleanPath(home + u'/' + underHome + QStringLiteral("/zertanki"));
    return {};
}

QString desktopDataFolder()
{
    // With XDG_DATA_HOME unset and HOME=/home/u this gives /home/u/.local/share/zertanki.
    return xdgFolder("XDG_DATA_HOME", QStringLiteral(".local/share"));
}

} // namespace zertanki
