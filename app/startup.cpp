// Start-up settings of the application.
#include "startup.h"

#include "play/folders.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <QFile>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QStandardPaths>
#include <QTranslator>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <unistd.h>

// Sets the application up in two stages and chooses its working directory. The names are set
// before any window exists; the icon and Qt's translations wait until the first window has been
// exposed. An event filter on the native window catches that expose and queues the second stage,
// followed by the caller's callback, on the event loop. The directory change is separate and
// reports a refusal as text for the player, leaving the current directory as it was.
static void initResources()
{
    // The icons live in this static library: its resources are registered by hand.
    Q_INIT_RESOURCE(zertanki);
}

namespace zertanki {

void setUpApplication(QApplication&)
{
    QApplication::setApplicationName(QStringLiteral("zertanki"));
    QGuiApplication::setDesktopFileName(QStringLiteral("ru.zertanki.Zertanki"));
}

void finishSetUp(QApplication& application)
{
    // Must come before the ":/icons" paths below are used. The helper sits outside the namespace
    // because Q_INIT_RESOURCE cannot be used inside one.
    initResources();
    QIcon icon = QIcon::fromTheme(QStringLiteral("ru.zertanki.Zertanki"));
    if (icon.isNull()) {
        for (const int side : {16, 22, 24, 32, 48, 64, 128, 256})
            icon.addFile(QStringLiteral(":/icons/%1.png").arg(side), QSize(side, side));
    }
    QApplication::setWindowIcon(icon);

    // The application owns the translator, which must stay alive while installed; if loading
    // fails, it is simply left uninstalled.
    auto* translator = new QTranslator(&application);
    if (translator->load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(translator);
}

namespace {

// Waits for a window's first expose, which paints and flushes it, then finishes the set-up on the next turn of
// the event loop.
class FirstFrame : public QObject {
public:
    FirstFrame(QApplication& application, std::function<void()> then)
        : QObject(&application), application_(application), then_(std::move(then))
    {
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Expose) {
            // Later exposes must not queue the set-up again.
            watched->removeEventFilter(this);
            QTimer::singleShot(0, &application_, [this] {
                finishSetUp(application_);
                if (then_)
                    then_();
                deleteLater();
            });
        }
        // False lets the window still handle the expose; swallowing it would prevent the very
        // paint being waited for.
        return false;
    }

private:
    QApplication& application_;
    std::function<void()> then_;
};

} // namespace

void finishSetUpAfterFirstFrame(QApplication& application, QWidget& window, std::function<void()> then)
{
    window.winId(); // the native window exists before the filter is put on it
    window.windowHandle()->installEventFilter(new FirstFrame(application, std::move(then)));
}

QString enterDataFolder(bool desktop)
{
    if (!desktop)
        return {};
    const QString folder = desktopDataFolder();
    const QString here = QDir::currentPath();
    const auto refused = [&](const QString& why) {
        return QStringLiteral("Папку для результатов %1 использовать нельзя: %2. Результаты будут храниться в "
                              "папке «%3».")
            .arg(folder.isEmpty() ? QString() : QStringLiteral("«%1» ").arg(folder), why, here)
            .replace(QStringLiteral("  "), QStringLiteral(" "));
    };
    if (folder.isEmpty())
        return refused(QStringLiteral("не задана домашняя папка (HOME)"));
    std::error_code error;
    const std::filesystem::path path = QFile::encodeName(folder).toStdString();
    std::filesystem::create_directories(path, error);
    if (error)
        return refused(QString::fromStdString(error.message()));
    if (!std::filesystem::is_directory(path, error))
        return refused(QStringLiteral("это не папка"));
    // Creating a file in a directory needs both write and search permission, so an existing folder
    // can still be refused here.
    if (::access(path.c_str(), W_OK | X_OK) != 0)
        return refused(QString::fromLocal8Bit(std::strerror(errno)));
    // The directory changes only after every other check, so each refusal truthfully names `here`
    // as the folder in use.
    if (!QDir::setCurrent(folder))
        return refused(QStringLiteral("в неё нельзя войти"));
    return {};
}

} // namespace zertanki
