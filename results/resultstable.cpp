// The results table's storage and its item-model face.
#include "resultstable.h"

#include <algorithm>

namespace zertanki {

ResultsTable::ResultsTable(QObject* parent) : QAbstractTableModel(parent), rows_(1) {}

int ResultsTable::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : RowCount();
}

int ResultsTable::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ResultColumnCount;
}

QVariant ResultsTable::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return {};
    return Cell(index.column(), index.row());
}

void ResultsTable::SetRowCount(int count)
{
    count = std::max(count, 1);
    const int old = RowCount();
    if (count > old) {
        beginInsertRows({}, old, count - 1);
        rows_.resize(static_cast<std::size_t>(count));
        endInsertRows();
    } else if (count < old) {
        beginRemoveRows({}, count, old - 1);
        rows_.resize(static_cast<std::size_t>(count));
        endRemoveRows();
    }
}

void ResultsTable::ReplaceRows(std::vector<ResultRow> rows)
{
    beginResetModel();
    rows_ = std::move(rows);
    if (rows_.empty())
        rows_.emplace_back();
    endResetModel();
}

QString ResultsTable::Cell(int column, int row) const
{
    return rows_.at(static_cast<std::size_t>(row)).at(static_cast<std::size_t>(column));
}

void ResultsTable::SetCell(int column, int row, const QString& text)
{
    rows_.at(static_cast<std::size_t>(row)).at(static_cast<std::size_t>(column)) = text;
    const QModelIndex at = index(row, column);
    emit dataChanged(at, at);
}

void ResultsTable::SwapEntries(int a, int b)
{
    auto& first = rows_.at(static_cast<std::size_t>(a));
    auto& second = rows_.at(static_cast<std::size_t>(b));
    for (int c = NameColumn; c < ResultColumnCount; ++c)
        std::swap(first[static_cast<std::size_t>(c)], second[static_cast<std::size_t>(c)]);
    emit dataChanged(index(std::min(a, b), NameColumn), index(std::max(a, b), TimeColumn));
}

bool ResultsTable::IsEmpty() const
{
    return Cell(NameColumn, 0).isEmpty();
}

bool ResultsTable::HoldsNoEntry(int row) const
{
    const auto& cells = rows_.at(static_cast<std::size_t>(row));
    return std::all_of(cells.begin() + NameColumn, cells.end(), [](const QString& s) { return s.isEmpty(); });
}

bool ResultsTable::HoldsNoEntries() const
{
    for (int r = 0; r < RowCount(); ++r) {
        if (!HoldsNoEntry(r))
            return false;
    }
    return true;
}

} // namespace zertanki
