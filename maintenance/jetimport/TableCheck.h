#pragma once

#include "engine/Sqlite.h"
#include "maintenance/jetimport/JetSchema.h"

#include <QString>
#include <QVariant>
#include <QVector>

namespace JetImport {

// The error that names a difference the check found between a Jet file and its new database.
AppError checkDifference(const QString& what);

// Compares the rows of one Jet table, as they were read, with the rows of its table in a written
// database, one row at a time. Rows numbered in read order are read back in that order, one step each,
// from wherever a run of rows begins; rows keyed by a column are looked up by their key.
class TableCheck
{
public:
    // Raises a difference when the table is missing or its columns are not those read.
    TableCheck(sqlite3* db, const QString& path, const JetTable& table);
    TableCheck(const TableCheck&) = delete;
    TableCheck& operator=(const TableCheck&) = delete;

    // Compares row `number` (counting from 1 in read order) with the row stored for it.
    void compareRow(qint64 number, const QVector<QVariant>& values);
    // Lets go of the rows being read, so that the read transaction can end; the next row starts a run.
    void pause();
    // Raises a difference when the table holds another number of rows.
    void compareCount(qint64 rows);

private:
    sqlite3* m_db;
    QString m_path;
    const JetTable& m_table;
    int m_rowKey = -1;
    Sqlite::Statement m_select;
    qint64 m_nextInRun = 0; // the row the read-order statement steps to next; 0 before a run
};

} // namespace JetImport
