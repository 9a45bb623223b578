// The settings: their file, their dialog, and the main window's side of each setting.
#include "settings.h"

#include "Unit1.h"
#include "ui/kit/accessibility.h"
#include "play/folders.h"
#include "core/board.h"
#include "core/files.h"
#include "core/slideline.h"
#include "core/statistics.h"
#include "render/bitmap.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <limits>

#include <unistd.h>

namespace zertanki {

// Keeps the player's options in an INI file, offers them in a dialog and puts them into effect in
// the main window. At the start useSettingsFile() loads them and may bring back the last layout;
// later each change in the dialog goes through applySettings(), which puts it into effect and
// saves it. Loading, saving and the dialog all go through this list, so an option needs its entry
// here. A file that cannot be understood is refused and left as it is. The rest runs the clock
// with hundredths, drawn often only while it is in sight.
const std::vector<SettingItem> SettingItems = {
    {&Settings::slideLine, "slide_line", "slideLineBox", "&Сдвигать ряд",
     "Нажатие на плитку в одном ряду или столбце с пустой клеткой сдвигает все плитки между ними; каждая плитка — "
     "один ход"},
    {&Settings::newRecord, "new_record", "newRecordBox", "Новый &рекорд",
     "Сказать, когда игра лучше прежнего лучшего времени или лучшего среднего из 5 на этом поле"},
    {&Settings::rememberLayout, "remember_layout", "rememberLayoutBox", "&Помнить раскладку",
     "Начинать с раскладкой и картинкой прошлого запуска"},
    {&Settings::hundredths, "hundredths", "hundredthsBox", "&Часы с сотыми",
     "Время в строке состояния с сотыми долями секунды"},
    {&Settings::timeFromFirstMove, "time_from_first_move", "timeFromFirstMoveBox", "&Отсчёт с первого хода",
     "Часы идут с первого хода; время до него — осмотр"},
    {&Settings::resizableWindow, "resizable_window", "resizableWindowBox", "Окно &меняет размер",
     "Размер окна можно менять; плитки и числа растут и уменьшаются вместе с ним"},
};

namespace {

// QSettings makes the part before the slash a section of the INI file, so the options and the last
// layout stand in sections of their own.
const QString SettingsGroup = QStringLiteral("settings/");
const QString LayoutKey = QStringLiteral("last_layout/board");
const QString PictureKey = QStringLiteral("last_layout/picture");

// Whether each line is one Qt's INI format writes: a group, a key with its value, a comment, or blank.
bool looksLikeIni(const std::string& bytes)
{
    // An empty file has no line to fail on and passes, so it loads as defaults.
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        // The last line may lack its newline; it then runs to the end of the bytes, and the step
        // past it ends the loop.
        if (end == std::string::npos)
            end = bytes.size();
        std::string_view line(bytes.data() + start, end - start);
        // The carriage return goes too, so a file saved with Windows line ends is accepted.
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.remove_suffix(1);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
        // Emptiness is tested first, since front() and back() need at least one character. A line
        // such as "=true" is refused: it has a value but no key.
        const bool fine = line.empty() || line.front() == ';' || line.front() == '#' ||
                          (line.front() == '[' && line.back() == ']') ||
                          (line.find('=') != std::string_view::npos && line.front() != '=');
        // A zero byte spoils any line, even a comment or one that has a key and a value.
        if (!fine || line.find('\0') != std::string_view::npos)
            return false;
        start = end + 1;
    }
    return true;
}

QString errnoText(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

} // namespace

SettingsFile::SettingsFile(QString path) : path_(std::move(path)) {}

QString SettingsFile::defaultPath()
{
    // No folder gives an empty path, which check() turns into a refusal with a message about the
    // home folder.
    const QString folder = xdgFolder("XDG_CONFIG_HOME", QStringLiteral(".config"));
    return folder.isEmpty() ? QString() : folder + QStringLiteral("/zertanki.conf");
}

// The first problem stays and later ones are dropped, so the player hears the cause and not what
// followed from it.
void SettingsFile::setProblem(const QString& problem)
{
    if (problem_.isEmpty())
        problem_ = problem;
}

// Gives the problem once. As setProblem() does not replace it, one SettingsFile has at most one
// message for the player in its life.
QString SettingsFile::takeProblem()
{
    if (problem_.isEmpty() || problemTaken_)
        return {};
    problemTaken_ = true;
    return problem_;
}

// A refusal is final for this object: refused_ is tested first, so a file refused at loading is
// not written over later, even if it has become readable since. A missing file is no refusal:
// loading then gives defaults and writing creates it.
SettingsFile::State SettingsFile::check()
{
    if (refused_)
        return State::Unusable;
    const auto refuse = [this](const QString& cause) {
        refused_ = true;
        setProblem(QStringLiteral("Файл настроек «%1»: %2. Взяты настройки по умолчанию, и файл не меняется.")
                       .arg(path_, cause));
        return State::Unusable;
    };
    if (path_.isEmpty())
        return refuse(QStringLiteral("не задана домашняя папка (HOME)"));
    try {
        // The type is looked at before anything reads the file: a FIFO or a device is never waited on.
        const ReadOnlyFile file(QFile::encodeName(path_).toStdString());
        switch (file.kind()) {
        case ReadOnlyFile::Kind::Missing: return State::Missing;
        case ReadOnlyFile::Kind::Directory: return refuse(QStringLiteral("это папка"));
        case ReadOnlyFile::Kind::NotRegular: return refuse(QStringLiteral("это не обычный файл"));
        case ReadOnlyFile::Kind::Regular: break;
        }
        // Tested before the buffer is made, so an oversized file costs no memory.
        if (file.size() > MaxSettingsBytes)
            return refuse(QStringLiteral("файл больше %1 КиБ").arg(MaxSettingsBytes / 1024));
        std::string bytes(static_cast<std::size_t>(file.size()), '\0');
        // Cut to what was really read, in case the file became shorter after its size was taken.
        bytes.resize(file.readInto(0, bytes.data(), bytes.size()));
        if (!looksLikeIni(bytes))
            return refuse(QStringLiteral("файл испорчен"));
    } catch (const PlatformError& error) {
        return refuse(QStringLiteral("прочитать нельзя (%1)").arg(QString::fromStdString(error.what())));
    }
    return State::Usable;
}

// Starts from the defaults and replaces only what the file gives in a form that is understood. A
// missing or unusable file gives the defaults whole.
Settings SettingsFile::load()
{
    Settings settings;
    if (check() != State::Usable)
        return settings;
    const QSettings ini(path_, QSettings::IniFormat);
    if (ini.status() != QSettings::NoError) {
        refused_ = true;
        setProblem(QStringLiteral("Файл настроек «%1»: файл испорчен. Взяты настройки по умолчанию, и файл не меняется.")
                       .arg(path_));
        return settings;
    }
    for (const SettingItem& item : SettingItems) {
        const QVariant value = ini.value(SettingsGroup + QLatin1String(item.key));
        // A key the file does not have is no error: that option stays at its default, as with a
        // file written before the option existed.
        if (!value.isValid())
            continue;
        const QString text = value.toString();
        // Only the two exact words count. QVariant's own conversion would take almost any other
        // text as true and hide a typing mistake.
        if (text == QLatin1String("true") || text == QLatin1String("false")) {
            settings.*item.member = text == QLatin1String("true");
            continue;
        }
        // One value not understood: that setting takes its default, the others are kept, and the file, which
        // holds something the player wrote, is not written over.
        refused_ = true;
        setProblem(QStringLiteral("Файл настроек «%1»: значение «%2» у %3 не понято (нужно true или false). "
                                  "Оно взято по умолчанию, и файл не меняется.")
                       .arg(path_, text.left(40), QLatin1String(item.key)));
    }
    return settings;
}

// Goes through check() again, so after load() has refused the file, even for a single value, no
// layout is taken from it.
std::optional<LastLayout> SettingsFile::lastLayout()
{
    if (check() != State::Usable)
        return std::nullopt;
    const QSettings ini(path_, QSettings::IniFormat);
    // "4x5" is 4 columns and 5 rows. A missing key gives an empty string, which splits into one
    // part and so counts as no layout.
    const QStringList board = ini.value(LayoutKey).toString().split(u'x');
    if (board.size() != 2)
        return std::nullopt;
    bool colsRead = false;
    bool rowsRead = false;
    LastLayout layout{board[0].toInt(&colsRead), board[1].toInt(&rowsRead), ini.value(PictureKey).toString()};
    // Both numbers must be whole and from 3 to 10; "4x" and "2x5" are treated as if nothing had
    // been remembered.
    if (!colsRead || !rowsRead || layout.cols < 3 || layout.cols > 10 || layout.rows < 3 || layout.rows > 10)
        return std::nullopt;
    return layout;
}

// Checks the file anew at each write, because it may have been replaced since it was loaded. On
// success the folder and the file exist; on failure the cause is kept for takeProblem().
bool SettingsFile::write(const std::function<void(QSettings&)>& put)
{
    if (check() == State::Unusable)
        return false;
    // Unlike a refusal, a failed write does not set refused_, so the next save tries again.
    const auto fail = [this](const QString& cause) {
        setProblem(QStringLiteral("Настройки не сохранены в «%1»: %2.").arg(path_, cause));
        return false;
    };
    const QString folder = QFileInfo(path_).path();
    std::error_code error;
    // A folder that already exists is no error here.
    std::filesystem::create_directories(QFile::encodeName(folder).toStdString(), error);
    if (error)
        return fail(QStringLiteral("папку «%1» сделать нельзя (%2)").arg(folder, QString::fromStdString(error.message())));
    // QSettings keeps the keys that are not set, so saving the options leaves the layout alone and
    // the other way round.
    QSettings ini(path_, QSettings::IniFormat);
    put(ini);
    // Without sync() the write could wait until the object is destroyed, and status() would tell
    // nothing about it yet.
    ini.sync();
    if (ini.status() == QSettings::NoError)
        return true;
    // Qt names no cause: the folder and the file are asked what stands in the way.
    const QByteArray folderName = QFile::encodeName(folder);
    const QByteArray fileName = QFile::encodeName(path_);
    // errno has to be read straight after the call that set it, before anything else can change
    // it.
    if (::access(folderName.constData(), W_OK) != 0)
        return fail(errnoText(errno));
    // A file that does not exist is not what stands in the way, so its right to be written is
    // asked only when it is there.
    if (::access(fileName.constData(), F_OK) == 0 && ::access(fileName.constData(), W_OK) != 0)
        return fail(errnoText(errno));
    return fail(QStringLiteral("запись не удалась"));
}

bool SettingsFile::save(const Settings& settings)
{
    return write([&](QSettings& ini) {
        for (const SettingItem& item : SettingItems)
            ini.setValue(SettingsGroup + QLatin1String(item.key), settings.*item.member);
    });
}

bool SettingsFile::saveLayout(const LastLayout& layout)
{
    return write([&](QSettings& ini) {
        // Columns first, in the form that lastLayout() splits.
        ini.setValue(LayoutKey, QStringLiteral("%1x%2").arg(layout.cols).arg(layout.rows));
        ini.setValue(PictureKey, layout.picture);
    });
}

SettingsDialog::SettingsDialog(const Settings& settings, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("settingsDialog"));
    setWindowTitle(QStringLiteral("Настройки"));
    setAccessibleName(QStringLiteral("Настройки"));
    setAccessibleDescription(QStringLiteral("Выбор применяется сразу и сохраняется"));
    auto* layout = new QVBoxLayout(this);
    for (const SettingItem& item : SettingItems) {
        auto* box = new QCheckBox(QString::fromUtf8(item.label), this);
        box->setObjectName(QLatin1String(item.objectName));
        box->setAccessibleName(QString::fromUtf8(item.label).remove(u'&'));
        box->setAccessibleDescription(QString::fromUtf8(item.description));
        box->setToolTip(QString::fromUtf8(item.description));
        // Ticked before the signal is connected, so filling the dialog in does not count as a
        // change and saves nothing.
        box->setChecked(settings.*item.member);
        connect(box, &QCheckBox::toggled, this, [this] { emit changed(this->settings()); });
        layout->addWidget(box);
        // The boxes stand in the order of SettingItems; box() and settings() find them by the same
        // index.
        boxes_.push_back(box);
    }
    closeButton = new QPushButton(QStringLiteral("Закрыть"), this);
    closeButton->setObjectName(QStringLiteral("closeButton"));
    closeButton->setAccessibleName(QStringLiteral("Закрыть"));
    closeButton->setDefault(true);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(closeButton, 0, Qt::AlignRight);
    boxes_.front()->setFocus();
}

