// Accessible interfaces for the board, the status bar and the spin fields.
#include "accessibility.h"

#include "core/board.h"
#include "render/geometry.h"
#include "widgets.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>
#include <QSet>

namespace zertanki {
namespace {

// Gives widgets that paint their own content a structure a screen reader can walk: a board becomes
// a table of cells, a status bar a row of panels, a spin field a value with a range. makeInterface
// is the factory Qt asks for an interface, and it tells a board from other paint boxes by the set
// kept here, which ExposeAsBoard fills. Cells and panels are made on request, registered with Qt
// and deleted by their parent's destructor. Texts come from the live board or widget at each
// query, so the Announce functions carry no text and just tell listeners to ask again.
QSet<const QObject*>& boards()
{
    static QSet<const QObject*> marked;
    return marked;
}

QString tileName(int cell)
{
    // The index is used as it comes, so callers check it against the layout first, as
    // BoardCell::text does through isValid(). Tile 0 is the empty cell and is read as a word, not
    // as a number.
    const int tile = Board.at(static_cast<std::size_t>(cell));
    return tile == 0 ? QStringLiteral("пусто") : QString::number(tile);
}

// One cell of the board: named by its tile, placed by its row and column.
class BoardCell : public QAccessibleInterface, public QAccessibleTableCellInterface {
public:
    BoardCell(QWidget* board, int cell) : board_(board), cell_(cell) {}

    // The cell count is read anew each time: cell 50 of a 10 × 10 board turns invalid when the
    // layout becomes 4 × 4, which has cells 0 to 15, and valid again if the board grows back.
    bool isValid() const override { return board_ && cell_ < CellCount(); }
    // A cell has no QObject behind it, so Qt cannot tie its lifetime to one; BoardAccessible
    // deletes it by its id instead.
    QObject* object() const override { return nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(board_); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override
    {
        if (!isValid())
            return {};
        if (t == QAccessible::Name)
            return tileName(cell_);
        // Spoken positions count from 1 while the indexes count from 0: with 4 columns, cell 6 has
        // row index 1 and column index 2 and is read as row 2, column 3.
        if (t == QAccessible::Description)
            return QStringLiteral("строка %1, столбец %2").arg(rowIndex() + 1).arg(columnIndex() + 1);
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        // The check also covers a destroyed board, whose QPointer is null and could not map the
        // point below.
        if (!isValid())
            return {};
        const QRect tile = TileRect(MainBoardGeometry(), cell_);
        // TileRect works in the board's own coordinates, while accessibility clients expect screen
        // coordinates. Only the corner needs mapping; the size stays.
        return QRect(board_->mapToGlobal(tile.topLeft()), tile.size());
    }
    QAccessible::Role role() const override { return QAccessible::Cell; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.readOnly = true;
        return state;
    }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // The caller gets an untyped pointer and treats it as the table cell base. With two base
        // classes that part lies at its own address, so the cast has to come before the conversion
        // to void*.
        return type == QAccessible::TableCellInterface ? static_cast<QAccessibleTableCellInterface*>(this) : nullptr;
    }

