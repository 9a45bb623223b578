// Start-up: the application, its title, the three windows in order, then the event loop.
#include "Unit1.h"
#include "Unit2.h"
#include "Unit3.h"
#include "startup.h"

#include <QApplication>
#include <QScreen>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    zertanki::SetUpApplication(application);
    zertanki::EnterDataFolder(QApplication::arguments());

    zertanki::TForm1 form1;
    zertanki::TForm2 form2(&form1);
    zertanki::TForm3 form3(&form1);
    form1.AttachDialogs(&form2, &form3);
    form1.adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        form1.move(screen->availableGeometry().center() - form1.rect().center());
    form1.show();
    return QApplication::exec();
}
