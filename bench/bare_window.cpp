// The yardstick for the game's start-up: a bare Qt main window with what any such window's first frame pays
// for, a menu bar and a line of text, and nothing of the game's.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Qt"));
    window.menuBar()->addMenu(QStringLiteral("Файл"))->addAction(QStringLiteral("Выход"));
    window.setCentralWidget(new QLabel(QStringLiteral("Время:")));
    window.resize(579, 615);
    window.show();
    return QApplication::exec();
}
