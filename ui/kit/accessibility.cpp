// Accessible interfaces for the board, the status bar, the menus' commands and the announcements; the spin
// fields use Qt's own.
#include "ui/kit/accessibility.h"

#include "render/geometry.h"
#include "ui/kit/widgets.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QHash>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

namespace zertanki {
namespace {

// What is known of each board: where to read it, and its current cell (the one a move last filled).
struct BoardMark {
    // Called anew for each reading, so the interfaces follow the game without keeping a copy of
    // the position.
    BoardSource source;
    // -1 while no move has been made on this layout: announceMove sets it and announceBoard clears
    // it.
    int current = -1;
};

// The name of the invisible widget through which a window says something once: a notification that a screen
// reader speaks as it appears.
const QString AnnouncerName = QStringLiteral("zertanki_announcer");

// Speaks for the plain widget that announce() creates. Its accessible name is the widget's "news"
// property, read when asked, so the property must be set before the widget appears.
class AnnouncerAccessible : public QAccessibleWidget {
public:
    explicit AnnouncerAccessible(QWidget* announcer) : QAccessibleWidget(announcer, QAccessible::Notification) {}
    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name ? widget()->property("news").toString() : QString();
    }
};

// The registry that ties widgets to their marks: exposeAsBoard adds an entry and the widget's
// destruction removes it. Being local to the function, it is built on first use.
QHash<const QObject*, BoardMark>& boards()
{
    static QHash<const QObject*, BoardMark> marked;
    return marked;
}

// The pointer leads into the hash and holds only until an entry is added or removed, so look it up
// again rather than keep it.
const BoardMark* markOf(const QWidget* board)
{
    const auto found = boards().constFind(board);
    return found == boards().cend() ? nullptr : &found.value();
}

// What a board widget shows now; an unmarked widget shows an empty board.
BoardShown shownOn(const QWidget* board)
{
    const BoardMark* mark = markOf(board);
    return mark ? mark->source() : BoardShown{};
}

QString tileName(const Position& position, int cell)
{
    const int tile = position.tileAt(cell);
    // Tile 0 is the empty cell and is read as a word; the others are read as their numbers.
    return tile == 0 ? QStringLiteral("пусто") : QString::number(tile);
}

// A read-only part of a widget that paints itself (a cell, a panel): it has no children and lies in an area
// of its widget.
class WidgetPart : public QAccessibleInterface {
public:
    explicit WidgetPart(QWidget* owner) : owner_(owner) {}

    // owner_ is a QPointer that turns null when the widget is destroyed, so a part a screen reader
    // still holds reports itself invalid instead of reaching a dead widget.
    bool isValid() const override { return owner_ != nullptr; }
    // A part has no QObject behind it, so Qt cannot find it by object; PartCache registers it and
    // keeps its id.
    QObject* object() const override { return nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(owner_); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect local = area();
        // Parts are laid out in the widget's coordinates, while accessibility works in screen
        // coordinates.
        return QRect(owner_->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.readOnly = true;
        return state;
    }

protected:
    // Where the part lies in its widget; asked only while the part is valid.
    virtual QRect area() const = 0;

    QWidget* owner() const { return owner_.data(); }

    QPointer<QWidget> owner_;
};

// The interfaces of a widget's parts, made when first asked for and kept for the widget's life, so a screen
// reader sees the same part each time.
template <typename Part>
class PartCache {
public:
    // Registered interfaces live in Qt's own table, not in this hash, so they have to be deleted
    // there by id when the cache goes.
    ~PartCache()
    {
        for (const QAccessible::Id id : std::as_const(ids_))
            QAccessible::deleteAccessibleInterface(id);
    }
    // Makes and registers the part on the first request for an index and returns the same one
    // afterwards. The index is not checked here: the callers' child() methods do that.
    QAccessibleInterface* get(QWidget* owner, int index)
    {
        auto found = ids_.constFind(index);
        if (found == ids_.cend())
            found = ids_.insert(index, QAccessible::registerAccessibleInterface(new Part(owner, index)));
        return QAccessible::accessibleInterface(found.value());
    }
    // Looks through the parts made so far by comparing interfaces; a part that was not made by
    // this cache gives -1.
    int indexOf(const QAccessibleInterface* part) const
    {
        for (auto it = ids_.cbegin(); it != ids_.cend(); ++it) {
            if (QAccessible::accessibleInterface(it.value()) == part)
                return it.key();
        }
        return -1;
    }

private:
    QHash<int, QAccessible::Id> ids_;
};

// One cell of the board: named by its tile, placed by its row and column.
class BoardCell : public WidgetPart, public QAccessibleTableCellInterface {
public:
    BoardCell(QWidget* board, int cell) : WidgetPart(board), cell_(cell) {}

