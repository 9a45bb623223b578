// The table of best results: rows of five text cells (place, name, tiles, moves, time), best first.
#pragma once

#include <QAbstractTableModel>
#include <QByteArray>
#include <QString>
#include <QStringView>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace zertanki {

enum ResultColumn { PlaceColumn = 0, NameColumn, TilesColumn, MovesColumn, TimeColumn, ResultColumnCount };

// One row's five cells, kept end to end in a string. The rows of one load share a single string, so a table
// read from a large file costs one allocation, not one a row or five; a row that is changed takes a string of
// its own.
class ResultRow {
public:
    // Where each cell ends, counted from the row's start.
    using Ends = std::array<int, ResultColumnCount>;

    ResultRow() = default;
    // The row's cells lie in text from start on; ends[c] is where cell c ends, counted from start.
    ResultRow(std::shared_ptr<const QString> text, int start, Ends ends)
        : text_(std::move(text)), start_(start), ends_(ends)
    {
    }

    QStringView cell(int column) const;
    void setCell(int column, const QString& text);
    // Whether columns 1 to 4 are all empty: a row prepared for an entry that never came.
    bool isBlank() const { return ends_[PlaceColumn] == ends_[TimeColumn]; }
    void swapEntry(ResultRow& other);

private:
    int cellStart(int column) const { return column == 0 ? 0 : ends_[static_cast<std::size_t>(column - 1)]; }

    std::shared_ptr<const QString> text_;
    int start_ = 0;
    Ends ends_{};
};

// The store of the results; the victory dialog's grid is a view on it. There is always at least one row.
class ResultsTable : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ResultsTable(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // The captions above the columns, for a screen reader: the grid itself shows no header.
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Rows beyond the new count are discarded; rows added start with every cell empty. At least one row stays.
    void setRowCount(int count);

    QString cell(int column, int row) const;
    void setCell(int column, int row, const QString& text);
    // Exchanges the entries (columns 1 to 4) of two rows; places stay put.
    void swapEntries(int a, int b);

    const std::vector<ResultRow>& allRows() const { return rows_; }
    const ResultRow& rowAt(int row) const { return rows_.at(static_cast<std::size_t>(row)); }
    // Makes the table these rows; with none, one row with every cell empty.
    void replaceRows(std::vector<ResultRow> rows);

    // The entries of the results file as this run last read or wrote it, each as a 64-bit hash of its stored
    // form: what a save compares the file with to tell the entries other copies of the game added since.
    const std::vector<std::uint64_t>& fileEntries() const { return fileEntries_; }
    void setFileEntries(std::vector<std::uint64_t> entries) { fileEntries_ = std::move(entries); }

    // Empty exactly when the first row has no name.
    bool isEmpty() const;
    // Whether a row holds no entry, only perhaps its place.
    bool isBlank(int row) const { return rowAt(row).isBlank(); }
    // Whether no row holds an entry.
    bool allRowsBlank() const;

private:
    std::vector<ResultRow> rows_;
    std::vector<std::uint64_t> fileEntries_;
};

} // namespace zertanki
