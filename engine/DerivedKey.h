#pragma once

#include <QByteArray>
#include <QString>

// The key SQLCipher derives from a password for one file depends only on the password and the salt in
// the file's first 16 bytes, and deriving it is deliberately slow (tens of milliseconds). Copies of one
// database share their salt (every company made from the template does until it is compacted), so a
// program that opens many files derives each key once and hands SQLCipher the raw key.
namespace DerivedKey {

// The raw key for the protected file at path, in the form `PRAGMA key` and sqlite3_key take ("x'…'"),
// derived now or taken from what this process derived before for the same password and salt. Empty
// when the file cannot be read, is shorter than a salt, or the library's settings are not known here;
// the caller then keys the file with the password as usual.
QByteArray rawKeyFor(const QString& path, const QString& password);

} // namespace DerivedKey
