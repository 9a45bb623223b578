// The victory dialog and its commands.
#include "Unit3.h"

#include "ui/kit/accessibility.h"
#include "results/resultsfile.h"
#include "results/scoring.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>


namespace zertanki {

TForm3::TForm3(ResultsTable& table, QWidget* parent) : QDialog(parent), table_(table)
{
    setUpDialog(*this, "Form3", QStringLiteral("П О Б Е Д А !!!"), QColor(155, 205, 255));
    const QFont plain = windowFont();
    const QFont bold13 = uiFont(QStringLiteral("MS Sans Serif"), 13, true);

    Bevel1 = makeBevel(this, "Bevel1", {40, 0, 457, 41}, QFrame::Sunken);
    Shape1 = new QWidget(this);
    Shape1->setObjectName(QStringLiteral("Shape1"));
    Shape1->setGeometry(48, 8, 441, 25);
    Shape1->setAutoFillBackground(true);
    setColour(Shape1, QPalette::Window, Qt::white);
    Label1 = makeLabel(this, "Label1", QStringLiteral("Вы вошли в десятку лучших!"), {120, 8},
                       uiFont(QStringLiteral("MS Sans Serif"), 19, true), Qt::red);

    Bevel2 = makeBevel(this, "Bevel2", {0, 48, 161, 113}, QFrame::Sunken);
    Label2 = makeLabel(this, "Label2", QStringLiteral("Ваш результат:"), {8, 56}, bold13);
    Label3 = makeLabel(this, "Label3", QStringLiteral("Количество ячеек:"), {8, 88}, plain);
    Label4 = makeLabel(this, "Label4", QStringLiteral("Количество ходов:"), {8, 112}, plain);
    Label5 = makeLabel(this, "Label5", QStringLiteral("Время:"), {64, 136}, plain);
    Label8 = makeLabel(this, "Label8", QString(), {114, 87}, plain);
    Label9 = makeLabel(this, "Label9", QString(), {114, 111}, plain);
    Label10 = makeLabel(this, "Label10", QString(), {114, 135}, plain);
    for (QLabel* value : {Label8, Label9, Label10})
        value->setMinimumWidth(45);

    Label6 = makeLabel(this, "Label6", QStringLiteral("Введите свое имя:"), {8, 168}, bold13, Qt::blue);
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setGeometry(6, 184, 150, 24);
    Edit1->setFont(arialBold(13));
    setColour(Edit1, QPalette::Text, Navy);
    connectGuarded(Edit1, &QLineEdit::textChanged, this, [this] { Edit1Change(); });

    const auto button = [this](const char* name, const QString& text, int top, void (TForm3::*handler)()) {
        auto* made = new QPushButton(text, this);
        made->setObjectName(QString::fromLatin1(name));
        made->setGeometry(40, top, 75, 25);
        made->setAutoDefault(false);
        connectGuarded(made, &QPushButton::clicked, this, [this, handler] { (this->*handler)(); });
        return made;
    };
    Button1 = button("Button1", QStringLiteral("Добавить"), 259, &TForm3::Button1Click);
    Button1->setEnabled(false);
    Button1->setDefault(true);
    Label6->setBuddy(Edit1);
    Button2 = button("Button2", QStringLiteral("Выход"), 291, &TForm3::Button2Click);

    Panel1 = new ResultsGrid(table_, this);
    Panel1->move(168, 48);
    Label7 = Panel1->Label7;
    StringGrid1 = Panel1->StringGrid1;

    const QRect content = childrenRect();
    setFixedSize(content.right() + 1, content.bottom() + 1);
}

void TForm3::prepareForEntry(const GameResult& result)
{
    result_ = result;
    Label8->setText(QString::number(result.tiles));
    Label9->setText(QString::number(result.moves));
    Label10->setText(result.time);
    Panel1->selectLastRow();
    // The caption is read letter by letter ("П О Б Е Д А !!!") and the figures are labels apart: a screen reader
    // gets a name and the result in one description.
    setAccessibleName(QStringLiteral("Победа"));
    setAccessibleDescription(QStringLiteral("Результат входит в десятку лучших: ячеек %1, ходов %2, время %3. "
                                            "Введите имя и нажмите «Добавить».")
                                 .arg(result.tiles)
                                 .arg(result.moves)
                                 .arg(result.time));
}

void TForm3::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    guarded(this, [&] { FormActivate(); });
}

void TForm3::FormActivate()
{
    addedRow_ = -1;
    Edit1->clear();
    Edit1->setFocus();
}

void TForm3::Edit1Change()
{
    Button1->setEnabled(true);
}

void TForm3::Button1Click()
{
    if (addedRow_ >= 0) {
        // The player corrects the name of this showing's entry: it stays where the ranking put it.
        table_.setCell(NameColumn, addedRow_, cleanName(Edit1->text()));
        Button1->setEnabled(false);
        StringGrid1->viewport()->update();
        announce(this, QStringLiteral("Имя исправлено"));
        return;
    }
    addEntry(table_, Edit1->text(), result_);
    addedRow_ = table_.rowCount() - 1;
    Button1->setEnabled(false);
    Reiting(table_, format_, &addedRow_);
    StringGrid1->viewport()->update();
    // The button goes grey under the keyboard: a screen reader is told the entry took its place.
    announce(this, QStringLiteral("Результат добавлен, место %1").arg(addedRow_ + 1));
}

void TForm3::Button2Click()
{
    // Waiting for another copy's save, the dialog goes on drawing itself; the player's input waits its turn.
    saveResults(table_, ResultsFileName, format_,
                [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); });
    accept();
}

void TForm3::reject()
{
    // Escape and the title bar's close button: an entry added in this showing is saved as "Выход" saves it.
    if (addedRow_ < 0) {
        QDialog::reject();
        return;
    }
    try {
        Button2Click();
        return;
    } catch (...) {
        reportCurrentException(this);
    }
    // A save that cannot succeed must not keep the player here: leaving costs this showing's entry, never the file.
    QMessageBox ask(QMessageBox::Question, applicationTitle(),
                    QStringLiteral("Результат не сохранён. Выйти без сохранения?"), QMessageBox::Yes | QMessageBox::No,
                    this);
    ask.button(QMessageBox::Yes)->setText(QStringLiteral("Да"));
    ask.button(QMessageBox::No)->setText(QStringLiteral("Нет"));
    ask.setDefaultButton(QMessageBox::No);
    if (runModal(ask) != QMessageBox::Yes)
        return;
    dropEntry(table_, addedRow_);
    addedRow_ = -1;
    QDialog::reject();
}

} // namespace zertanki
