// How to play and the box about the program.
#include "help.h"

#include "ui/kit/look.h"

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace zertanki {
namespace {

// Provides the help window, whose list of keys is gathered from the live menus, and the box about
// the program. commandKeys walks the menu bar and addKeys descends into each menu, adding one HTML
// table row for every command that has a shortcut. HelpWindow puts these rows into its text each
// time it is shown, so a changed shortcut or menu appears at the next opening.
void addKeys(QString& rows, const QMenu& menu, const QString& path)
{
    for (QAction* action : menu.actions()) {
        // The ampersand marks the access key in a menu text and would otherwise show up in the
        // help: "&Open" becomes "Open".
        const QString name = QString(action->text()).remove(u'&');
        if (action->menu()) {
            // The path grows on the way down: a command C in submenu B of menu A is listed as "A →
            // B → C". The submenu's own entry gets no row.
            addKeys(rows, *action->menu(), path + QStringLiteral(" → ") + name);
            continue;
        }
        QStringList keys;
        // Key names go into HTML, so a shortcut such as Ctrl+< has to be escaped, or its sign
        // would be read as the start of a tag.
        for (const QKeySequence& key : action->shortcuts())
            keys << key.toString(QKeySequence::NativeText).toHtmlEscaped();
        // Separators and commands without a shortcut drop out here. Both values are passed in one
        // arg() call, which fills the markers in a single pass, so a percent sign in a key or a
        // command name is not taken for a marker.
        if (!keys.isEmpty())
            rows += QStringLiteral("<tr><td><b>%1</b></td><td>%2</td></tr>")
                        .arg(keys.join(QStringLiteral(", ")), (path + QStringLiteral(" → ") + name).toHtmlEscaped());
    }
}

} // namespace

QString programVersion()
{
    return QStringLiteral(ZERTANKI_VERSION);
}

// Returns bare table rows without a table around them; the caller supplies it. Entries of the bar
// that open no menu are skipped, and the result is empty when no command has a shortcut.
QString commandKeys(const QMenuBar& menus)
{
    QString rows;
    for (QAction* action : menus.actions()) {
        if (action->menu())
            addKeys(rows, *action->menu(), QString(action->text()).remove(u'&'));
    }
    return rows;
}

// The menu bar is kept by reference and read again at each showing, so it must outlive this
// window. The text stays empty until showEvent fills it.
HelpWindow::HelpWindow(const QMenuBar& menus, QWidget* parent) : QDialog(parent), menus_(menus)
{
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(QStringLiteral("Как играть"));
    setModal(false);
    text = new QTextBrowser(this);
    text->setObjectName(QStringLiteral("helpText"));
    text->setAccessibleName(QStringLiteral("Как играть"));
    // Activating a link must not make the browser load another page in place of the help text.
    text->setOpenLinks(false);
    // Read as a document is: a caret the arrows move, so a screen reader reads it line by line and word by word.
    text->setTextInteractionFlags(Qt::TextBrowserInteraction | Qt::TextSelectableByKeyboard);
    text->setFocusPolicy(Qt::StrongFocus);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    resize(520, 480);
}

void HelpWindow::showEvent(QShowEvent* event)
{
    // The rows from the menus replace the %1 inside the keys table, between the fixed rows. It is
    // the text's one marker; another percent sign followed by a digit would be open to replacement
    // too. The text is set before the base class handles the event, so the window appears already
    // filled.
    text->setHtml(QStringLiteral(
        "<h3>Цель игры</h3>"
        "<p>Расставить фишки по порядку: 1, 2, 3 … слева направо и сверху вниз, пустая клетка — в правом нижнем "
        "углу. Картинка собирается так же: каждая фишка — кусок картинки на своём месте.</p>"
        "<h3>Как двигать фишки</h3>"
        "<p>Щёлкните фишку рядом с пустой клеткой — она сдвинется на пустое место. Стрелки на клавиатуре двигают "
        "фишку с той стороны пустой клетки: стрелка влево сдвигает влево фишку, стоящую справа от неё. "
        "Игра начинается командой «Новая».</p>"
        "<h3>Клавиши</h3><table cellspacing=\"4\">"
        "<tr><td><b>Стрелки</b></td><td>сдвинуть фишку в пустую клетку</td></tr>"
        "<tr><td><b>Пробел</b> (удерживать)</td><td>взглянуть на собранное поле</td></tr>"
        "%1"
        "<tr><td><b>F10</b></td><td>открыть меню</td></tr>"
        "<tr><td><b>Enter</b></td><td>кнопка по умолчанию в окне</td></tr>"
        "<tr><td><b>Esc</b></td><td>закрыть окно</td></tr></table>"
        "<h3>Очки и таблица результатов</h3>"
        "<p>Результат — время в минутах, умноженное на число ходов и делённое на число фишек: чем меньше, тем "
        "лучше. В таблицу попадают десять лучших; пока в ней меньше десяти записей, попадает любая законченная "
        "игра. При равенстве выше остаётся более ранняя запись.</p>"
        "<p>Таблица хранится в файле <b>Txt.txt</b> в папке, из которой запущена игра; если игра запущена из "
        "меню рабочего стола — в <b>~/.local/share/zertanki</b>. «Лучшие результаты» (Ctrl+R) показывают её в "
        "любой момент.</p>"
        "<h3>Подсказка и взгляд на цель</h3>"
        "<p>«Подсказка» (H) во время игры открывает окно: сколько ходов осталось в лучшем случае и какая фишка "
        "начинает этот путь; она обведена на поле. На полях до 16 клеток число точное, на больших — длина "
        "найденного решения («не больше»). Игра, в которой подсказка была показана, в таблицу результатов не "
        "попадает: в такой игре подсказка сначала спросит, показывать ли её.</p>"
        "<p>«Пауза» (P) останавливает часы и прячет поле; P ещё раз или щелчок по полю — продолжить. Игра, "
        "которая шла при выходе из программы, сохраняется: при следующем запуске её продолжает F3. Все законченные "
        "игры записываются в games.tsv; «Статистика» (Ctrl+T) показывает по ним показатели, график и каждую игру. "
        "Ctrl+C копирует позицию, Ctrl+V начинает игру с позиции из буфера обмена (такая игра в таблицу не "
        "попадает).</p>"
        "<p>Пока во время игры удерживается пробел, поле показывает собранную картинку или числа по порядку; "
        "это не ход, и часы идут.</p>").arg(commandKeys(menus_)));
    QDialog::showEvent(event);
    // The text takes the keyboard with its caret at the start, as a document viewer opens.
    text->moveCursor(QTextCursor::Start);
    // Without focus in the text, the arrow keys would not move its caret until the player clicked
    // or tabbed into it.
    text->setFocus();
}

AboutBox::AboutBox(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("О программе"));
    icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("aboutIcon"));
    // The icon is read once, here, so the application's icon has to be set before the box is
    // built.
    icon->setPixmap(QApplication::windowIcon().pixmap(64, 64));
    text = new QLabel(this);
    text->setObjectName(QStringLiteral("aboutText"));
    text->setTextFormat(Qt::RichText);
    // qVersion() reports the Qt library the program is running with, which can be newer than the
    // one it was built against.
    text->setText(QStringLiteral("<h2>Зертанки</h2><p>Версия %1</p><p>Головоломка с передвижными фишками на полях от 3×3 до 10×10.</p>"
                                 "<p>Распространяется по лицензии MIT.</p><p>Qt %2</p>")
                      .arg(programVersion(), QString::fromLatin1(qVersion())));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("Закрыть"));
    // A Close button has the reject role in Qt, so pressing it sends rejected; connecting accepted
    // would leave the button without effect.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* row = new QHBoxLayout;
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addWidget(text, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(buttons);
    // The layout holds the box at its preferred size, so it follows the text's length and font and
    // the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

} // namespace zertanki
