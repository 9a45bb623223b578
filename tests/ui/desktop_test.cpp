// What the desktop shows of the game: its icon on every window, and where the picture dialog opens.
#include "ui/startup.h"
#include "ui_fixture.h"

#include <QApplication>
#include <QFileDialog>

namespace zertanki {
namespace {

using namespace testing;

class DesktopTest : public WindowsTest {
protected:
    DesktopTest() : home(qgetenv("HOME")) { qputenv("HOME", QFile::encodeName(fakeHome.path())); }
    ~DesktopTest() override { qputenv("HOME", home); }

    // Answers the next picture dialog by choosing path, and notes the folder it opened in.
    void ChooseAndNoteFolder(const QString& path, QString& openedIn)
    {
        script.then([path, &openedIn](QDialog& dialog) {
            auto& files = static_cast<QFileDialog&>(dialog);
            openedIn = files.directory().absolutePath();
            files.selectFile(path);
            return static_cast<int>(QDialog::Accepted);
        });
    }

    QTemporaryDir fakeHome;
    QByteArray home;
};

TEST_F(DesktopTest, EveryWindowCarriesTheGamesIcon)
{
    setUpApplication(*qApp);
    for (QWidget* window : std::initializer_list<QWidget*>{form1.get(), form2, form3}) {
        EXPECT_FALSE(window->windowIcon().isNull()) << window->objectName().toStdString();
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
    ChooseAndNoteFolder(picture, first);
    script.thenOk(); // the file does not exist
    form1->N2->trigger();
    ChooseAndNoteFolder(picture, second);
    script.thenOk();
    form1->N2->trigger();
    EXPECT_EQ(first, QDir(pictures).absolutePath());
    EXPECT_EQ(second, QDir(elsewhere.path()).absolutePath());
}

} // namespace
} // namespace zertanki
