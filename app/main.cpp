// Start-up: the command line (which may only solve positions), the application, its results table, the main window with its dialogs, then the
// event loop.
#include "ui/Unit1.h"
#include "core/errors.h"
#include "ui/help.h"
#include "play/hintsearch.h"
#include "solvecommand.h"
#include "startup.h"

#include <QCommandLineParser>
#include <QSessionManager>
#include <QSocketNotifier>

#include <QApplication>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <thread>

#include <fcntl.h>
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

// Qt's own options, which QApplication takes out of the arguments itself (with one dash or two): no unknown
// option here, and no position after --solve.
struct QtOption {
    enum class Value { None, Following, Joined };
    const char* name;
    // Following: the next argument, or after "=".
    Value value;
};
constexpr QtOption QtOptions[] = {
    {"platform", QtOption::Value::Following},     {"platformpluginpath", QtOption::Value::Following},
    {"platformtheme", QtOption::Value::Following}, {"plugin", QtOption::Value::Following},
    {"qwindowgeometry", QtOption::Value::Following}, {"geometry", QtOption::Value::Following},
    {"qwindowicon", QtOption::Value::Following},  {"icon", QtOption::Value::Following},
    {"qwindowtitle", QtOption::Value::Following}, {"title", QtOption::Value::Following},
    {"display", QtOption::Value::Following},      {"name", QtOption::Value::Following},
    {"session", QtOption::Value::Following},      {"style", QtOption::Value::Following},
    {"stylesheet", QtOption::Value::Following},   {"qmljsdebugger", QtOption::Value::Joined},
    {"reverse", QtOption::Value::None},           {"widgetcount", QtOption::Value::None},
    {"nograb", QtOption::Value::None},            {"dograb", QtOption::Value::None},
    {"sync", QtOption::Value::None},              {"testability", QtOption::Value::None}};

// The Qt option an argument names ("-platform", "--style=fusion"), or null.
const QtOption* qtOption(const QString& argument)
{
    if (!argument.startsWith(u'-'))
        return nullptr;
    const QString name = argument.mid(argument.startsWith(QStringLiteral("--")) ? 2 : 1);
    const qsizetype equals = name.indexOf(u'=');
    for (const QtOption& option : QtOptions) {
        if (name.left(equals) != QLatin1String(option.name))
            continue;
        const bool fits = equals < 0 ? option.value != QtOption::Value::Joined : option.value != QtOption::Value::None;
        return fits ? &option : nullptr;
    }
    return nullptr;
}

const char* const UsageText = "Использование: zertanki [--desktop]\n"
                              "               zertanki [--seconds С] --solve [ПОЗИЦИЯ…]\n"
                              "               zertanki --help | --version\n";

const char* const HelpText =
    "Параметры:\n"
    "  --desktop   хранить результаты и историю игр в $XDG_DATA_HOME/zertanki\n"
    "              (~/.local/share/zertanki), а не в папке, из которой запущена игра\n"
    "  --solve     вывести решение каждой ПОЗИЦИИ, а если ни одной не дано — каждой\n"
    "              строки стандартного ввода (пустые пропускаются), и выйти; окно\n"
    "              не открывается. Ответ — строка: число ходов, пробел и ходы\n"
    "              (U D L R — куда едет плитка, число после буквы повторяет её),\n"
    "              для собранной позиции — 0; на полях до 16 клеток решения\n"
    "              кратчайшие. Неверная позиция получает ответ «- причина».\n"
    "              Все аргументы после --solve — позиции (перед ними можно\n"
    "              поставить --). Пока ответ ищется дольше секунды, раз в секунду\n"
    "              на стандартный вывод ошибок выводится, как далеко зашёл поиск.\n"
    "              Код выхода 1, если позиция отвергнута или ответ не записан.\n"
    "  --seconds С на полях больше 16 клеток искать решение С секунд (по умолчанию\n"
    "              1) и вывести самое короткое найденное\n"
    "  -h, --help  показать эту справку и выйти\n"
    "  --version   показать версию и выйти\n"
    "\n"
    "ПОЗИЦИЯ: строки через «/», плитки через пробел, 0 — пустая клетка.\n"
    "Пример: zertanki --solve \"8 2 0/4 6 1/3 7 5\"\n";

