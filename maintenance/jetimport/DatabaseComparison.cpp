#include "maintenance/jetimport/DatabaseComparison.h"

#include "base/AppError.h"
#include "engine/Sqlite.h"
#include "maintenance/jetimport/JetDatabase.h"
#include "maintenance/jetimport/RowPrefetch.h"
#include "maintenance/jetimport/TableCheck.h"

namespace JetImport {

namespace {

constexpr qint64 ProgressEvery = 1000;

void compareTable(sqlite3* db, const QString& path, const JetTable& table, RowPrefetch& ahead,
                  const ImportOptions& options, const QString& source)
{
    TableCheck check(db, path, table);
    QVector<QVariant> values;
    qint64 rows = 0;
    while (ahead.next(values)) {
        ++rows;
        check.compareRow(rows, values);
        if (options.progress && rows % ProgressEvery == 0)
            options.progress({source, QStringLiteral("checking"), table.name, rows, table.rowCount});
    }
    check.pause();
    check.compareCount(rows);
}

} // namespace

void compareTableList(sqlite3* db, const QString& path, qsizetype tablesRead)
{
    Sqlite::Statement tables(db,
                             QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND "
                                            "name NOT LIKE 'sqlite\\_%' ESCAPE '\\'"),
                             path);
    tables.step();
    if (tables.column(0).toLongLong() != tablesRead)
        throw checkDifference(QStringLiteral("the new database holds %1 tables where %2 were read")
                                  .arg(tables.column(0).toLongLong())
                                  .arg(tablesRead));
}

void compareWithSource(const QString& source, sqlite3* db, const QString& written,
                       const ImportOptions& options)
{
    // Pages not in use by a statement; with no transaction running, that is every page the writing left.
    sqlite3_db_release_memory(db);
    // One read transaction for the whole check: a lookup outside one would lock and unlock the file and
    // look for a journal, row by row.
    Sqlite::exec(db, QStringLiteral("BEGIN"), written);
    JetDatabase jet(source, options.codePage);
    const QStringList names = jet.tableNames();
    RowPrefetch ahead(jet, names);
    while (const JetTable* table = ahead.nextTable())
        compareTable(db, written, *table, ahead, options, source);
    compareTableList(db, written, names.size());
    Sqlite::exec(db, QStringLiteral("COMMIT"), written);
}

} // namespace JetImport