    // Cells outlive a change of layout. Cell 15 of a 4 × 4 board is invalid while the board is 3 ×
    // 3, with cells 0 to 8, and valid again once the board has 16 cells.
    bool isValid() const override { return WidgetPart::isValid() && cell_ < shown().position.cellCount(); }
    QString text(QAccessible::Text t) const override
    {
        if (!isValid())
            return {};
        // While the board is hidden its tiles must not be readable either; the cell's place is
        // still told.
        if (t == QAccessible::Name)
            return shown().hidden ? QStringLiteral("скрыто") : tileName(shown().position, cell_);
        // Rows and columns count from 0 in the position and from 1 in speech: cell 6 on four
        // columns is row 1, column 2, told as "строка 2, столбец 3".
        if (t == QAccessible::Description)
            return QStringLiteral("строка %1, столбец %2").arg(rowIndex() + 1).arg(columnIndex() + 1);
        return {};
    }
    QAccessible::Role role() const override { return QAccessible::Cell; }
    QAccessible::State state() const override
    {
        QAccessible::State state = WidgetPart::state();
        state.focusable = true;
        const BoardMark* mark = isValid() ? markOf(owner()) : nullptr;
        // The current cell counts as focused only while the board widget itself has the keyboard
        // focus, the same rule as in BoardAccessible::focusChild.
        state.focused = mark && mark->current == cell_ && owner()->hasFocus();
        return state;
    }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast matters: the table cell interface is a second base class at its own address,
        // and the caller reads the void pointer as exactly that type.
        return type == QAccessible::TableCellInterface ? static_cast<QAccessibleTableCellInterface*>(this) : nullptr;
    }

    bool isSelected() const override { return false; }
    QList<QAccessibleInterface*> columnHeaderCells() const override { return {}; }
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return shown().position.column(cell_); }
    int rowIndex() const override { return shown().position.row(cell_); }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override { return parent(); }

protected:
    QRect area() const override { return tileRect(shown().geometry, cell_); }

private:
    BoardShown shown() const { return shownOn(owner()); }

    int cell_;
};

// The board: a table of Rows x Cols cells. A cell keeps one interface for as long as the layout stands.
class BoardAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit BoardAccessible(QWidget* board) : QAccessibleWidget(board, QAccessible::Table) {}

    QString text(QAccessible::Text t) const override
    {
        // A name given to the widget itself comes before the general one.
        if (t == QAccessible::Name)
            return widget()->accessibleName().isEmpty() ? QStringLiteral("Игровое поле") : widget()->accessibleName();
        if (t == QAccessible::Description) {
            // Columns come first: a board of 5 rows and 4 columns is told as "4 × 5".
            const QString size = QStringLiteral("%1 × %2").arg(columnCount()).arg(rowCount());
            return shown().hidden ? size + QStringLiteral(", пауза: поле скрыто") : size;
        }
        return QAccessibleWidget::text(t);
    }
    // The cell a move last filled is the board's current cell, as a table's focused cell is.
    QAccessibleInterface* focusChild() const override
    {
        const BoardMark* mark = markOf(widget());
        return mark && widget()->hasFocus() && mark->current >= 0 ? child(mark->current) : nullptr;
    }
    int childCount() const override { return shown().position.cellCount(); }
    QAccessibleInterface* child(int index) const override
    {
        // The one place where a cell index is checked; focusChild, childAt and cellAt pass theirs
        // through here and get null when it is outside the board.
        return index >= 0 && index < childCount() ? cells_.get(widget(), index) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override { return cells_.indexOf(child); }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        const QPoint at = widget()->mapFromGlobal(QPoint(x, y));
        // The namespace is spelled out because this class's own cellAt(row, column) hides the free
        // function that finds the cell at a point.
        return widget()->rect().contains(at) ? child(zertanki::cellAt(shown().geometry, at)) : nullptr;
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
        const int cols = columnCount();
        // Cells are numbered row by row: with four columns, row 2 and column 1 give 2 * 4 + 1 = 9.
        // Both bounds are checked first, since column 4 of row 0 would otherwise become cell 4,
        // the start of the next row.
        return row >= 0 && row < rowCount() && column >= 0 && column < cols ? child(row * cols + column) : nullptr;
    }
    int selectedCellCount() const override { return 0; }
    QList<QAccessibleInterface*> selectedCells() const override { return {}; }
    QString columnDescription(int column) const override { return QString::number(column + 1); }
    QString rowDescription(int row) const override { return QString::number(row + 1); }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return 0; }
    int columnCount() const override { return shown().position.cols; }
    int rowCount() const override { return shown().position.rows; }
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
    BoardShown shown() const { return shownOn(widget()); }

    // Mutable because child() is const yet makes the cells as they are asked for.
    mutable PartCache<BoardCell> cells_;
};

