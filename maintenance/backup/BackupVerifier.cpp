/*
 * Checks a finished backup folder against the checksum list kept beside it, and throws AppError at
 * the first difference. The manifest's entries are first reduced to paths inside the folder. They
 * are then compared both ways with the files on disk, so an extra, missing or out-of-folder file
 * fails before any byte is hashed. Only then is each file hashed through BackgroundChecks, and a
 * database file also gets an integrity check; the returned Report counts the files and bytes
 * checked.
 */
#include "maintenance/backup/BackupVerifier.h"

#include "base/AppError.h"
#include "engine/IntegrityCheck.h"
#include "maintenance/backup/BackgroundChecks.h"
#include "maintenance/backup/BackupContents.h"
#include "maintenance/backup/FolderPaths.h"
#include "maintenance/backup/HashedCopy.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <atomic>

namespace BackupVerifier {

namespace {

// Every failure here is a file access error carrying its own message.
[[noreturn]] void fail(const QString& text)
{
    throw AppError(ErrorNumber::PathFileAccessError, text);
}

} // namespace

Report verify(const QString& backupFolder, const QString& password, IBackupProgress& progress)
{
    const QString folder = FolderPaths::withoutTrailingSlash(backupFolder);
    if (!QFileInfo(folder).isDir())
        fail(QStringLiteral("'%1' is not a folder.").arg(folder));
    const QString manifestPath = Manifest::pathFor(folder);
    // The byte and file counts stay 0 until every check has passed.
    Report report{folder, Manifest::read(manifestPath), 0, 0};
    // Manifest paths begin with the folder's own name: for "/backups/DB-1" the prefix is "DB-1/",
    // and an entry "DB-1/a.mdb" is kept as "a.mdb".
    const QString prefix = QFileInfo(folder).fileName() + QLatin1Char('/');

    QHash<QString, QByteArray> listed;
    for (const Manifest::Entry& entry : report.entries) {
        // An entry is refused when it lies outside the folder, climbs out with "..", or repeats a
        // path already listed.
        if (!entry.path.startsWith(prefix) || entry.path.contains(QStringLiteral("/../")) ||
            entry.path.endsWith(QStringLiteral("/..")) || listed.contains(entry.path.mid(prefix.size())))
            fail(QStringLiteral("'%1' lists '%2', which is not a file of '%3'.")
                     .arg(manifestPath, entry.path, folder));
        listed.insert(entry.path.mid(prefix.size()), entry.digest);
    }
    const BackupContents::Listing present = BackupContents::listAll(folder);
    // A backup never holds a link, a pipe or a device: one there was put there afterwards.
    if (!present.skipped.isEmpty())
        fail(present.skipped.first() +
             QStringLiteral(" A backup holds none: it was changed after it was made."));
    // Collected only to find listed files that are absent on disk.
    QSet<QString> seen;
    for (const BackupContents::File& file : present.files) {
        if (!listed.contains(file.relative))
            fail(QStringLiteral(
                     "'%1/%2' is not in the checksum list '%3': the backup was changed after it was "
                     "made.")
                     .arg(folder, file.relative, manifestPath));
        seen.insert(file.relative);
    }
    for (auto it = listed.cbegin(); it != listed.cend(); ++it) {
        if (!seen.contains(it.key()))
            fail(QStringLiteral("'%1/%2' is missing from the backup.").arg(folder, it.key()));
    }

    progress.begin(present.totalBytes);
    // Two files are checked at a time, one on the checks' own thread and one on this one.
    std::atomic<qint64> done{0};
    BackgroundChecks checks;
    for (const BackupContents::File& file : present.files) {
        const QString path = folder + QLatin1Char('/') + file.relative;
        // Each check compares the file's digest with its listed one. It runs the database
        // integrity check only on a file whose digest matched. An empty string means no problem.
        checks.add([path, file, digest = listed.value(file.relative), &password, &done] {
            QString problem;
            if (HashedCopy::digestOf(path) != digest)
                problem = QStringLiteral("'%1' does not match its checksum: the file is damaged.").arg(path);
            else if (file.database)
                problem = IntegrityCheck::problemsOf(path, password);
            // Counted whether or not a problem was found, so progress moves on by each file's size
            // once that file is checked.
            done += file.size;
            return problem;
        });
    }
    // Progress is reported from the shared counter through the callback, and a non-empty problem
    // returned by finish becomes the thrown error.
    if (const QString problem = checks.finish([&] { progress.advance(done); }); !problem.isEmpty())
        fail(problem);
    report.bytes = done;
    report.files = int(present.files.size());
    return report;
}

} // namespace BackupVerifier
