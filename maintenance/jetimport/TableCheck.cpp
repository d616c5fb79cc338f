/*
 * Checks one written table against the rows read from a Jet table. The constructor first compares
 * the table's column names with those read. It then prepares one SELECT of rowid and every column,
 * either by key or stepping forward from a starting rowid when the rows are numbered in read
 * order. compareRow continues the current run with one step or rebinds the statement, then checks
 * the rowid and each column through sameValue. pause resets the statement between batches, and
 * compareCount checks the total. Every difference is raised as the error built by checkDifference.
 */
#include "maintenance/jetimport/TableCheck.h"

#include "base/AppError.h"
#include "engine/SqlText.h"
#include "maintenance/jetimport/StoredValues.h"
#include "maintenance/jetimport/TableDdl.h"

namespace JetImport {

namespace {

// Long text is cut to 60 characters and bytes are shown only by their count, so a message stays
// short.
QString shown(const QVariant& value)
{
    if (!value.isValid())
        return QStringLiteral("Null");
    if (value.typeId() == QMetaType::QByteArray)
        return QStringLiteral("%1 bytes").arg(value.toByteArray().size());
    return QStringLiteral("'%1'").arg(value.toString().left(60));
}

void compareColumns(sqlite3* db, const QString& path, const JetTable& table)
{
    // The pragma reads the connection's copy of the tables' descriptions, which a statement that reads
    // the file first brings up to what another connection has committed.
    Sqlite::exec(db, QStringLiteral("SELECT count(*) FROM sqlite_master"), path);
    Sqlite::Statement info(
        db, QStringLiteral("PRAGMA table_info(%1)").arg(SqlText::quoteIdentifier(table.name)), path);
    QStringList names;
    while (info.step())
        names.append(info.column(1).toString());
    QStringList expected;
    for (const JetColumn& column : table.columns)
        expected.append(column.name);
    // An empty table_info means no table of that name, so this is reported before the column names
    // are compared.
    if (names.isEmpty())
        throw checkDifference(QStringLiteral("table '%1' is missing").arg(table.name));
    // Names must match in the same order; columns a, b read as b, a is a difference.
    if (names != expected)
        throw checkDifference(
            QStringLiteral("the columns of table '%1' are %2 where %3 were read")
                .arg(table.name, names.join(QStringLiteral(", ")), expected.join(QStringLiteral(", "))));
}

// Checks the columns first: a missing table is a difference, not a statement that cannot be made.
int checkedRowKey(sqlite3* db, const QString& path, const JetTable& table)
{
    // A negative rowKeyColumn means the table has no key column, and its rows are matched by rowid
    // in read order.
    compareColumns(db, path, table);
    return tableDdl(table).rowKeyColumn;
}

QString selectText(const JetTable& table, bool inReadOrder)
{
    // rowid is result column 0, so table column c is statement column c + 1.
    QStringList columns{QStringLiteral("rowid")};
    for (const JetColumn& column : table.columns)
        columns.append(SqlText::quoteIdentifier(column.name));
    return QStringLiteral("SELECT %1 FROM %2 %3")
        .arg(columns.join(QStringLiteral(", ")), SqlText::quoteIdentifier(table.name),
             inReadOrder ? QStringLiteral("WHERE rowid >= ? ORDER BY rowid")
                         : QStringLiteral("WHERE rowid = ?"));
}

} // namespace

AppError checkDifference(const QString& what)
{
    return AppError(ErrorNumber::Unspecified,
                    QStringLiteral("the check of the new database found a difference: %1").arg(what));
}

// m_select is built from m_rowKey, so m_rowKey must stay declared before m_select.
TableCheck::TableCheck(sqlite3* db, const QString& path, const JetTable& table)
    : m_db(db), m_path(path), m_table(table), m_rowKey(checkedRowKey(db, path, table)),
      m_select(db, selectText(table, m_rowKey < 0), path)
{}

void TableCheck::compareRow(qint64 number, const QVector<QVariant>& values)
{
    const bool inReadOrder = m_rowKey < 0;
    // In read order the row's number is its rowid; otherwise the value of the key column is looked
    // up.
    const QVariant key = inReadOrder ? QVariant(number) : values[m_rowKey];
    if (!key.isValid())
        throw checkDifference(
            QStringLiteral("row %1 of table '%2' has no key").arg(number).arg(m_table.name));
    // Keyed rows are rebound every time. A read-order row is rebound only when it breaks the run:
    // after rows 1 to 3, row 4 just steps, while row 7 rebinds at rowid >= 7.
    if (!inReadOrder || number != m_nextInRun) {
        m_select.reset();
        m_select.bind(1, key);
    }
    m_nextInRun = inReadOrder ? number + 1 : 0;
    // Comparing the rowid catches a gap: with rowid >= 5, a missing row 5 would otherwise step on
    // to row 6.
    if (!m_select.step() || sqlite3_column_int64(m_select.get(), 0) != key.toLongLong())
        throw checkDifference(
            QStringLiteral("row %1 of table '%2' is missing").arg(number).arg(m_table.name));
    for (int c = 0; c < m_table.columns.size(); ++c) {
        if (!sameValue(m_table.columns[c], values[c], m_select, c + 1))
            throw checkDifference(
                QStringLiteral("row %1 of table '%2', column '%3' holds %4 where %5 was read")
                    .arg(number)
                    .arg(m_table.name, m_table.columns[c].name, shown(m_select.column(c + 1)),
                         shown(values[c])));
    }
}

void TableCheck::pause()
{
    m_select.reset();
    // Row numbers start at 1, so 0 never matches and the next row always rebinds.
    m_nextInRun = 0;
}

void TableCheck::compareCount(qint64 rows)
{
    Sqlite::Statement count(
        m_db, QStringLiteral("SELECT count(*) FROM %1").arg(SqlText::quoteIdentifier(m_table.name)), m_path);
    // count(*) always yields exactly one row, so the result of step is not checked.
    count.step();
    const qlonglong stored = count.column(0).toLongLong();
    if (stored != rows)
        throw checkDifference(QStringLiteral("table '%1' holds %2 rows where %3 were read")
                                  .arg(m_table.name)
                                  .arg(stored)
                                  .arg(rows));
}

} // namespace JetImport
