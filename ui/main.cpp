// Start-up: the command line, the application, its results table, the main window with its dialogs, then the
// event loop.
#include "Unit1.h"
#include "help.h"
#include "startup.h"

#include <QApplication>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Qt gives up on a display it cannot open with a fatal message and a core dump; a player is told in one line.
void startUpMessages(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type != QtFatalMsg) {
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
        return;
    }
    std::fprintf(stderr, "zertanki: cannot start: %s\n", message.section(u'\n', 0, 0).toLocal8Bit().constData());
    std::_Exit(1);
}

} // namespace

int main(int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::printf("Usage: zertanki [--desktop]\n"
                        "A sliding-tile puzzle.\n\n"
                        "  --desktop   keep the results in $XDG_DATA_HOME/zertanki (~/.local/share/zertanki)\n"
                        "              instead of the folder the game is started in\n"
                        "  --help      show this text and exit\n"
                        "  --version   show the version and exit\n");
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("zertanki %s\n", zertanki::programVersion().toUtf8().constData());
            return 0;
        }
    }
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if ((!platform || !*platform) && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
        std::fprintf(stderr, "zertanki: cannot start: no display (neither DISPLAY nor WAYLAND_DISPLAY is set)\n");
        return 1;
    }

    const QtMessageHandler usual = qInstallMessageHandler(startUpMessages);
    QApplication application(argc, argv);
    qInstallMessageHandler(usual);
    zertanki::setUpApplication(application);
    const QString folderProblem = zertanki::enterDataFolder(QApplication::arguments());

    // The results belong to the application: made before the windows, which show them, and outliving them.
    zertanki::ResultsTable results;
    zertanki::TForm1 form1(results);
    form1.adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        form1.move(screen->availableGeometry().center() - form1.rect().center());
    zertanki::finishSetUpAfterFirstFrame(application, form1);
    form1.show();
    if (!folderProblem.isEmpty()) {
        QTimer::singleShot(0, &form1, [&] {
            QMessageBox box(QMessageBox::Warning, zertanki::applicationTitle(), folderProblem, QMessageBox::Ok, &form1);
            zertanki::runModal(box);
        });
    }
    return QApplication::exec();
}
