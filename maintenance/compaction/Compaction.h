#pragma once

#include <QString>

// The compaction of one database file, without a window and without state kept between calls: what the
// maintenance window's compaction page and the command line's compact both run.
namespace Compaction {

// What a compaction did.
struct Result
{
    bool replaced = false; // false: the compacted copy was larger, and the original stays
    qint64 originalSize = 0;
    qint64 compactedSize = 0;
    QString warning; // set when the copy is in place but its folder could not be synced
};

// The fixed temporary file the compacted copy is written to: toolFolder + "Temporal.mdb".
QString temporaryPath(const QString& toolFolder);

// Locks the tool's folder and the database at path, compacts the database into temporaryPath(toolFolder),
// checks the copy and puts it in the original's place when it is not larger. Shows nothing. Throws
// AppError (WrongPassword for a wrong or missing password) with the original untouched.
Result run(const QString& toolFolder, const QString& path, const QString& password);

} // namespace Compaction
