#pragma once

#include "base/UniqueFd.h"

#include <QByteArray>
#include <QList>
#include <QString>

// A backup's list of files and their SHA-256 checksums in the format of `sha256sum`, kept beside the backup
// folder as "<folder>.sha256" (never inside it, so that a restore brings nothing extra). Its paths begin with
// the folder's own name, so that `sha256sum -c` run in the folder's parent checks the backup again.
namespace Manifest {

struct Entry
{
    QString path;      // relative to the backup folder's parent: "DB-20240131235958/MCLarkspur.mdb"
    QByteArray digest; // 64 lower-case hex digits
};

// "<folder>.sha256", however the folder's path ends.
QString pathFor(const QString& backupFolder);

// The entries of a manifest's text; throws AppError naming the manifest on a line it cannot read.
QList<Entry> parse(const QByteArray& text, const QString& manifestPath);

// Writes a manifest line by line while its backup is made, so that no list of the files is kept: into a
// hidden file of its own beside path (".<name>.XXXXXX"), which commit() syncs, renames to path in one step,
// and whose folder it then syncs. Each failure throws AppError naming path and the cause; the hidden file
// is removed then, and by the destructor whenever commit() has not succeeded (so also when the backup
// fails), as is the manifest renamed into place when its folder could not be synced.
class Writer
{
public:
    explicit Writer(const QString& path);
    ~Writer();
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    // The entry's line: "<digest>  <path>", with sha256sum's escape for a name holding a backslash or a
    // line break.
    void add(const Entry& entry);
    void commit();
    int count() const { return m_count; }

private:
    void flush();
    [[noreturn]] void failWith(int error, const QByteArray& remove);

    QString m_path;
    QByteArray m_temporary;
    UniqueFd m_out;
    QByteArray m_pending; // lines not yet written
    int m_count = 0;
    bool m_committed = false;
};

// Reads and parses the manifest; throws AppError naming it when it is missing or unreadable.
QList<Entry> read(const QString& path);

} // namespace Manifest
