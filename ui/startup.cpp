// Start-up settings of the application.
#include "startup.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QStandardPaths>
#include <QTranslator>

// Names the application, gives its windows an icon and loads Qt's translations; enterDataFolder
// separately moves the working directory when --desktop is given. initResources stays outside the
// namespace because Q_INIT_RESOURCE cannot be used inside one.
static void initResources()
{
    // The icons live in this static library: its resources are registered by hand.
    Q_INIT_RESOURCE(zertanki);
}

namespace zertanki {

void setUpApplication(QApplication& application)
{
    QApplication::setApplicationName(QStringLiteral("zertanki"));
    QGuiApplication::setDesktopFileName(QStringLiteral("ru.zertanki.Zertanki"));
    initResources();
    // The desktop theme's icon wins; the bundled sizes serve only when the theme has none.
    QIcon icon = QIcon::fromTheme(QStringLiteral("ru.zertanki.Zertanki"));
    if (icon.isNull()) {
        for (const int side : {16, 22, 24, 32, 48, 64, 128, 256})
            icon.addFile(QStringLiteral(":/icons/%1.png").arg(side), QSize(side, side));
    }
    QApplication::setWindowIcon(icon);

    // The application owns the translator, which has to outlive this call to stay installed.
    auto* translator = new QTranslator(&application);
    if (translator->load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(translator);
}

bool enterDataFolder(const QStringList& arguments)
{
    if (!arguments.contains(QStringLiteral("--desktop")))
        return false;
    const QString folder =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/zertanki");
    // mkpath also succeeds for an existing folder.
    return QDir().mkpath(folder) && QDir::setCurrent(folder);
}

} // namespace zertanki