// Finds the box by the member it stands for; a member that has no entry in SettingItems gives
// null.
QCheckBox* SettingsDialog::box(bool Settings::*member) const
{
    for (std::size_t i = 0; i < SettingItems.size(); ++i)
        if (SettingItems[i].member == member)
            return boxes_[i];
    return nullptr;
}

// Reads the boxes into a fresh Settings, so a member without a box comes out at its default.
Settings SettingsDialog::settings() const
{
    Settings settings;
    for (std::size_t i = 0; i < SettingItems.size(); ++i)
        settings.*SettingItems[i].member = boxes_[i]->isChecked();
    return settings;
}

// Cuts, does not round: 3723456 ms are 372345 hundredths, shown as 01:02:03.45. Below zero it
// shows zero, and from 100 hours on the first field simply grows wider.
QString clockWithHundredths(std::chrono::milliseconds elapsed)
{
    const long long hundredths = std::max<long long>(elapsed.count(), 0) / 10;
    const long long seconds = hundredths / 100;
    return QStringLiteral("%1:%2:%3.%4")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'))
        .arg(hundredths % 100, 2, 10, QLatin1Char('0'));
}

// The main window's side of the settings: the hooks its handlers call.

void TForm1::settingsActionTriggered()
{
    pauseForReading();
    SettingsDialog dialog(settings_, this);
    // Each box takes effect while the dialog is still open, so closing it neither confirms nor
    // undoes anything.
    connect(&dialog, &SettingsDialog::changed, this, [this](const Settings& chosen) {
        guarded(this, [&] { applySettings(chosen); });
    });
    runModal(dialog);
}

