// The table of best results: rows of five text cells (place, name, tiles, moves, time), best first.
#pragma once

#include <QAbstractTableModel>
#include <QString>

#include <array>
#include <vector>

namespace zertanki {

enum ResultColumn { PlaceColumn = 0, NameColumn, TilesColumn, MovesColumn, TimeColumn, ResultColumnCount };

// One row's five cells.
using ResultRow = std::array<QString, ResultColumnCount>;

// The store of the results; the victory dialog's grid is a view on it. There is always at least one row.
class ResultsTable : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ResultsTable(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    int RowCount() const { return static_cast<int>(rows_.size()); }
    // Rows beyond the new count are discarded; rows added start with every cell empty. At least one row stays.
    void SetRowCount(int count);

    QString Cell(int column, int row) const;
    void SetCell(int column, int row, const QString& text);
    // Exchanges the entries (columns 1 to 4) of two rows; places stay put.
    void SwapEntries(int a, int b);

    const std::vector<ResultRow>& Rows() const { return rows_; }
    // Makes the table these rows; with none, one row with every cell empty.
    void ReplaceRows(std::vector<ResultRow> rows);

    // Empty exactly when the first row has no name.
    bool IsEmpty() const;
    // Whether columns 1 to 4 of a row are all empty: a row prepared for an entry that never came.
    bool HoldsNoEntry(int row) const;
    // Whether no row holds an entry.
    bool HoldsNoEntries() const;

private:
    std::vector<ResultRow> rows_;
};

} // namespace zertanki
