// Start-up: the application, its results table, the main window with its dialogs, then the event loop.
#include "Unit1.h"
#include "startup.h"

#include <QApplication>
#include <QScreen>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    zertanki::setUpApplication(application);
    zertanki::enterDataFolder(QApplication::arguments());

    // The results belong to the application: made before the windows, which show them, and outliving them.
    zertanki::ResultsTable results;
    zertanki::TForm1 form1(results);
    form1.adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        form1.move(screen->availableGeometry().center() - form1.rect().center());
    form1.show();
    return QApplication::exec();
}
