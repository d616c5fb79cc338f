#pragma once

#include "engine/Sqlite.h"

#include <QString>

namespace JetImport {

// Opens the new database at path with the SQLite open flags given and keys it with the password (none
// when it is empty). Each connection of the import is used by one thread only, so none takes SQLite's
// own lock around every call. Raises the mapped AppError when the file cannot be opened.
Sqlite::Database openKeyed(const QString& path, int flags, const QString& password);

} // namespace JetImport