// One panel of the status bar: its text.
class StatusPanel : public WidgetPart {
public:
    StatusPanel(QWidget* bar, int panel) : WidgetPart(bar), panel_(panel) {}

    QString text(QAccessible::Text t) const override
    {
        // The same text serves as name and value, so it is found by readers that ask for either.
        return isValid() && (t == QAccessible::Name || t == QAccessible::Value) ? bar()->panelText(panel_) : QString();
    }
    QAccessible::Role role() const override { return QAccessible::StaticText; }

protected:
    QRect area() const override { return bar()->panelRect(panel_); }

private:
    // The cast holds because panels are made only by StatusBarAccessible, whose widget is a
    // TStatusBar.
    TStatusBar* bar() const { return static_cast<TStatusBar*>(owner_.data()); }

    int panel_;
};

// Presents the painted panels as children of the status bar. The panel count, texts and areas are
// read from the bar at each request, so changes there need no update here.
class StatusBarAccessible : public QAccessibleWidget {
public:
    explicit StatusBarAccessible(TStatusBar* bar) : QAccessibleWidget(bar, QAccessible::StatusBar) {}

    int childCount() const override { return bar()->panelCount(); }
    QAccessibleInterface* child(int index) const override
    {
        return index >= 0 && index < childCount() ? panels_.get(widget(), index) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override { return panels_.indexOf(child); }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        const QPoint at = bar()->mapFromGlobal(QPoint(x, y));
        for (int i = 0; i < childCount(); ++i) {
            // Panels are tried in order, and a point outside them all gives null.
            if (bar()->panelRect(i).contains(at))
                return child(i);
        }
        return nullptr;
    }

private:
    TStatusBar* bar() const { return static_cast<TStatusBar*>(widget()); }

    mutable PartCache<StatusPanel> panels_;
};

