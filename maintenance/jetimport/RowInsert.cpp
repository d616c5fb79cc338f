#include "maintenance/jetimport/RowInsert.h"

#include "engine/SqlText.h"
#include "maintenance/jetimport/StoredValues.h"

#include <QStringList>

namespace JetImport {

namespace {

QString insertText(const JetTable& table, bool numbered)
{
    QStringList columns;
    QStringList places;
    if (numbered) {
        columns.append(QStringLiteral("rowid"));
        places.append(QStringLiteral("?"));
    }
    for (const JetColumn& column : table.columns) {
        columns.append(SqlText::quoteIdentifier(column.name));
        places.append(QStringLiteral("?"));
    }
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(SqlText::quoteIdentifier(table.name), columns.join(QStringLiteral(", ")),
             places.join(QStringLiteral(", ")));
}

} // namespace

RowInsert::RowInsert(sqlite3* db, const QString& path, const JetTable& table, bool numbered)
    : m_db(db), m_path(path), m_table(table), m_numbered(numbered),
      m_insert(db, insertText(table, numbered), path), m_text(size_t(table.columns.size()))
{}

void RowInsert::insert(qint64 number, const QVector<QVariant>& values)
{
    int place = 1;
    if (m_numbered)
        check(sqlite3_bind_int64(m_insert.get(), place++, number));
    for (qsizetype c = 0; c < m_table.columns.size(); ++c)
        bind(place++, m_table.columns[c], values[c], m_text[size_t(c)]);
    m_insert.step();
    // Every place is bound again for the next row, so the bindings need not be cleared; they point into
    // this row's values and buffers, which nothing reads before they are bound anew.
    sqlite3_reset(m_insert.get());
}

void RowInsert::bind(int place, const JetColumn& column, const QVariant& value, QByteArray& text)
{
    sqlite3_stmt* statement = m_insert.get();
    if (value.isValid() && keptAsNumberFromText(column)) {
        // The number storedValue gives, without a value made for it.
        return check(sqlite3_bind_double(statement, place, value.toString().toDouble()));
    }
    // Bound as Statement::bind binds it, without its copies.
    switch (Sqlite::boundAs(value)) {
    case Sqlite::BoundAs::Null:
        return check(sqlite3_bind_null(statement, place));
    case Sqlite::BoundAs::Boolean:
        return check(sqlite3_bind_int64(statement, place, value.toBool() ? -1 : 0));
    case Sqlite::BoundAs::Integer:
        return check(sqlite3_bind_int64(statement, place, value.toLongLong()));
    case Sqlite::BoundAs::Real:
        return check(sqlite3_bind_double(statement, place, value.toDouble()));
    case Sqlite::BoundAs::Bytes: {
        // The bytes are shared with the row's value, which outlives the statement's use of them.
        const QByteArray bytes = value.toByteArray();
        return check(sqlite3_bind_blob64(statement, place, bytes.constData(),
                                         static_cast<sqlite3_uint64>(bytes.size()), SQLITE_STATIC));
    }
    case Sqlite::BoundAs::Text: {
        const QString string = value.toString();
        text.resize(m_utf8.requiredSpace(string.size()));
        const char* end = m_utf8.appendToBuffer(text.data(), string);
        return check(sqlite3_bind_text64(statement, place, text.constData(),
                                         static_cast<sqlite3_uint64>(end - text.constData()), SQLITE_STATIC,
                                         SQLITE_UTF8));
    }
    }
}

void RowInsert::check(int rc)
{
    if (rc != SQLITE_OK)
        throw Sqlite::errorFor(m_db, rc, m_path, insertText(m_table, m_numbered));
}

} // namespace JetImport
