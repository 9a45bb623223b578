// Start-up: the command line (which may only solve positions), the application, its results table, the main window with its dialogs, then the
// event loop.
#include "Unit1.h"
#include "help.h"
#include "hint.h"
#include "solvecommand.h"
#include "startup.h"

#include <QCommandLineParser>
#include <QSessionManager>
#include <QSocketNotifier>

#include <QApplication>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <thread>

#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The signals that end a session, and Ctrl+C. They are blocked in every thread and taken by one thread of their own that
// waits for them, so that none of Qt's threads is ever interrupted in a call; it tells the event loop through a
// socket pair.
sigset_t endingSignals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    // Ctrl+C in the terminal the game was started from keeps the running game as the session's end does.
    sigaddset(&set, SIGINT);
    return set;
}

int signalPipe[2] = {-1, -1};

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
    // Past a file-size limit (ulimit -f) a write fails with EFBIG and is reported; the default would kill the game
    // in the middle of a save, or of writing a table the hint could have kept in memory.
    std::signal(SIGXFSZ, SIG_IGN);

    // Read before any application object exists: --help, --version and --solve need no display.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("A sliding-tile puzzle."));
    const QCommandLineOption desktop(QStringLiteral("desktop"),
                                     QStringLiteral("Keep the results and the history in $XDG_DATA_HOME/zertanki "
                                                    "(~/.local/share/zertanki) instead of the folder the game is "
                                                    "started in."));
    const QCommandLineOption solve(QStringLiteral("solve"),
                                   QStringLiteral("Print the moves that solve each POSITION given, or each line of the "
                                                  "standard input when none is given, then exit: the number of moves "
                                                  "and the moves in the players' notation (shortest on boards of at "
                                                  "most 16 cells). Example: zertanki --solve \"8 2 0/4 6 1/3 7 5\""));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this text and exit."));
    const QCommandLineOption version(QStringLiteral("version"), QStringLiteral("Show the version and exit."));
    parser.addOptions({desktop, solve, help, version});
    parser.addPositionalArgument(QStringLiteral("POSITION"),
                                 QStringLiteral("With --solve: a position, rows split by '/', tiles by spaces, 0 the "
                                                "empty cell."),
                                 QStringLiteral("[POSITION...]"));
    // Options of Qt's own (-platform, -style …) are left to the application: an unknown option is no error here.
    parser.parse(arguments);
    if (parser.isSet(help)) {
        // Without an application object the parser cannot name the program itself.
        const QString text = parser.helpText().trimmed().replace(QStringLiteral("<executable_name>"), QStringLiteral("zertanki"));
        std::printf("%s\n", text.toUtf8().constData());
        return 0;
    }
    if (parser.isSet(version)) {
        std::printf("zertanki %s\n", zertanki::programVersion().toUtf8().constData());
        return 0;
    }
    if (parser.isSet(solve)) {
        std::vector<std::string> positions;
        for (const QString& position : parser.positionalArguments())
            positions.push_back(position.toStdString());
        zertanki::Solver solver(zertanki::solverCacheFolder());
        return zertanki::runSolve(positions, std::cin, std::cout, std::cerr, solver);
    }
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    const bool platformChosen = (platform && *platform) || arguments.contains(QStringLiteral("-platform"));
    if (!platformChosen && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
        std::fprintf(stderr, "zertanki: cannot start: no display (neither DISPLAY nor WAYLAND_DISPLAY is set)\n");
        return 1;
    }

    // Blocked before Qt starts its threads, which inherit the mask.
    const sigset_t ending = endingSignals();
    ::pthread_sigmask(SIG_BLOCK, &ending, nullptr);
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
    // The session ending (the session manager, SIGTERM, SIGHUP) keeps a running game for the next start, as
    // closing the window does.
    QObject::connect(&application, &QGuiApplication::commitDataRequest, &form1,
                     [&form1](QSessionManager&) { form1.keepUnfinishedGame(zertanki::TForm1::KeepFailure::ToStandardError); });
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) == 0) {
        auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &form1);
        QObject::connect(notifier, &QSocketNotifier::activated, &form1, [&form1] {
            char byte = 0;
            [[maybe_unused]] const ssize_t read = ::read(signalPipe[0], &byte, 1);
            // A game that could not be kept is said on standard error and in the exit status, never in a box
            // that would keep the process waiting.
            const bool kept = form1.keepUnfinishedGame(zertanki::TForm1::KeepFailure::ToStandardError);
            QCoreApplication::exit(kept ? 0 : 1);
        });
        std::thread([ending] {
            for (int signal = 0; ::sigwait(&ending, &signal) == 0;) {
                const char byte = 1;
                [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
            }
        }).detach();
    }
    form1.show();
    if (!folderProblem.isEmpty()) {
        QTimer::singleShot(0, &form1, [&] {
            QMessageBox box(QMessageBox::Warning, zertanki::applicationTitle(), folderProblem, QMessageBox::Ok, &form1);
            zertanki::runModal(box);
        });
    }
    return QApplication::exec();
}
