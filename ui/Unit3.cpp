// The victory dialog and its commands.
#include "Unit3.h"

#include "results/resultsfile.h"
#include "results/scoring.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>

#include <array>

namespace zertanki {
namespace {

const QColor Navy(0, 0, 128);

QLabel* makeLabel(QWidget* parent, const char* name, const QString& text, QPoint at, const QFont& font,
                  const QColor& color = Qt::black)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setFont(font);
    SetColour(label, QPalette::WindowText, color);
    label->move(at);
    label->adjustSize();
    return label;
}

QFrame* makeBevel(QWidget* parent, const char* name, QRect at, QFrame::Shadow shadow)
{
    auto* bevel = new QFrame(parent);
    bevel->setObjectName(QString::fromLatin1(name));
    bevel->setFrameStyle(QFrame::Box | shadow);
    bevel->setGeometry(at);
    return bevel;
}

QFont arial(int pixels, bool italic = false)
{
    return UiFont(QStringLiteral("Arial"), pixels, true, italic);
}

} // namespace

TForm3::TForm3(QWidget* parent) : QDialog(parent)
{
    SetUpDialog(*this, "Form3", QStringLiteral("П О Б Е Д А !!!"), QColor(155, 205, 255));
    const QFont plain = WindowFont();
    const QFont bold13 = UiFont(QStringLiteral("MS Sans Serif"), 13, true);

    Bevel1 = makeBevel(this, "Bevel1", {40, 0, 457, 41}, QFrame::Sunken);
    Shape1 = new QWidget(this);
    Shape1->setObjectName(QStringLiteral("Shape1"));
    Shape1->setGeometry(48, 8, 441, 25);
    Shape1->setAutoFillBackground(true);
    SetColour(Shape1, QPalette::Window, Qt::white);
    Label1 = makeLabel(this, "Label1", QStringLiteral("Вы вошли в десятку лучших!"), {120, 8},
                       UiFont(QStringLiteral("MS Sans Serif"), 19, true), Qt::red);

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
    Edit1->setFont(arial(13));
    SetColour(Edit1, QPalette::Text, Navy);
    ConnectGuarded(Edit1, &QLineEdit::textChanged, this, [this] { Edit1Change(); });

    const auto button = [this](const char* name, const QString& text, int top, void (TForm3::*handler)()) {
        auto* made = new QPushButton(text, this);
        made->setObjectName(QString::fromLatin1(name));
        made->setGeometry(40, top, 75, 25);
        made->setAutoDefault(false);
        ConnectGuarded(made, &QPushButton::clicked, this, [this, handler] { (this->*handler)(); });
        return made;
    };
    Button1 = button("Button1", QStringLiteral("Добавить"), 259, &TForm3::Button1Click);
    Button1->setEnabled(false);
    Button1->setDefault(true);
    Label6->setBuddy(Edit1);
    Button2 = button("Button2", QStringLiteral("Выход"), 291, &TForm3::Button2Click);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(168, 48, 404, 281);
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel1->setAutoFillBackground(true);
    SetColour(Panel1, QPalette::Window, QColor(204, 230, 255));
    Label7 = makeLabel(Panel1, "Label7", QStringLiteral("Список призеров:"), {128, 5},
                       UiFont(QStringLiteral("MS Sans Serif"), 16, true, true), Qt::magenta);

    makeBevel(Panel1, "Bevel3", {8, 28, 25, 33}, QFrame::Sunken);
    makeBevel(Panel1, "Bevel4", {34, 28, 152, 33}, QFrame::Raised);
    makeBevel(Panel1, "Bevel5", {186, 28, 62, 33}, QFrame::Raised);
    makeBevel(Panel1, "Bevel6", {249, 28, 61, 33}, QFrame::Raised);
    makeBevel(Panel1, "Bevel7", {311, 28, 62, 33}, QFrame::Raised);
    makeLabel(Panel1, "Label11", QStringLiteral("Имя"), {91, 37}, arial(13, true), Navy);
    for (const auto& [name, text, at] : std::array<std::tuple<const char*, QString, QRect>, 2>{{
             {"Label12", QStringLiteral("Кол-во ячеек"), QRect(190, 30, 41, 30)},
             {"Label13", QStringLiteral("Кол-во ходов"), QRect(258, 29, 44, 30)}}}) {
        QLabel* caption = makeLabel(Panel1, name, text, at.topLeft(), arial(12, true), Navy);
        caption->setWordWrap(true);
        caption->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        caption->setFixedSize(at.size());
    }
    makeLabel(Panel1, "Label14", QStringLiteral("Время"), {322, 37}, arial(13, true), Navy);

    StringGrid1 = new QTableView(Panel1);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->setGeometry(6, 61, 394, 209);
    StringGrid1->setModel(&table_);
    StringGrid1->horizontalHeader()->hide();
    StringGrid1->verticalHeader()->hide();
    StringGrid1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    StringGrid1->verticalHeader()->setDefaultSectionSize(24);
    StringGrid1->setFont(arial(13));
    SetColour(StringGrid1, QPalette::Text, Navy);
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    StringGrid1->setSelectionMode(QAbstractItemView::ContiguousSelection);
    StringGrid1->setShowGrid(true);
    StringGrid1->setWordWrap(false);
    StringGrid1->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    StringGrid1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    const QRect content = childrenRect();
    setFixedSize(content.right() + 1, content.bottom() + 1);
}

void TForm3::PrepareForEntry()
{
    const std::array<int, ResultColumnCount> widths{25, 150, 60, 60, 60};
    for (int c = 0; c < ResultColumnCount; ++c)
        StringGrid1->setColumnWidth(c, widths[static_cast<std::size_t>(c)]);
    const QModelIndex last = table_.index(table_.RowCount() - 1, 0);
    StringGrid1->setCurrentIndex(last);
    StringGrid1->selectRow(last.row());
    StringGrid1->scrollTo(last);
}

void TForm3::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    Guarded(this, [&] { FormActivate(); });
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
        table_.SetCell(NameColumn, addedRow_, CleanName(Edit1->text()));
        Button1->setEnabled(false);
        StringGrid1->viewport()->update();
        return;
    }
    AddEntry(table_, Edit1->text(), Label8->text(), Label9->text(), Label10->text());
    addedRow_ = table_.RowCount() - 1;
    Button1->setEnabled(false);
    Reiting(table_, format_, &addedRow_);
    StringGrid1->viewport()->update();
}

void TForm3::Button2Click()
{
    SaveResults(table_, ResultsFileName, format_);
    accept();
}

void TForm3::reject()
{
    // Escape and the title bar's close button: an entry added in this showing is saved as "Выход" saves it.
    if (addedRow_ < 0)
        QDialog::reject();
    else
        Guarded(this, [&] { Button2Click(); });
}

} // namespace zertanki
