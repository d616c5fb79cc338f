#pragma once

#include "engine/Sqlite.h"

#include <QByteArray>
#include <QString>

namespace JetImport {

// Opens the new database at path with the SQLite open flags given and keys it with key (a password, or
// a raw key in SQLCipher's "x'…'" form; none when it is empty). Each connection of the import is used by
// one thread only, so none takes SQLite's own lock around every call. Raises the mapped AppError when
// the file cannot be opened.
Sqlite::Database openKeyed(const QString& path, int flags, const QByteArray& key);

} // namespace JetImport
