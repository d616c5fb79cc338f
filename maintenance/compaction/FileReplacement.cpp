#include "maintenance/compaction/FileReplacement.h"

#include "base/AppError.h"
#include "base/SystemError.h"
#include "base/UniqueFd.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace FileReplacement {

namespace {

QByteArray local(const QString& path)
{
    return QFile::encodeName(path);
}

// 0 or the errno of the sync.
int syncFolder(const QString& folder)
{
    const UniqueFd fd(::open(local(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd)
        return errno;
    return ::fsync(fd.get()) == 0 ? 0 : errno;
}

// Ownership and mode of the original, so that the database keeps who may read and write it.
int takeOver(int fd, const struct stat& original)
{
    if (::geteuid() == 0 && ::fchown(fd, original.st_uid, original.st_gid) != 0)
        return errno;
    return ::fchmod(fd, original.st_mode & 07777) == 0 ? 0 : errno;
}

// 0 or the errno of the first failed read or write.
int copyAll(int from, int to)
{
    std::vector<char> buffer(1 << 20);
    for (;;) {
        const ssize_t got = ::read(from, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return errno;
        if (got == 0)
            return 0;
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::write(to, buffer.data() + done, static_cast<size_t>(got - done));
            if (put < 0 && errno == EINTR)
                continue;
            if (put < 0)
                return errno;
            done += put;
        }
    }
}

AppError refusal(const QString& original, const QString& step, int error)
{
    return AppError(ErrorNumber::Unspecified,
                    QStringLiteral("The compacted copy could not be put in place of '%1' (%2: %3). The "
                                   "database was left as it was.")
                        .arg(original, step, systemErrorText(error)));
}

// The replacement is on the original's filesystem already: it takes the original's owner and mode and
// goes to the disk where it is.
void finishWhereItIs(int source, const QString& original, const struct stat& originalStat)
{
    if (const int error = takeOver(source, originalStat))
        throw refusal(original, QStringLiteral("giving the copy the original's owner and mode"), error);
    if (::fsync(source) != 0)
        throw refusal(original, QStringLiteral("writing the copy to the disk"), errno);
}

// The replacement is on another filesystem: it is copied to the staging path beside the original, with
// the original's owner and mode, and synced. Returns the staging path; nothing is left there on failure.
QString stageBesideOriginal(int source, const QString& original, const struct stat& originalStat)
{
    const QString staged = stagingPath(original);
    QFile::remove(staged);
    UniqueFd out(::open(local(staged).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (!out)
        throw refusal(original, QStringLiteral("creating '%1'").arg(staged), errno);
    int error = copyAll(source, out.get());
    if (error == 0)
        error = takeOver(out.get(), originalStat);
    if (error == 0 && ::fsync(out.get()) != 0)
        error = errno;
    if (const int closeError = out.close(); error == 0)
        error = closeError;
    if (error != 0) {
        QFile::remove(staged);
        throw refusal(original, QStringLiteral("copying it to '%1'").arg(staged), error);
    }
    return staged;
}

// Removes the original's companions and renames the finished file over it. A staged copy is removed when
// this fails, so that the original is all that is left.
void renameOverOriginal(const QString& finished, const QString& original, bool staged)
{
    // A journal, write-ahead log or its index left beside the original belongs to the old file; played
    // into the new one it would damage it, or stop it from opening. The engine has already rolled back a
    // live journal and folded the log into the original when it read and closed it as its only user.
    for (const QString& suffix :
         {QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        const QString stale = original + suffix;
        if (::unlink(local(stale).constData()) != 0 && errno != ENOENT) {
            const int error = errno;
            if (staged)
                QFile::remove(finished);
            throw refusal(original, QStringLiteral("removing the old file '%1'").arg(stale), error);
        }
    }
    if (::rename(local(finished).constData(), local(original).constData()) != 0) {
        const int error = errno;
        if (staged)
            QFile::remove(finished);
        throw refusal(original, QStringLiteral("renaming it"), error);
    }
}

} // namespace

QString stagingPath(const QString& original)
{
    return original + QStringLiteral("-compacted");
}

QString replace(const QString& replacement, const QString& original)
{
    struct stat originalStat
    {};
    if (::stat(local(original).constData(), &originalStat) != 0)
        throw refusal(original, QStringLiteral("reading the original's details"), errno);
    const QString folder = QFileInfo(original).absolutePath();
    const QString replacementFolder = QFileInfo(replacement).absolutePath();

    const UniqueFd source(::open(local(replacement).constData(), O_RDONLY | O_CLOEXEC));
    if (!source)
        throw refusal(original, QStringLiteral("opening the copy"), errno);
    struct stat replacementStat
    {};
    if (::fstat(source.get(), &replacementStat) != 0)
        throw refusal(original, QStringLiteral("reading the copy's details"), errno);

    // The durable file on the original's filesystem.
    const bool sameFilesystem = replacementStat.st_dev == originalStat.st_dev;
    QString finished = replacement;
    if (sameFilesystem)
        finishWhereItIs(source.get(), original, originalStat);
    else
        finished = stageBesideOriginal(source.get(), original, originalStat);
    renameOverOriginal(finished, original, !sameFilesystem);

    int syncError = syncFolder(folder);
    if (!sameFilesystem) {
        QFile::remove(replacement);
    } else if (replacementFolder != folder && syncError == 0) {
        syncError = syncFolder(replacementFolder);
    }
    if (syncError != 0)
        return QStringLiteral(
                   "The compacted database is in place at '%1', but its folder could not be written "
                   "to the disk: %2.")
            .arg(original, systemErrorText(syncError));
    return {};
}

} // namespace FileReplacement