void TForm1::applySettings(const Settings& settings)
{
    // Compared before settings_ is replaced. Turning the option on saves the present layout at
    // once; otherwise nothing would be remembered until the next layout is taken.
    const bool layoutNowRemembered = settings.rememberLayout && !settings_.rememberLayout;
    settings_ = settings;
    settingsToController();
    setResizable(settings_.resizableWindow);
    watchClockSight();
    // The clock's rate follows at once; a running clock is redrawn in the new form now, not at its next tick.
    if (Timer1->isActive()) {
        Timer1->start(clockPeriod(ClockPeriodMs));
        Timer1Timer();
    }
    if (settingsFile_) {
        // If the options cannot be saved, the layout is not tried; either failure leads to the
        // same note.
        if (!settingsFile_->save(settings_) || (layoutNowRemembered && !rememberLayoutNow()))
            sayNoteOf(*settingsFile_);
    }
}

// With a null file the options in force stay as they are, and from then on nothing is saved.
void TForm1::useSettingsFile(SettingsFile* file)
{
    // Without a file rememberLayoutNow() writes nothing, so taking the remembered layout below
    // cannot write it back. The file is set once all is loaded.
    settingsFile_ = nullptr;
    if (!file)
        return;
    Settings chosen = file->load();
    settings_ = chosen;
    settingsToController();
    if (chosen.rememberLayout) {
        if (const std::optional<LastLayout> last = file->lastLayout())
            takeLastLayout(*last);
    }
    watchClockSight();
    // Made resizable once the remembered layout has sized it: it opens at the size the layout gives it.
    setResizable(settings_.resizableWindow);
    settingsFile_ = file;
    sayNoteOf(*file);
}

