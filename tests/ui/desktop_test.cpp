// What the desktop shows of the game: its icon on every window, and where the picture dialog opens.
#include "app/startup.h"
#include "play/folders.h"
#include "ui_fixture.h"

#include <QApplication>
#include <QFileDialog>

namespace zertanki {
namespace {

using namespace testing;

// Checks the window icons, the folder the picture dialog opens in, and the choice of the data
// folder. The fixture points HOME at a temporary folder for its tests, and scripted answers note
// where the file dialog opened. The data folder tests do without the fixture and hold an
// EnvironmentKept instead, because they change the variables and the working folder themselves.
// All of that belongs to the whole process, so it has to be put back for the tests that follow.
class DesktopTest : public WindowsTest {
protected:
    DesktopTest() : home(qgetenv("HOME")) { qputenv("HOME", QFile::encodeName(fakeHome.path())); }
    ~DesktopTest() override { qputenv("HOME", home); }

    // Answers the next picture dialog by choosing path, and notes the folder it opened in.
    void chooseAndNoteFolder(const QString& path, QString& openedIn)
    {
        script.then([path, &openedIn](QDialog& dialog) {
            // The cast is unchecked, so this answer must be queued where a file dialog is the next
            // one to open.
            auto& files = static_cast<QFileDialog&>(dialog);
            openedIn = files.directory().absolutePath();
            files.selectFile(path);
            return static_cast<int>(QDialog::Accepted);
        });
    }

    // Declared before home and destroyed after the destructor's body, so HOME no longer names the
    // folder when it is deleted.
    QTemporaryDir fakeHome;
    QByteArray home;
};

TEST_F(DesktopTest, EveryWindowCarriesTheGamesIcon)
{
    setUpApplication(*qApp);
    finishSetUp(*qApp);
    for (QWidget* window : std::initializer_list<QWidget*>{form1.get(), form2, form3}) {
        EXPECT_FALSE(window->windowIcon().isNull()) << window->objectName().toStdString();
        // An icon can be non-null and still yield no picture, so one size is actually drawn.
        EXPECT_FALSE(window->windowIcon().pixmap(48, 48).isNull());
    }
}

TEST_F(DesktopTest, ThePictureDialogOpensInPicturesThenWhereTheLastPictureCameFrom)
{
    const QString pictures = fakeHome.filePath(QStringLiteral("Pictures"));
    ASSERT_TRUE(QDir().mkpath(pictures));
    QTemporaryDir elsewhere;
    const QString picture = elsewhere.filePath(QStringLiteral("not-a-picture.bmp"));
    QString first;
    QString second;
    // Queued before trigger(), because the dialogs open and are answered inside it; first is
    // filled by reference on the way.
    chooseAndNoteFolder(picture, first);
    script.thenOk(); // the file does not exist
    form1->N2->trigger();
    chooseAndNoteFolder(picture, second);
    script.thenOk();
    form1->N2->trigger();
    EXPECT_EQ(first, QDir(pictures).absolutePath());
    // The folder is remembered from the choice itself, even though loading the picture failed.
    EXPECT_EQ(second, QDir(elsewhere.path()).absolutePath());
}

// Keeps the environment and the working folder of a test that changes them.
class EnvironmentKept {
public:
    EnvironmentKept() : data_(qgetenv("XDG_DATA_HOME")), home_(qgetenv("HOME")), folder_(QDir::currentPath()) {}
    ~EnvironmentKept()
    {
        // A null array means the variable was not set, so it is removed again instead of being
        // left empty.
        data_.isNull() ? qunsetenv("XDG_DATA_HOME") : qputenv("XDG_DATA_HOME", data_);
        qputenv("HOME", home_);
        QDir::setCurrent(folder_);
    }
    EnvironmentKept(const EnvironmentKept&) = delete;
    EnvironmentKept& operator=(const EnvironmentKept&) = delete;

private:
    QByteArray data_;
    QByteArray home_;
    QString folder_;
};

// A null value removes the variable, while an empty string leaves it set but empty; the cases
// below use both.
void setOrUnset(const char* name, const char* value)
{
    value ? qputenv(name, value) : qunsetenv(name);
}

TEST(DesktopDataFolder, FollowsTheXdgRules)
{
    EnvironmentKept kept;
    struct Case {
        const char* data;
        const char* home;
        const char* folder;
    };
    // An absolute XDG_DATA_HOME wins. A relative, empty or unset one is passed over for
    // .local/share under HOME, where a trailing slash must not be doubled. Without an absolute
    // HOME as well there is no folder, and the result is empty.
    for (const Case& c : {Case{"/data", "/home/me", "/data/zertanki"}, Case{"relative", "/home/me",
                          "/home/me/.local/share/zertanki"}, Case{"", "/home/me", "/home/me/.local/share/zertanki"},
                          Case{nullptr, "/home/me/", "/home/me/.local/share/zertanki"}, Case{nullptr, nullptr, ""},
                          Case{nullptr, "relative", ""}}) {
        setOrUnset("XDG_DATA_HOME", c.data);
        setOrUnset("HOME", c.home);
        EXPECT_EQ(desktopDataFolder(), QString::fromLatin1(c.folder)) << (c.data ? c.data : "unset");
    }
}

TEST(DesktopDataFolder, IsEnteredAndMadeWhenMissingOnlyWithTheOption)
{
    EnvironmentKept kept;
    QTemporaryDir home;
    qunsetenv("XDG_DATA_HOME");
    qputenv("HOME", QFile::encodeName(home.path()));
    const QString started = QDir::currentPath();
    // An empty answer means no complaint, both when nothing was to be done and when the folder was
    // entered.
    EXPECT_EQ(enterDataFolder(false), QString());
    EXPECT_EQ(QDir::currentPath(), started);
    EXPECT_EQ(enterDataFolder(true), QString());
    EXPECT_EQ(QDir::currentPath(), QDir(home.path()).filePath(QStringLiteral(".local/share/zertanki")));
}

TEST(DesktopDataFolder, AFolderThatCannotBeUsedIsNamedWithItsCauseAndTheGameStaysWhereItStarted)
{
    EnvironmentKept kept;
    QTemporaryDir home;
    qunsetenv("XDG_DATA_HOME");
    const QString started = QDir::currentPath();
    const bool desktop = true;

    qunsetenv("HOME");
    EXPECT_TRUE(enterDataFolder(desktop).contains(QStringLiteral("HOME")));

    // A file where the folder would be.
    qputenv("HOME", QFile::encodeName(home.path()));
    // The parents are made first, so that the file is the only thing in the way.
    ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral(".local/share")));
    QFile blocker(QDir(home.path()).filePath(QStringLiteral(".local/share/zertanki")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString said = enterDataFolder(desktop);
    EXPECT_TRUE(said.contains(blocker.fileName())) << said.toStdString();
    EXPECT_TRUE(said.contains(started)) << "where the results go instead";
    EXPECT_EQ(QDir::currentPath(), started);
}

} // namespace
} // namespace zertanki