// What the command line asks for.
struct CommandLine {
    enum class Action { Play, Help, Version, Solve, Refused };
    Action action = Action::Play;
    std::vector<std::string> positions;
    // Why the command line was refused.
    QString refusal;
    bool platformGiven = false;
    // Started from the desktop menu: the data kept in the player's data folder.
    bool desktop = false;
    // How long a board of more than 16 cells is searched.
    std::chrono::milliseconds seconds = zertanki::Solver::DefaultTime;
};

// Options may come in any order before --solve; every argument after it is a position, even one that starts
// with a minus ("-1 2 3/4 5 6/7 0 8" is refused as a position, with its cause), and a first "--" ends the
// options wherever it stands. A position is taken from argv as it is, bytes and all.
CommandLine readCommandLine(int argc, char* argv[])
{
    CommandLine line;
    QCommandLineParser parser;
    const QCommandLineOption desktop(QStringLiteral("desktop"));
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringLiteral("version"));
    parser.addOptions({desktop, help, version});
    const QString program = argc > 0 ? QString::fromLocal8Bit(argv[0]) : QStringLiteral("zertanki");
    QStringList options{program};
    bool solve = false;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const QString argument = QString::fromLocal8Bit(argv[i]);
        if (!optionsEnded && argument == u"--") {
            optionsEnded = true;
        } else if (solve || optionsEnded || !argument.startsWith(u'-') || argument == u"-") {
            line.positions.emplace_back(argv[i]);
        } else if (argument == u"--solve") {
            solve = true;
        } else if (argument == u"--seconds" || argument.startsWith(u"--seconds=")) {
            const QString value = argument.contains(u'=')   ? argument.section(u'=', 1)
                                  : i + 1 < argc            ? QString::fromLocal8Bit(argv[++i])
                                                            : QString();
            bool number = false;
            const double seconds = value.toDouble(&number);
            // A day at most: the search keeps only what fits its memory long before that.
            if (!number || !(seconds > 0) || seconds > 86400) {
                line.action = CommandLine::Action::Refused;
                line.refusal = QStringLiteral("у параметра «--seconds» неверное число секунд «%1»").arg(value);
                return line;
            }
            line.seconds = std::chrono::milliseconds(static_cast<long long>(seconds * 1000 + 0.5));
        } else if (const QtOption* option = qtOption(argument)) {
            line.platformGiven = line.platformGiven || option->name == std::string_view("platform");
            if (option->value == QtOption::Value::Following && !argument.contains(u'='))
                ++i;
        } else if (parser.parse({program, argument})) {
            options << argument;
        } else {
            line.action = CommandLine::Action::Refused;
            line.refusal = parser.unknownOptionNames().isEmpty()
                               ? QStringLiteral("у параметра «%1» не бывает значения").arg(argument.section(u'=', 0, 0))
                               : QStringLiteral("неизвестный параметр «%1»").arg(argument);
            return line;
        }
    }
    parser.parse(options);
    line.desktop = parser.isSet(desktop);
    if (parser.isSet(help))
        line.action = CommandLine::Action::Help;
    else if (parser.isSet(version))
        line.action = CommandLine::Action::Version;
    else if (solve)
        line.action = CommandLine::Action::Solve;
    return line;
}

// Prints text on the standard output and returns the exit status: text that could not be written is an error
// the caller hears of (`zertanki --help > /dev/full`).
int printed(const QString& text)
{
    errno = 0;
    const char* failed = std::fputs(text.toUtf8().constData(), stdout) < 0 ? "fputs"
                         : std::fflush(stdout) != 0                         ? "fflush"
                                                                            : nullptr;
    if (!failed)
        return 0;
    const int code = errno != 0 ? errno : EIO;
    std::fprintf(stderr, "zertanki: стандартный вывод не записан (%s): %s\n", failed,
                 zertanki::InOutError::fromErrno(code).what());
    return 1;
}