void TForm1::settingsToController()
{
    controller_.setTiming(settings_.timeFromFirstMove ? Timing::FromFirstMove : Timing::FromStart);
    controller_.setTellNewRecords(settings_.newRecord);
}

void TForm1::sayNoteOf(SettingsFile& file)
{
    // Said once the window is up and no flow of boxes runs: never a box of its own.
    if (const QString problem = file.takeProblem(); !problem.isEmpty())
        QTimer::singleShot(0, this, [this, problem] { showNoteWhenFree(problem); });
}

// The board's size is taken even if the picture cannot be opened; the player then gets that size
// with numbers, and a note.
void TForm1::takeLastLayout(const LastLayout& last)
{
    if (!last.picture.isEmpty()) {
        try {
            PictureBitmap = loadBitmapFile(last.picture);
            setPicturePath(last.picture);
            N8->setChecked(false);
            setSurfaceSize(clampToPicture(defaultSize(), PictureBitmap.size()));
        } catch (const std::exception& error) {
            // The text is built now, while the exception still exists; the note itself waits for
            // the event loop.
            QTimer::singleShot(0, this, [this, note = QStringLiteral("Картинку «%1» открыть нельзя (%2): поле с числами.")
                                                         .arg(last.picture, QString::fromStdString(error.what()))] {
                showNoteWhenFree(note);
            });
        }
    }
    takeLayoutOf(solvedPosition(last.cols, last.rows));
}

// True also when there is nothing to remember, so false means a failed write, and that there is a
// file to ask for the problem.
bool TForm1::rememberLayoutNow()
{
    if (!settingsFile_ || !settings_.rememberLayout)
        return true;
    // In number mode the picture is saved empty, which takeLastLayout() reads as no picture to
    // load.
    return settingsFile_->saveLayout({Cols, Rows, numberMode() ? QString() : picturePath_});
}

void TForm1::layoutTaken()
{
    if (!rememberLayoutNow())
        sayNoteOf(*settingsFile_);
}