    bool isSelected() const override { return false; }
    QList<QAccessibleInterface*> columnHeaderCells() const override { return {}; }
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return cell_ % Cols; }
    int rowIndex() const override { return cell_ / Cols; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override { return parent(); }

private:
    QPointer<QWidget> board_;
    int cell_;
};

// The board: a table of Rows x Cols cells. A cell keeps one interface for as long as the layout stands.
class BoardAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit BoardAccessible(QWidget* board) : QAccessibleWidget(board, QAccessible::Table) {}
    ~BoardAccessible() override
    {
        // Registering a cell handed it to Qt's cache, which keeps it until it is deleted by id.
        // Without this loop the cells would outlive the table that made them.
        for (const QAccessible::Id id : std::as_const(cells_))
            QAccessible::deleteAccessibleInterface(id);
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return QStringLiteral("Игровое поле");
        if (t == QAccessible::Description)
            return QStringLiteral("%1 × %2").arg(Cols).arg(Rows);
        return QAccessibleWidget::text(t);
    }
    int childCount() const override { return CellCount(); }
    QAccessibleInterface* child(int index) const override
    {
        return index >= 0 && index < CellCount() ? cell(index) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        // Searches just the cells already created, as an interface that was never handed out
        // cannot be asked about. The key is the cell index; -1 means the interface is not one of
        // this board's cells.
        for (auto it = cells_.cbegin(); it != cells_.cend(); ++it) {
            if (QAccessible::accessibleInterface(it.value()) == child)
                return it.key();
        }
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        // The point arrives in screen coordinates. Points outside the widget are refused before
        // the geometry is consulted, and child() turns an index outside the layout into null.
        const QPoint at = widget()->mapFromGlobal(QPoint(x, y));
        return widget()->rect().contains(at) ? child(CellAt(MainBoardGeometry(), at)) : nullptr;
    }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TableInterface)
            return static_cast<QAccessibleTableInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int row, int column) const override
    {
        // Row and column are checked separately because the combined index could hide a bad
        // column: with 4 columns, row 0 and column 5 would give 5, which is the cell at row 1,
        // column 1.
        return row >= 0 && row < Rows && column >= 0 && column < Cols ? cell(row * Cols + column) : nullptr;
    }
    int selectedCellCount() const override { return 0; }
    QList<QAccessibleInterface*> selectedCells() const override { return {}; }
    QString columnDescription(int column) const override { return QString::number(column + 1); }
    QString rowDescription(int row) const override { return QString::number(row + 1); }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return 0; }
    int columnCount() const override { return Cols; }
    int rowCount() const override { return Rows; }
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override { return {}; }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int) const override { return false; }
    bool selectRow(int) override { return false; }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    // Cells read the board when asked, and one past the layout reads as invalid: nothing to drop.
    void modelChange(QAccessibleTableModelChangeEvent*) override {}

private:
    // Creates the cell's interface on first request and returns the same one afterwards, so a
    // client's pointer stays good after a move. Callers check the index first. Cells beyond a
    // smaller layout stay in the hash, unreachable through child() and cellAt(), and serve again
    // if the layout grows.
    QAccessibleInterface* cell(int index) const
    {
        auto found = cells_.constFind(index);
        if (found == cells_.cend())
            found = cells_.insert(index, QAccessible::registerAccessibleInterface(new BoardCell(widget(), index)));
        return QAccessible::accessibleInterface(found.value());
    }
    // Cell index to Qt's id for the interface. Mutable because the const queries fill it as they
    // go.
    mutable QHash<int, QAccessible::Id> cells_;
};

// One panel of the status bar: its text.
class StatusPanel : public QAccessibleInterface {
public:
    StatusPanel(TStatusBar* bar, int panel) : bar_(bar), panel_(panel) {}

    bool isValid() const override { return bar_ != nullptr; }
    QObject* object() const override { return nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(bar_); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override
    {
        // Name and value give the same text, so a client finds the panel's content whichever of
        // the two it asks for. A destroyed bar yields an empty string.
        return bar_ && (t == QAccessible::Name || t == QAccessible::Value) ? bar_->PanelText(panel_) : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        if (!bar_)
            return {};
        const QRect panel = bar_->PanelRect(panel_);
        return QRect(bar_->mapToGlobal(panel.topLeft()), panel.size());
    }
    QAccessible::Role role() const override { return QAccessible::StaticText; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.readOnly = true;
        return state;
    }

private:
    QPointer<TStatusBar> bar_;
    int panel_;
};

// The status bar as a parent of its panels. The panels are painted and are not widgets, so the
// child functions of the base class, which look for child widgets, are replaced here.
class StatusBarAccessible : public QAccessibleWidget {
public:
    explicit StatusBarAccessible(TStatusBar* bar) : QAccessibleWidget(bar, QAccessible::StatusBar) {}
    ~StatusBarAccessible() override
    {
        for (const QAccessible::Id id : std::as_const(panels_))
            QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override { return bar()->PanelCount(); }
    QAccessibleInterface* child(int index) const override
    {
        if (index < 0 || index >= childCount())
            return nullptr;
        // The list position is the panel number, so the gaps are filled in order: a first request
        // for panel 2 creates panels 0, 1 and 2. A later request finds its id already in place.
        while (panels_.size() <= index)
            panels_.append(QAccessible::registerAccessibleInterface(new StatusPanel(bar(), static_cast<int>(panels_.size()))));
        return QAccessible::accessibleInterface(panels_.at(index));
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        for (qsizetype i = 0; i < panels_.size(); ++i) {
            if (QAccessible::accessibleInterface(panels_.at(i)) == child)
                return static_cast<int>(i);
        }
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        const QPoint at = bar()->mapFromGlobal(QPoint(x, y));
        // Panels are tested from left to right by number, and a point that falls in none of them
        // gives null.
        for (int i = 0; i < childCount(); ++i) {
            if (bar()->PanelRect(i).contains(at))
                return child(i);
        }
        return nullptr;
    }

private:
    // The cast holds because the constructor accepts nothing but a TStatusBar.
    TStatusBar* bar() const { return static_cast<TStatusBar*>(widget()); }

    mutable QList<QAccessible::Id> panels_;
};

// A spin field: its value and its range, and its label's text as its name.
class SpinEditAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit SpinEditAccessible(TSpinEdit* field) : QAccessibleWidget(field, QAccessible::SpinBox) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return field()->text();
        return QAccessibleWidget::text(t);
    }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QVariant currentValue() const override { return field()->Value(); }
    void setCurrentValue(const QVariant& value) override
    {
        // A client may send any value, so it is brought into the field's range first: with a range
        // of 3 to 10, 42 becomes 10. A value that is not a number converts to 0 and becomes 3.
        field()->SetValue(std::clamp(value.toInt(), field()->MinValue(), field()->MaxValue()));
    }
    QVariant maximumValue() const override { return field()->MaxValue(); }
    QVariant minimumValue() const override { return field()->MinValue(); }
    QVariant minimumStepSize() const override { return 1; }

private:
    TSpinEdit* field() const { return static_cast<TSpinEdit*>(widget()); }
};