// A command in a menu or the menu bar, as Qt's own item is, but with its key told in the form screen readers on
// this desktop read ("mnemonic;path;accelerator"): Qt's bare "Ctrl+D" is taken for a path and never spoken.
class MenuItemAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    MenuItemAccessible(QWidget* owner, QAction* action) : owner_(owner), action_(action) {}

    // The menu and the action can be destroyed independently of each other, and the item needs
    // both.
    bool isValid() const override { return owner_ && action_; }
    QObject* object() const override { return action_; }
    QWindow* window() const override { return owner_ ? owner_->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(owner_); }
    QAccessibleInterface* child(int index) const override
    {
        // A command's only possible child is the submenu it opens.
        return index == 0 && action_->menu() ? QAccessible::queryAccessibleInterface(action_->menu()) : nullptr;
    }
    int childCount() const override { return action_->menu() ? 1 : 0; }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        // Compared by the menu object behind the interface rather than by the interface's address.
        return child && action_->menu() && child->object() == action_->menu() ? 0 : -1;
    }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessible::Role role() const override
    {
        return action_->isSeparator() ? QAccessible::Separator : QAccessible::MenuItem;
    }
    QString text(QAccessible::Text t) const override
    {
        switch (t) {
        case QAccessible::Name:
            // The ampersand marks the mnemonic letter and is not part of the spoken name: "&Файл"
            // becomes "Файл".
            return QString(action_->text()).remove(QLatin1Char('&'));
        case QAccessible::Accelerator:
            return action_->shortcut().toString(QKeySequence::NativeText);
        case QAccessible::Description:
            return action_->statusTip();
        default:
            return {};
        }
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        QRect area;
        if (auto* menu = qobject_cast<QMenu*>(owner_))
            area = menu->actionGeometry(action_);
        else if (auto* bar = qobject_cast<QMenuBar*>(owner_))
            area = bar->actionGeometry(action_);
        // An owner that is neither a menu nor a menu bar, or that has no place for the action,
        // gives an empty rectangle.
        return area.isValid() ? QRect(owner_->mapToGlobal(area.topLeft()), area.size()) : QRect();
    }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        // An item in a closed menu is invisible even though its action is not hidden.
        s.invisible = !owner_->isVisible() || !action_->isVisible();
        // Separators count as disabled, which also keeps them from being focusable on the next
        // line.
        s.disabled = action_->isSeparator() || !action_->isEnabled();
        s.focusable = !s.disabled;
        s.checkable = action_->isCheckable();
        s.checked = action_->isChecked();
        s.hasPopup = action_->menu() != nullptr;
        // Menus highlight an action instead of giving it the keyboard focus, so the active action
        // is reported as the focused one.
        if (auto* menu = qobject_cast<QMenu*>(owner_))
            s.focused = menu->activeAction() == action_;
        else if (auto* bar = qobject_cast<QMenuBar*>(owner_))
            s.focused = bar->activeAction() == action_;
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    QStringList actionNames() const override
    {
        if (action_->isSeparator())
            return {};
        // An entry with a submenu offers opening it, any other entry offers being pressed;
        // doAction answers to the same two names.
        return {action_->menu() ? showMenuAction() : pressAction()};
    }
    void doAction(const QString& name) override
    {
        if (!action_->isEnabled())
            return;
        if (name == pressAction()) {
            action_->trigger();
        } else if (name == showMenuAction()) {
            // Asking again while the submenu is open closes it; otherwise the entry is made active
            // in the menu or bar that holds it.
            if (action_->menu()->isVisible())
                action_->menu()->hide();
            else if (auto* menu = qobject_cast<QMenu*>(owner_))
                menu->setActiveAction(action_);
            else if (auto* bar = qobject_cast<QMenuBar*>(owner_))
                bar->setActiveAction(action_);
        }
    }
    QStringList keyBindingsForAction(const QString&) const override
    {
        const QString key = keyBindingText(action_->shortcut());
        // The mnemonic and path fields stay empty, so Ctrl+D is told as ";;<Control>d".
        return key.isEmpty() ? QStringList() : QStringList{QStringLiteral(";;") + key};
    }

private:
    QPointer<QWidget> owner_;
    QPointer<QAction> action_;
};

// The menu or menu bar that shows an action, if any.
QWidget* menuOf(QAction* action)
{
    // An action can be attached to several objects, other widgets among them; the first menu or
    // menu bar that still lists it is taken.
    for (QObject* shown : action->associatedObjects()) {
        if ((qobject_cast<QMenu*>(shown) || qobject_cast<QMenuBar*>(shown)) &&
            static_cast<QWidget*>(shown)->actions().contains(action))
            return static_cast<QWidget*>(shown);
    }
    return nullptr;
}

// The factory given to Qt, which asks with the object's class name and then with those of its base
// classes until it gets an interface. Null therefore leaves the object to the next name or to Qt's
// own interface, and comparing className makes each type answer at one step of that walk.
QAccessibleInterface* makeInterface(const QString& className, QObject* object)
{
    if (auto* action = qobject_cast<QAction*>(object); action && className == QLatin1String("QAction")) {
        QWidget* menu = menuOf(action);
        return menu ? new MenuItemAccessible(menu, action) : nullptr;
    }
    if (!object || !object->isWidgetType())
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    // Recognised by object name, because the announcer is a plain QWidget with no class of its
    // own.
    if (object->objectName() == AnnouncerName)
        return new AnnouncerAccessible(widget);
    // Only paint boxes registered through exposeAsBoard become tables; others keep the interface
    // Qt gives them.
    if (className == QLatin1String(TPaintBox::staticMetaObject.className()) && boards().contains(object))
        return new BoardAccessible(widget);
    if (className == QLatin1String(TStatusBar::staticMetaObject.className()))
        return new StatusBarAccessible(static_cast<TStatusBar*>(widget));
    return nullptr;
}

} // namespace

