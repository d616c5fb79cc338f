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

// The keys of a protected file about to be made, with a new random salt: `create` keys the new, empty
// file (SQLCipher then writes that salt into it and derives nothing itself), `open` keys further
// connections to it once it is written (the salt then read from the file, so a file whose salt was
// damaged does not open). Both open what the password opens; the derivation is done here, once, and
// remembered for rawKeyFor. Both empty for an empty password and when the library's settings are not
// known here; the caller then keys the file with the password as usual.
struct NewFileKeys
{
    QByteArray create;
    QByteArray open;
};
NewFileKeys keysForNewFile(const QString& password);

} // namespace DerivedKey
