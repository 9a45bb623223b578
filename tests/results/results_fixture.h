// Helpers for results tests: tables from short descriptions, files in a scratch directory.
#pragma once

#include "results/resultsfile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <vector>

namespace zertanki::testing {

struct Entry {
    QString name;
    QString tiles;
    QString moves;
    QString time;
};

// A table in the shape the game keeps: places 1..n, one entry a row.
inline void fillTable(ResultsTable& table, const std::vector<Entry>& entries)
{
    table.setRowCount(static_cast<int>(entries.size()));
    int r = 0;
    for (const Entry& e : entries) {
        table.setCell(PlaceColumn, r, QString::number(r + 1));
        table.setCell(NameColumn, r, e.name);
        table.setCell(TilesColumn, r, e.tiles);
        table.setCell(MovesColumn, r, e.moves);
        table.setCell(TimeColumn, r, e.time);
        ++r;
    }
}

// An entry whose score is exactly `score`: one minute, one tile.
inline Entry scoring(int score, const QString& name = QStringLiteral("x"))
{
    return {name, QStringLiteral("1"), QString::number(score), QStringLiteral("0:01:00")};
}

inline QStringList column(const ResultsTable& table, int column)
{
    QStringList cells;
    for (int r = 0; r < table.rowCount(); ++r)
        cells << table.cell(column, r);
    return cells;
}

class ScratchDir {
public:
    QString path(const QString& name = ResultsFileName) const { return dir_.filePath(name); }

    QString write(const QByteArray& bytes, const QString& name = ResultsFileName) const
    {
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path(name);
    }

    QByteArray read(const QString& name = ResultsFileName) const
    {
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }

private:
    QTemporaryDir dir_;
};

} // namespace zertanki::testing
