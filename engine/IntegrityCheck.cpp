#include "engine/IntegrityCheck.h"

#include "engine/DatabaseFile.h"
#include "engine/DerivedKey.h"
#include "engine/Sqlite.h"

#include <QFile>
#include <QStringList>

namespace IntegrityCheck {

namespace {

constexpr int MostFindingsShown = 3;

// The check looks up every index entry in its table, in no particular order: with SQLite's default
// cache of 2 MiB most lookups in a book of some size read a page again, and in a protected file decrypt
// it again. Up to 64 MiB of pages (never more than the file holds) saves about 40% of the check's time.
constexpr int CheckCacheKiB = 64 * 1024;

QString findings(sqlite3* db, const QString& path)
{
    Sqlite::exec(db, QStringLiteral("PRAGMA cache_size = -%1").arg(CheckCacheKiB), path);
    Sqlite::Statement check(db, QStringLiteral("PRAGMA integrity_check"), path);
    QStringList found;
    while (check.step()) {
        const QString line = check.column(0).toString();
        if (line == QStringLiteral("ok"))
            continue;
        if (found.size() < MostFindingsShown)
            found.append(line);
    }
    return found.join(QStringLiteral("; "));
}

struct OpenFailure
{
    QString reason;
};

// Opens the file read-only (never creating it); key empty leaves it unkeyed. Throws the opening's error.
Sqlite::Database openKeyed(const QString& path, const QByteArray& key)
{
    sqlite3* opened = nullptr;
    const int rc =
        sqlite3_open_v2(QFile::encodeName(path).constData(), &opened, SQLITE_OPEN_READONLY, nullptr);
    Sqlite::Database db(opened);
    if (rc != SQLITE_OK)
        throw OpenFailure{QString::fromUtf8(opened != nullptr ? sqlite3_errmsg(opened) : sqlite3_errstr(rc))};
    if (!key.isEmpty())
        sqlite3_key(db.get(), key.constData(), static_cast<int>(key.size()));
    return db;
}

// A wrong key shows only at the first statement; this one reads the schema.
void readSchema(sqlite3* db, const QString& path)
{
    Sqlite::exec(db, QStringLiteral("SELECT count(*) FROM sqlite_master"), path);
}

// The file opened and keyed: with the raw key derived once per salt when that opens it, otherwise with
// the password itself, which is what decides (a raw key the library does not take costs one retry).
Sqlite::Database openProtected(const QString& path, const QString& password)
{
    if (const QByteArray raw = DerivedKey::rawKeyFor(path, password); !raw.isEmpty()) {
        Sqlite::Database db = openKeyed(path, raw);
        if (sqlite3_exec(db.get(), "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) ==
            SQLITE_OK)
            return db;
    }
    Sqlite::Database db = openKeyed(path, password.toUtf8());
    readSchema(db.get(), path);
    return db;
}

} // namespace

QString problemsOf(const QString& path, const QString& password)
{
    try {
        Sqlite::Database db;
        if (!password.isEmpty() && !DatabaseFile::isUnprotected(path)) {
            db = openProtected(path, password);
        } else {
            db = openKeyed(path, {});
            readSchema(db.get(), path);
        }
        const QString found = findings(db.get(), path);
        if (found.isEmpty())
            return {};
        return QStringLiteral("'%1' failed the integrity check: %2.").arg(path, found);
    } catch (const OpenFailure& failure) {
        return QStringLiteral("'%1' cannot be opened: %2.").arg(path, failure.reason);
    } catch (const AppError& error) {
        return QStringLiteral("'%1' cannot be read as a database: %2").arg(path, error.description());
    }
}

} // namespace IntegrityCheck