QString keyBindingText(const QKeySequence& keys)
{
    if (keys.isEmpty())
        return {};
    // Only the first combination of a multi-step shortcut is told.
    const QKeyCombination first = keys[0];
    QString text;
    const Qt::KeyboardModifiers modifiers = first.keyboardModifiers();
    if (modifiers & Qt::ControlModifier)
        text += QStringLiteral("<Control>");
    if (modifiers & Qt::ShiftModifier)
        text += QStringLiteral("<Shift>");
    if (modifiers & Qt::AltModifier)
        text += QStringLiteral("<Alt>");
    if (modifiers & Qt::MetaModifier)
        text += QStringLiteral("<Super>");
    // Portable text keeps key names untranslated. Ctrl+Shift+Z gives "<Control><Shift>z", while
    // longer names such as "F1" keep their case.
    const QString key = QKeySequence(first.key()).toString(QKeySequence::PortableText);
    // Letters by their lower-case key names, as the desktop's own key names have them.
    text += key.size() == 1 ? key.toLower() : key;
    return text;
}

void installAccessibility()
{
    // The static's initialiser runs once, so calling this again does not install the factory a
    // second time.
    static const bool installed = [] {
        QAccessible::installFactory(makeInterface);
        return true;
    }();
    Q_UNUSED(installed);
}

// Call this before anything asks for the widget's accessible interface: Qt keeps the first one it
// makes, and until the widget is registered makeInterface does not offer the table.
void exposeAsBoard(QWidget* paintBox, BoardSource source)
{
    boards().insert(paintBox, BoardMark{std::move(source), -1});
    // The pointer serves only as a key here, as the widget is already being destroyed. Without the
    // removal, a later object at the same address would be taken for this board.
    QObject::connect(paintBox, &QObject::destroyed, [paintBox] { boards().remove(paintBox); });
}

// Call it once the board's source already returns the position after the move: cells read their
// names from there when the events below make a screen reader ask.
void announceMove(QWidget* board, int emptied, int filled)
{
    // Recorded even when no accessibility client is active, so one that starts later finds the
    // right current cell.
    if (auto found = boards().find(board); found != boards().end())
        found->current = filled;
    if (!QAccessible::isActive())
        return;
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(board);
    if (!table)
        return;
    // Both cells changed their names: one now reads as empty, the other as the tile that moved in.
    for (const int cell : {emptied, filled}) {
        if (QAccessibleInterface* changed = table->child(cell)) {
            QAccessibleEvent event(changed, QAccessible::NameChanged);
            QAccessible::updateAccessibility(&event);
        }
    }
    // The filled cell takes the focus, so a screen reader speaks it as a table's focused cell: its tile, then
    // its row and column.
    if (QAccessibleInterface* moved = table->child(filled); moved && board->hasFocus()) {
        QAccessibleEvent focus(moved, QAccessible::Focus);
        QAccessible::updateAccessibility(&focus);
    }
}

// For a change of the whole board rather than one move: the current cell is forgotten and clients
// are told to read the table again, since its size may differ too.
void announceBoard(QWidget* board)
{
    if (auto found = boards().find(board); found != boards().end())
        found->current = -1;
    if (!QAccessible::isActive())
        return;
    QAccessibleTableModelChangeEvent event(board, QAccessibleTableModelChangeEvent::ModelReset);
    QAccessible::updateAccessibility(&event);
}

void announce(QWidget* window, const QString& news)
{
    // Direct children only, so an announcer belonging to a dialog inside this window is not taken
    // for the window's own.
    auto* announcer = window->findChild<QWidget*>(AnnouncerName, Qt::FindDirectChildrenOnly);
    if (!announcer) {
        // Made on the first announcement and used again afterwards; as a child of the window it is
        // destroyed with it.
        announcer = new QWidget(window);
        announcer->setObjectName(AnnouncerName);
        // One pixel in size, it neither catches clicks nor takes part in focus movement.
        announcer->setAttribute(Qt::WA_TransparentForMouseEvents);
        announcer->setFocusPolicy(Qt::NoFocus);
        announcer->setGeometry(0, 0, 1, 1);
    }
    // Set before the widget is shown again, because its accessible name is read from this
    // property.
    announcer->setProperty("news", news);
    // A notification is spoken as it appears: it appears anew for each news.
    announcer->hide();
    announcer->show();
}

QString lastAnnouncement(const QWidget* window)
{
    const auto* announcer = window->findChild<QWidget*>(AnnouncerName, Qt::FindDirectChildrenOnly);
    return announcer ? announcer->property("news").toString() : QString();
}

int currentCell(const QWidget* board)
{
    const BoardMark* mark = markOf(board);
    // -1 stands both for a widget that was not registered as a board and for a board with no
    // current cell.
    return mark ? mark->current : -1;
}

} // namespace zertanki
