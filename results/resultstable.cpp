// The results table's storage and its item-model face.
#include "resultstable.h"

#include <algorithm>

namespace zertanki {

// Stores results as rows of five cells lying end to end in one string, and presents them to Qt
// views as a table model. Reading a cell slices text that several rows may share, while writing
// one first gives the row its own string, so the other rows keep theirs. The table announces its
// row and cell changes through the model's signals, and keeps at least one row so that row 0 can
// be read.
QStringView ResultRow::cell(int column) const
{
    if (!text_)
        return {};
    // With start 10 and ends 1 and 4 for the first two cells, column 1 is the three characters
    // from offset 11.
    const int from = cellStart(column);
    return QStringView(*text_).sliced(start_ + from, ends_.at(static_cast<std::size_t>(column)) - from);
}

void ResultRow::setCell(int column, const QString& text)
{
    const int from = cellStart(column);
    const int to = ends_.at(static_cast<std::size_t>(column));
    QString own = text_ ? QStringView(*text_).sliced(start_, ends_.back()).toString() : QString();
    own.replace(from, to - from, text);
    // Replacing a three-letter name with five letters gives 2, which moves the end of this cell
    // and of those after it.
    const int change = static_cast<int>(text.size()) - (to - from);
    for (int c = column; c < ResultColumnCount; ++c)
        ends_[static_cast<std::size_t>(c)] += change;
    text_ = std::make_shared<const QString>(std::move(own));
    // The new string holds this row alone, so the row begins at 0.
    start_ = 0;
}

void ResultRow::swapEntry(ResultRow& other)
{
    const QString place = cell(PlaceColumn).toString();
    const QString otherPlace = other.cell(PlaceColumn).toString();
    // Text and offsets change hands together; writing the saved places back then leaves only
    // columns 1 to 4 exchanged.
    std::swap(*this, other);
    setCell(PlaceColumn, place);
    other.setCell(PlaceColumn, otherPlace);
}

ResultsTable::ResultsTable(QObject* parent) : QAbstractTableModel(parent), rows_(1) {}

int ResultsTable::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int ResultsTable::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ResultColumnCount;
}

QVariant ResultsTable::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return {};
    return rowAt(index.row()).cell(index.column()).toString();
}

QVariant ResultsTable::headerData(int section, Qt::Orientation orientation, int role) const
{
    static const std::array<QString, ResultColumnCount> captions{
        QStringLiteral("Место"), QStringLiteral("Имя"), QStringLiteral("Кол-во ячеек"), QStringLiteral("Кол-во ходов"),
        QStringLiteral("Время")};
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < ResultColumnCount)
        return captions[static_cast<std::size_t>(section)];
    return QAbstractTableModel::headerData(section, orientation, role);
}

void ResultsTable::setRowCount(int count)
{
    count = std::max(count, 1);
    const int old = rowCount();
    if (count > old) {
        // Qt expects the first and last affected row, inclusive: growing from 1 row to 4 announces
        // rows 1 to 3.
        beginInsertRows({}, old, count - 1);
        rows_.resize(static_cast<std::size_t>(count));
        endInsertRows();
    } else if (count < old) {
        beginRemoveRows({}, count, old - 1);
        rows_.resize(static_cast<std::size_t>(count));
        endRemoveRows();
    }
}

void ResultsTable::replaceRows(std::vector<ResultRow> rows)
{
    beginResetModel();
    rows_ = std::move(rows);
    // Added before the reset ends, so views never see a table without rows.
    if (rows_.empty())
        rows_.emplace_back();
    endResetModel();
}

QString ResultsTable::cell(int column, int row) const
{
    return rowAt(row).cell(column).toString();
}

void ResultsTable::setCell(int column, int row, const QString& text)
{
    rows_.at(static_cast<std::size_t>(row)).setCell(column, text);
    const QModelIndex at = index(row, column);
    emit dataChanged(at, at);
}

void ResultsTable::swapEntries(int a, int b)
{
    rows_.at(static_cast<std::size_t>(a)).swapEntry(rows_.at(static_cast<std::size_t>(b)));
    // The range must run from top to bottom whichever row is given first; rows in between are
    // announced too, though unchanged.
    emit dataChanged(index(std::min(a, b), NameColumn), index(std::max(a, b), TimeColumn));
}

bool ResultsTable::isEmpty() const
{
    // Only the name counts here: a first row with a time but no name is empty, yet allRowsBlank
    // would return false for it.
    return rowAt(0).cell(NameColumn).isEmpty();
}

bool ResultsTable::allRowsBlank() const
{
    return std::all_of(rows_.begin(), rows_.end(), [](const ResultRow& row) { return row.isBlank(); });
}

} // namespace zertanki
