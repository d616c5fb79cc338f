/*
 * Opens a SQLite connection without SQLite's per-call mutex, and keys it when a key is given.
 */
#include "maintenance/jetimport/KeyedConnection.h"

#include <QFile>

namespace JetImport {

Sqlite::Database openKeyed(const QString& path, int flags, const QByteArray& key)
{
    sqlite3* opened = nullptr;
    const int rc =
        sqlite3_open_v2(QFile::encodeName(path).constData(), &opened, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    // Wrapped before rc is checked so that errorFor can read the failed connection.
    Sqlite::Database db(opened);
    if (rc != SQLITE_OK)
        throw Sqlite::errorFor(db.get(), rc, path, QString());
    if (!key.isEmpty())
        sqlite3_key(db.get(), key.constData(), static_cast<int>(key.size()));
    return db;
}

} // namespace JetImport
