// The player's settings: each one changes a rule of the game as first made, and all of them off is that game
// exactly; kept in Qt's INI settings file, and changed in a dialog of their own.
#pragma once

#include "core/history.h"
#include "play/records.h"

#include <QDialog>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QCheckBox;
class QPushButton;
class QSettings;

namespace zertanki {

struct Settings {
    // "Сдвигать ряд": a press on a tile in the empty cell's row or column slides every tile between them.
    bool slideLine = false;
    // "Новый рекорд": a ranked game that beats the board's best time or best average of 5 is told so.
    bool newRecord = false;
    // "Помнить раскладку": the game starts with the last run's layout and picture.
    bool rememberLayout = false;
    // "Часы с сотыми": the status bar's clock shows hundredths.
    bool hundredths = false;
    // "Отсчёт с первого хода": the clock starts with the first move; the time before is inspection.
    bool timeFromFirstMove = false;
    // "Окно меняет размер": the window may be resized, the board scaled with it.
    bool resizableWindow = false;

    bool operator==(const Settings&) const = default;
};

// One setting as the file and the dialog know it.
struct SettingItem {
    bool Settings::*member;
    // Its key in the file's [settings] group.
    const char* key;
    // Its check box: the object's name, the label with its Alt letter, and what a screen reader is told of it.
    const char* objectName;
    const char* label;
    const char* description;
};
extern const std::vector<SettingItem> SettingItems;

// The last run's layout and picture, for "Помнить раскладку"; no picture is numbers.
struct LastLayout {
    int cols = 4;
    int rows = 4;
    QString picture;

    bool operator==(const LastLayout&) const = default;
};

// The settings file, $XDG_CONFIG_HOME/zertanki/zertanki.conf (~/.config/zertanki/zertanki.conf), in Qt's INI
// format. Only a regular file of at most MaxSettingsBytes is read; one that is damaged, cannot be read, or cannot
// be written gives the defaults and a problem, and is never written over in that run.
class SettingsFile {
public:
    static constexpr std::uint64_t MaxSettingsBytes = 64 * 1024;

    explicit SettingsFile(QString path);
    // Where the settings are kept by the XDG rules; empty when HOME is not an absolute path either.
    static QString defaultPath();
    const QString& path() const { return path_; }

    // The settings in the file; a missing file is the defaults, and so is every setting that cannot be read.
    Settings load();
    // The layout kept by the last run, or none (not kept, or not a layout of 3 to 10 columns and rows).
    std::optional<LastLayout> lastLayout();
    // Write the settings, or the layout, beside whatever else the file holds; false when it could not be.
    bool save(const Settings& settings);
    bool saveLayout(const LastLayout& layout);

    // What went wrong with the file, in Russian with its cause; given once a run, empty after that or when
    // nothing did.
    QString takeProblem();

private:
    enum class State { Missing, Usable, Unusable };
    State check();
    bool write(const std::function<void(QSettings&)>& put);
    void setProblem(const QString& problem);

    QString path_;
    QString problem_;
    bool problemTaken_ = false;
    // A file found damaged or unreadable is left as it is: the player may still want what it holds.
    bool refused_ = false;
};

// The dialog: a check box a setting, each applied the moment it changes.
class SettingsDialog : public QDialog {
    Q_OBJECT
public:
    explicit SettingsDialog(const Settings& settings, QWidget* parent = nullptr);
    Settings settings() const;
    QCheckBox* box(bool Settings::*member) const;

    QPushButton* closeButton;

signals:
    void changed(const Settings& settings);

private:
    std::vector<QCheckBox*> boxes_;
};

// The status bar's clock with hundredths: "00:00:04.74", hours, minutes and seconds of two digits each.
QString clockWithHundredths(std::chrono::milliseconds elapsed);
// How often the clock with hundredths is drawn on a screen whose rate is not known: 60 frames a second.
inline constexpr int HundredthsPeriodMs = 16;
// How often it is drawn on a screen refreshed refreshRate times a second: once a frame (the period rounded down,
// so that no frame is missed), between 4 ms and the seconds clock's 50 ms.
int hundredthsPeriod(double refreshRate);

} // namespace zertanki