// Qt calls this with the object's class name and, after a null answer, with the names of its base
// classes in turn. Comparing the given name therefore also serves derived classes and makes the
// casts below valid. Null leaves the widget to Qt's other factories, which is what happens to a
// paint box not marked as a board.
QAccessibleInterface* makeInterface(const QString& className, QObject* object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    if (className == QLatin1String(TPaintBox::staticMetaObject.className()) && boards().contains(object))
        return new BoardAccessible(widget);
    if (className == QLatin1String(TStatusBar::staticMetaObject.className()))
        return new StatusBarAccessible(static_cast<TStatusBar*>(widget));
    if (className == QLatin1String(TSpinEdit::staticMetaObject.className()))
        return new SpinEditAccessible(static_cast<TSpinEdit*>(widget));
    return nullptr;
}

} // namespace

void InstallAccessibility()
{
    // The static initialiser runs on the first call alone, so calling again installs nothing more.
    static const bool installed = [] {
        QAccessible::installFactory(makeInterface);
        return true;
    }();
    Q_UNUSED(installed);
}

// Call this before anything asks for the widget's interface: Qt caches the first one it makes, and
// a mark set later would not replace it.
void ExposeAsBoard(QWidget* paintBox)
{
    boards().insert(paintBox);
    // The set holds bare addresses. Without the removal, a new paint box allocated at the same
    // address would be taken for a board. The pointer serves only as a key here, as the widget
    // part is already gone when destroyed is sent.
    QObject::connect(paintBox, &QObject::destroyed, [paintBox] { boards().remove(paintBox); });
}

void AnnounceCells(QWidget* board, std::int16_t a, std::int16_t b)
{
    // With no assistive client listening, a move should not cost the creation of interfaces.
    if (!QAccessible::isActive())
        return;
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(board);
    if (!table)
        return;
    for (const std::int16_t cell : {a, b}) {
        if (QAccessibleInterface* changed = table->child(cell)) {
            // The event is built from the interface, as a cell has no object to name. A listener
            // answers by reading the cell's text, so Board must already hold the move when this is
            // called.
            QAccessibleEvent event(changed, QAccessible::NameChanged);
            QAccessible::updateAccessibility(&event);
        }
    }
}

void AnnounceBoard(QWidget* board)
{
    if (!QAccessible::isActive())
        return;
    // A reset covers a change in the number of rows and columns as well as new tiles, which events
    // for single cells could not express.
    QAccessibleTableModelChangeEvent event(board, QAccessibleTableModelChangeEvent::ModelReset);
    QAccessible::updateAccessibility(&event);
}

} // namespace zertanki
