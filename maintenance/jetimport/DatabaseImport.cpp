#include "maintenance/jetimport/DatabaseImport.h"

#include "base/AppError.h"
#include "base/SystemError.h"
#include "base/UniqueFd.h"
#include "engine/DerivedKey.h"
#include "engine/Sqlite.h"
#include "maintenance/jetimport/ConcurrentCheck.h"
#include "maintenance/jetimport/FilePlacement.h"
#include "maintenance/jetimport/JetDatabase.h"
#include "maintenance/jetimport/KeyedConnection.h"
#include "maintenance/jetimport/RowInsert.h"
#include "maintenance/jetimport/RowPrefetch.h"
#include "maintenance/jetimport/TableDdl.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <utility>

namespace JetImport {

namespace {

// Rows written in one transaction, after which they are reported and handed to the check.
constexpr qint64 RowsPerStep = 1000;

// The file being written: once made, removed with any journal of it unless it was put in place.
class WorkingFile
{
public:
    explicit WorkingFile(QString path) : m_path(std::move(path)) {}
    ~WorkingFile()
    {
        if (!m_made || m_kept)
            return;
        QFile::remove(m_path);
        for (const char* beside : {"-journal", "-wal", "-shm"})
            QFile::remove(m_path + QLatin1String(beside));
    }
    WorkingFile(const WorkingFile&) = delete;
    WorkingFile& operator=(const WorkingFile&) = delete;

    const QString& path() const { return m_path; }
    // Creates the file, empty, and opens it protected with key (as openKeyed takes it); a file that
    // another process made meanwhile is refused and left to its owner.
    Sqlite::Database make(const QByteArray& key)
    {
        const QByteArray local = QFile::encodeName(m_path);
        if (!UniqueFd(::open(local.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666)))
            throw AppError(
                ErrorNumber::Unspecified,
                QStringLiteral("the new file '%1' cannot be made: %2.").arg(m_path, systemErrorText(errno)));
        m_made = true;
        return openKeyed(m_path, SQLITE_OPEN_READWRITE, key);
    }
    // Closes the connection, reporting a failure to finish the file.
    void close(Sqlite::Database db)
    {
        if (sqlite3_close(db.get()) != SQLITE_OK)
            throw Sqlite::errorFor(db.get(), SQLITE_ERROR, m_path, QString());
        static_cast<void>(db.release());
    }
    void keep() { m_kept = true; }

private:
    QString m_path;
    bool m_made = false;
    bool m_kept = false;
};

bool pathExists(const QString& path)
{
    struct stat status
    {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 || errno != ENOENT;
}

void report(const ImportOptions& options, const QString& file, const QString& table, qint64 done,
            qint64 total)
{
    if (options.progress)
        options.progress({file, QStringLiteral("converting"), table, done, total});
}

void writeTable(sqlite3* db, const QString& path, const QString& source, const JetTable& table,
                RowPrefetch& ahead, ConcurrentCheck& check, const ImportOptions& options,
                DatabaseReport& result)
{
    const TableDdl ddl = tableDdl(table);
    check.beginTable(table);
    Sqlite::exec(db, QStringLiteral("BEGIN"), path);
    Sqlite::exec(db, ddl.createTable, path);

    RowInsert insert(db, path, table, ddl.rowKeyColumn < 0);
    QVector<QVariant> values;
    ConcurrentCheck::Rows written;
    qint64 rows = 0;
    // Commits the rows written so far, reports them and hands them, as read from the Jet file, to the
    // check, which reads them back from the file while the next ones are written.
    const auto commitStep = [&] {
        Sqlite::exec(db, QStringLiteral("COMMIT"), path);
        report(options, source, table.name, rows, table.rowCount);
        const qint64 firstRow = rows - written.size() + 1;
        if (!written.isEmpty())
            check.addRows(firstRow, std::exchange(written, {}));
    };
    report(options, source, table.name, 0, table.rowCount);
    while (ahead.next(values)) {
        insert.insert(++rows, values);
        written.append(std::move(values));
        if (rows % RowsPerStep == 0) {
            commitStep();
            Sqlite::exec(db, QStringLiteral("BEGIN"), path);
        }
    }
    // A table whose pages end early (a truncated or damaged file) yields fewer rows than it counts.
    if (rows != table.rowCount)
        throw AppError(ErrorNumber::Unspecified,
                       QStringLiteral("table '%1' counts %2 rows but %3 could be read; the file is damaged")
                           .arg(table.name)
                           .arg(table.rowCount)
                           .arg(rows));
    for (const QString& statement : ddl.afterRows)
        Sqlite::exec(db, statement, path);
    commitStep();
    check.endTable(rows);

    result.tables += 1;
    result.rows += rows;
    result.notConverted += table.notConverted;
}

// Leaves the WAL mode in which the file was written: the pages are put into the file itself and the
// file opens afterwards like any other database of the engine.
void leaveWalMode(sqlite3* db, const QString& path)
{
    Sqlite::Statement mode(db, QStringLiteral("PRAGMA journal_mode = DELETE"), path);
    if (!mode.step() || mode.column(0).toString() != QLatin1String("delete"))
        throw AppError(
            ErrorNumber::Unspecified,
            QStringLiteral("the new file '%1' could not be finished (its write-ahead log stays).").arg(path));
}

} // namespace

DatabaseReport importDatabase(const QString& source, const QString& target, const ImportOptions& options)
{
    if (pathExists(target))
        throw AppError(ErrorNumber::Unspecified,
                       QStringLiteral("'%1' exists already; the import writes only new files and has left it "
                                      "as it is.")
                           .arg(target));
    DatabaseReport result;
    result.source = source;
    result.target = target;
    try {
        WorkingFile working(FilePlacement::workingNameFor(target));
        {
            JetDatabase jet(source, options.codePage);
            result.format = jet.formatName();
            result.notConverted = jet.objectsNotConverted();
            const QString jetPath = jet.path();
            const QStringList names = jet.tableNames();
            // The reading starts before the new file is made: keying it takes a while, and the rows read
            // meanwhile are there when the writing begins.
            RowPrefetch ahead(jet, names);
            // The one derivation of the key from the password, made here while the reading goes on: the
            // new file is made with a salt of ours and the key for it, and the check opens it with that
            // key, so neither derives it again.
            const DerivedKey::NewFileKeys keys = DerivedKey::keysForNewFile(options.password);
            const bool derived = !keys.create.isEmpty();
            Sqlite::Database written = working.make(derived ? keys.create : options.password.toUtf8());
            sqlite3* db = written.get();
            // The working file is thrown away on any failure and synced as a whole before it is put in
            // place, so no sync per transaction protects anything while it is made. It is written in WAL
            // mode, so that the check reads what is committed while the writing goes on.
            Sqlite::exec(db, QStringLiteral("PRAGMA journal_mode = WAL; PRAGMA synchronous = OFF"),
                         working.path());
            {
                ConcurrentCheck check(working.path(), derived ? keys.open : options.password.toUtf8());
                while (const JetTable* table = ahead.nextTable())
                    writeTable(db, working.path(), jetPath, *table, ahead, check, options, result);
                check.finish(names.size());
            }
            leaveWalMode(db, working.path());
            working.close(std::move(written));
        }
        FilePlacement::syncFile(working.path());
        FilePlacement::renameNew(working.path(), target);
        working.keep();
        FilePlacement::syncFolder(QFileInfo(target).path());
    } catch (const AppError& error) {
        throw AppError(error.number(),
                       QStringLiteral("'%1' was not converted: %2").arg(source, error.description()));
    }
    return result;
}

} // namespace JetImport
