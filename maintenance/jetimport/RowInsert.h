#pragma once

#include "engine/Sqlite.h"
#include "maintenance/jetimport/JetSchema.h"

#include <QByteArray>
#include <QStringEncoder>
#include <QVariant>
#include <QVector>

#include <vector>

namespace JetImport {

// The INSERT of a Jet table's rows into its new table, each value bound as the engine keeps it (see
// storedValue). A row costs no copies of its own: text is encoded into buffers kept from row to row and
// bytes are bound where they lie, so the values given must stay as they are until insert returns.
class RowInsert
{
public:
    // With numbered, the rows get their number in read order as their rowid (tables without a whole
    // number key).
    RowInsert(sqlite3* db, const QString& path, const JetTable& table, bool numbered);
    RowInsert(const RowInsert&) = delete;
    RowInsert& operator=(const RowInsert&) = delete;

    // Inserts one row; number is its place in read order, counting from 1. Throws the mapped AppError.
    void insert(qint64 number, const QVector<QVariant>& values);

private:
    void bind(int place, const JetColumn& column, const QVariant& value, QByteArray& text);
    void check(int rc);

    sqlite3* m_db;
    QString m_path;
    const JetTable& m_table;
    bool m_numbered;
    Sqlite::Statement m_insert;
    std::vector<QByteArray> m_text; // one per column, kept so that encoding a row allocates nothing
    QStringEncoder m_utf8{QStringEncoder::Utf8, QStringConverter::Flag::Stateless};
};

} // namespace JetImport