// True means the press was dealt with here. False means that nothing was moved: the option is off,
// or fewer than two tiles would slide.
bool TForm1::slideLineTo(int cell)
{
    if (!settings_.slideLine)
        return false;
    const std::vector<int> line = lineToSlide(currentPosition(), cell);
    if (line.size() < 2)
        return false;
    QStringList tiles;
    for (const int from : line) {
        // Read before the move, which takes the tile out of this cell.
        tiles.append(QString::number(currentPosition().tileAt(from)));
        controller_.move(from);
        // The game may have ended with this move; nothing is moved after the finish.
        if (!controller_.session().running())
            return true;
    }
    announce(centralWidget(), QStringLiteral("Сдвинуты плитки %1").arg(tiles.join(QStringLiteral(", "))));
    return true;
}

// Follows the screen: 60 Hz gives 1000 / 60 = 16 ms, 144 Hz gives 6. Above 250 Hz it stays at 4,
// and a slow screen gets at most the ordinary clock's period. The negated test also catches a rate
// that is not a number, along with zero or less.
int hundredthsPeriod(double refreshRate)
{
    if (!(refreshRate > 0))
        return HundredthsPeriodMs;
    return std::clamp(static_cast<int>(1000.0 / refreshRate), 4, ClockPeriodMs);
}

namespace {

// Tells the window when it may have come into or gone out of sight: shown, hidden, minimized or restored, or its
// native window exposed or not (on another desktop, unmapped).
class SightWatcher : public QObject {
public:
    // Made a child of the window, so it goes when the window goes and its reference does not
    // outlive it.
    SightWatcher(QWidget& window, std::function<void()> changed)
        : QObject(&window), window_(window), changed_(std::move(changed))
    {
        window_.installEventFilter(this);
        watchNativeWindow();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Show:
            // The native window may not exist before the first show, so it is looked for again
            // here.
            watchNativeWindow();
            changed_();
            break;
        case QEvent::Hide:
        case QEvent::WindowStateChange:
        case QEvent::Expose:
            changed_();
            break;
        default:
            break;
        }
        // It only watches: the event goes on to its receiver in each case.
        return QObject::eventFilter(watched, event);
    }

private:
    void watchNativeWindow()
    {
        QWindow* native = window_.windowHandle();
        // Expose events come to the native window and not to the widget, so it needs a filter of
        // its own. If it is replaced, the new one gets the filter; the QPointer turns null when
        // the old one is deleted.
        if (native && native != watched_) {
            native->installEventFilter(this);
            watched_ = native;
        }
    }

    QWidget& window_;
    std::function<void()> changed_;
    QPointer<QWindow> watched_;
};

} // namespace

// The watcher is made once; later calls, as from applySettings(), change nothing.
void TForm1::watchClockSight()
{
    if (!clockSightWatcher_)
        clockSightWatcher_ = new SightWatcher(*this, [this] { guarded(this, [&] { clockSightChanged(); }); });
}

bool TForm1::clockInSight() const
{
    // Qt counts a minimized window as visible, so that is tested apart. Before the native window
    // exists the clock counts as out of sight.
    return isVisible() && !isMinimized() && windowHandle() && windowHandle()->isExposed();
}

// Restarts the timer only if the period differs, since each start begins the wait anew and
// frequent events would otherwise put off the tick.
void TForm1::clockSightChanged()
{
    // Drawn at the screen's rate only while it can be seen; out of sight it ticks as the seconds clock does and
    // draws nothing, and back in sight it is drawn at once.
    if (Timer1->isActive() && Timer1->interval() != clockPeriod(ClockPeriodMs)) {
        Timer1->start(clockPeriod(ClockPeriodMs));
        Timer1Timer();
    }
}

// Takes the ordinary clock's period and gives it back unless hundredths are both wanted and in
// sight.
int TForm1::clockPeriod(int milliseconds) const
{
    if (!settings_.hundredths || !clockInSight())
        return milliseconds;
    return hundredthsPeriod(screen() ? screen()->refreshRate() : 0.0);
}

// False leaves the clock to the caller, when hundredths are off or no game runs. Out of sight it
// returns true without drawing, so the caller has nothing to draw either.
bool TForm1::showClockWithHundredths()
{
    if (!settings_.hundredths || !controller_.session().running())
        return false;
    if (!clockInSight())
        return true;
    QString text = QString::fromUtf8(TimeLabel);
    if (controller_.session().inspecting())
        text += QString::fromUtf8(InspectionLabel);
    StatusBar1->setPanelText(0, text + clockWithHundredths(controller_.game().elapsed()));
    return true;
}

} // namespace zertanki
