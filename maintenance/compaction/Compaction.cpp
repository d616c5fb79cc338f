#include "maintenance/compaction/Compaction.h"

#include "base/AppError.h"
#include "base/FileLock.h"
#include "base/PathJoin.h"
#include "base/SystemError.h"
#include "engine/CompactDatabase.h"
#include "engine/Connection.h"
#include "engine/DatabaseCensus.h"
#include "maintenance/compaction/FileReplacement.h"
#include "shared/AppFolder.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <unistd.h>

namespace Compaction {

namespace {

[[noreturn]] void fail(const QString& description)
{
    throw AppError(ErrorNumber::Unspecified, description);
}

// Without a password the string names the engine type; with one it names none and closes with a
// semicolon.
QString compactionConnectionString(const QString& path, const QString& password)
{
    if (password.isEmpty())
        return AppFolder::connectionString(path,
                                           {{QStringLiteral("Jet OLEDB:Engine Type"), QStringLiteral("5")}});
    return AppFolder::connectionString(path, {{QStringLiteral("Jet OLEDB:Database Password"), password}}) +
           QStringLiteral(";");
}

// The temporary copy and its journal go whenever the call ends: a copy that was not put in place is of
// no use, and one that was has left this path already.
class TemporaryCopy
{
public:
    explicit TemporaryCopy(QString path) : m_path(std::move(path)) {}
    ~TemporaryCopy() { removeAll(); }
    TemporaryCopy(const TemporaryCopy&) = delete;
    TemporaryCopy& operator=(const TemporaryCopy&) = delete;

    // Removes a leftover of an earlier call, whatever it is: a link left there (broken or not) goes too,
    // since the copy would otherwise be written wherever it points. Throws when it cannot.
    void removeStale() const
    {
        for (const QString& file : {m_path, m_path + QStringLiteral("-journal"),
                                    m_path + QStringLiteral("-wal"), m_path + QStringLiteral("-shm")}) {
            if (::unlink(QFile::encodeName(file).constData()) != 0 && errno != ENOENT)
                fail(QStringLiteral("The old temporary file '%1' could not be deleted: %2.")
                         .arg(file, systemErrorText(errno)));
        }
    }

private:
    void removeAll() const
    {
        for (const QString& suffix :
             {QString(), QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")})
            ::unlink(QFile::encodeName(m_path + suffix).constData());
    }
    QString m_path;
};

// One compaction at a time may use the tool's temporary file: another one deleting it while this one
// renames it would put a half-written copy in place of a database.
FileLock lockToolFolder(const QString& folder, const QString& temporary)
{
    FileLock lock;
    const int error = lock.acquire(folder, FileLock::Mode::Exclusive);
    if (error == EWOULDBLOCK)
        fail(QStringLiteral("Another compaction is using '%1'; try again when it has finished.")
                 .arg(temporary));
    if (error != 0)
        fail(QStringLiteral("The temporary file '%1' cannot be used: its folder could not be opened (%2).")
                 .arg(temporary, systemErrorText(error)));
    return lock;
}

// Whatever replaces a database as a whole takes its exclusive lock first; a program that has the file
// open holds a shared one.
FileLock lockOriginal(const QString& path)
{
    FileLock lock;
    const int error = lock.acquire(path, FileLock::Mode::Exclusive);
    if (error == ENOENT || error == ENOTDIR)
        fail(QStringLiteral("Could not find file '%1'.").arg(path));
    if (error == EWOULDBLOCK)
        fail(QStringLiteral("The database '%1' is in use by another program.").arg(path));
    if (error != 0)
        fail(QStringLiteral("The database '%1' could not be locked: %2.").arg(path, systemErrorText(error)));
    return lock;
}

void requireReplaceable(const QString& path)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (QFileInfo(path).isFile() && ::access(QFile::encodeName(path).constData(), W_OK) != 0)
        fail(QStringLiteral("The database '%1' cannot be compacted: the file is read-only for this user.")
                 .arg(path));
    if (::access(QFile::encodeName(folder).constData(), W_OK) != 0)
        fail(QStringLiteral("The database '%1' cannot be replaced by its compacted copy: its folder '%2' is "
                            "read-only for this user.")
                 .arg(path, folder));
}

// Before anything is replaced, the copy must open with the password and hold what the original held.
void checkCopy(const QString& copyString, const QString& copyPath, const QString& original,
               const DatabaseCensus& census)
{
    Connection copy;
    copy.open(copyString);
    QString problem = DatabaseCheck::quickCheckProblems(copy);
    if (problem.isEmpty())
        problem = DatabaseCensus::difference(census, DatabaseCensus::take(copy));
    if (!problem.isEmpty())
        fail(QStringLiteral("The compacted copy '%1' did not pass its check (%2). The database '%3' was left "
                            "as it was.")
                 .arg(copyPath, problem, original));
}

// The replacement goes to the file a symbolic link points to, and the link stays.
QString databaseBehind(const QString& chosenPath)
{
    const QFileInfo chosen(chosenPath);
    const QString path = chosen.isSymLink() ? chosen.canonicalFilePath() : chosenPath;
    // A link to nothing has no canonical path: the message names the link and where it points.
    if (path.isEmpty())
        fail(QStringLiteral("Could not find file '%1': it is a link to '%2', which does not exist.")
                 .arg(chosenPath, chosen.symLinkTarget()));
    return path;
}

qint64 fileSize(const QString& path)
{
    return QFileInfo(path).size();
}

} // namespace

QString temporaryPath(const QString& toolFolder)
{
    return joinPath({toolFolder, QStringLiteral("Temporal.mdb")});
}

Result run(const QString& toolFolder, const QString& chosenPath, const QString& password)
{
    const QString path = databaseBehind(chosenPath);
    const QString temporary = temporaryPath(toolFolder);
    const QString sourceString = compactionConnectionString(path, password);
    const QString targetString = compactionConnectionString(temporary, password);

    const FileLock toolLock = lockToolFolder(toolFolder, temporary);
    const FileLock originalLock = lockOriginal(path);
    requireReplaceable(path);
    Result result;
    result.originalSize = fileSize(path);

    TemporaryCopy copy(temporary);
    copy.removeStale();
    QFile::remove(FileReplacement::stagingPath(path));

    const DatabaseCensus census = CompactDatabase(sourceString, targetString, Connection::LockOwner::Caller);
    checkCopy(targetString, temporary, path, census);

    result.compactedSize = fileSize(temporary);
    if (result.compactedSize > result.originalSize)
        return result;
    result.warning = FileReplacement::replace(temporary, path);
    result.replaced = true;
    return result;
}

} // namespace Compaction