// A standard stream that was closed before the start is opened on /dev/null, read-only: a file the game opens
// later can never take its number and receive the answers or the messages, and a write to it fails and is told.
void keepStandardStreamsApart()
{
    for (int fd = 0; fd <= 2; ++fd)
        if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
            const int opened = ::open("/dev/null", O_RDONLY);
            if (opened != fd && opened >= 0)
                ::close(opened);
        }
}

} // namespace

int main(int argc, char* argv[])
{
    // Past a file-size limit (ulimit -f) a write fails with EFBIG and is reported; the default would kill the game
    // in the middle of a save, or of writing a table the hint could have kept in memory.
    std::signal(SIGXFSZ, SIG_IGN);

    keepStandardStreamsApart();

    // Read before any application object exists: --help, --version, --solve and a wrong command line need no
    // display.
    const CommandLine commandLine = readCommandLine(argc, argv);
    switch (commandLine.action) {
    case CommandLine::Action::Refused:
        std::fprintf(stderr, "zertanki: %s\n%sПодробнее: zertanki --help\n", commandLine.refusal.toUtf8().constData(),
                     UsageText);
        return 2;
    case CommandLine::Action::Help:
        return printed(QStringLiteral("Зертанки — головоломка с передвижными плитками.\n\n%1\n%2")
                           .arg(QString::fromUtf8(UsageText), QString::fromUtf8(HelpText)));
    case CommandLine::Action::Version:
        return printed(QStringLiteral("zertanki %1\n").arg(zertanki::programVersion()));
    case CommandLine::Action::Solve: {
        zertanki::Solver solver(zertanki::solverCacheFolder());
        return zertanki::runSolve(commandLine.positions, std::cin, std::cout, std::cerr, solver, commandLine.seconds);
    }
    case CommandLine::Action::Play:
        break;
    }
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    const bool platformChosen = (platform && *platform) || commandLine.platformGiven;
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
    const QString folderProblem = zertanki::enterDataFolder(commandLine.desktop);

    // The results belong to the application: made before the windows, which show them, and outliving them.
    zertanki::ResultsTable results;
    zertanki::SettingsFile settings(zertanki::SettingsFile::defaultPath());
    zertanki::TForm1 form1(results);
    form1.useSettingsFile(&settings);
    form1.adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        form1.move(screen->availableGeometry().center() - form1.rect().center());
    // The session ending (the session manager, SIGTERM, SIGHUP) keeps a running game for the next start, as
    // closing the window does.
    QObject::connect(&application, &QGuiApplication::commitDataRequest, &form1,
                     [&form1](QSessionManager&) {
                         form1.controller().keep(zertanki::GameController::KeepFailure::ToStandardError);
                     });
    // Until the window is up, an ending signal waits blocked; it is heard as soon as the listener starts.
    zertanki::finishSetUpAfterFirstFrame(application, form1, [&form1, ending] {
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) == 0) {
            auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &form1);
            QObject::connect(notifier, &QSocketNotifier::activated, &form1, [&form1] {
                char byte = 0;
                [[maybe_unused]] const ssize_t read = ::read(signalPipe[0], &byte, 1);
                // A game that could not be kept is said on standard error and in the exit status, never in a box
                // that would keep the process waiting.
                const bool kept = form1.controller().keep(zertanki::GameController::KeepFailure::ToStandardError);
                QCoreApplication::exit(kept ? 0 : 1);
            });
            std::thread([ending] {
                for (int signal = 0; ::sigwait(&ending, &signal) == 0;) {
                    const char byte = 1;
                    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
                }
            }).detach();
        }
    });
    form1.show();
    if (!folderProblem.isEmpty()) {
        QTimer::singleShot(0, &form1, [&] {
            QMessageBox box(QMessageBox::Warning, zertanki::applicationTitle(), folderProblem, QMessageBox::Ok, &form1);
            zertanki::runModal(box);
        });
    }
    return QApplication::exec();
}
