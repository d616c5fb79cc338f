/*
 * Copies a file to a new target while taking its SHA-256, or hashes a file in place, reading in 1
 * MiB chunks over raw descriptors. readSome and writeAll retry calls that a signal interrupted.
 * NewFile deletes a target whose copy did not finish, and copy releases it only after the data has
 * been synced and closed. Failures throw AppError with a message naming the file and the system
 * error text.
 */
#include "maintenance/backup/HashedCopy.h"

#include "base/AppError.h"
#include "base/SystemError.h"
#include "base/UniqueFd.h"
#include "maintenance/backup/Sha256.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace HashedCopy {

namespace {

// One mebibyte per read, the buffer size of both copy and digestOf.
constexpr qint64 ChunkSize = 1024 * 1024;

[[noreturn]] void fail(const QString& text)
{
    throw AppError(ErrorNumber::PathFileAccessError, text);
}

QString readFailure(const QString& source, int error)
{
    return QStringLiteral("'%1' could not be read: %2.").arg(source, systemErrorText(error));
}

// Reads up to size bytes at the descriptor's position; 0 at the end, -1 with errno on failure.
ssize_t readSome(int fd, char* buffer, size_t size)
{
    for (;;) {
        const ssize_t got = ::read(fd, buffer, size);
        // A read broken by a signal before any data arrived (EINTR) is retried; any other result
        // goes back to the caller.
        if (got >= 0 || errno != EINTR)
            return got;
    }
}

// Writes all of it; 0, or the errno of the failure.
int writeAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t put = ::write(fd, data, size);
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0)
            return errno;
        // A write that stores nothing would otherwise loop forever, so it is treated as a full
        // disk.
        if (put == 0)
            return ENOSPC;
        data += put;
        size -= static_cast<size_t>(put);
    }
    return 0;
}

// Removes the target unless released: a copy cut short leaves nothing behind.
class NewFile
{
public:
    explicit NewFile(QString path) : m_path(std::move(path)) {}
    ~NewFile()
    {
        if (!m_kept)
            ::unlink(QFile::encodeName(m_path).constData());
    }
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;
    void keep() { m_kept = true; }

private:
    QString m_path;
    bool m_kept = false;
};

} // namespace

// Running out of space, going past the file size limit and going past the disk quota are all
// reported as a full disk, followed by the system text.
QString writeFailure(const QString& target, int error)
{
    if (error == ENOSPC || error == EFBIG || error == EDQUOT)
        return QStringLiteral("'%1' could not be written: the disk is full (%2).")
            .arg(target, systemErrorText(error));
    return QStringLiteral("'%1' could not be written: %2.").arg(target, systemErrorText(error));
}

QByteArray copy(int sourceFd, const QString& sourcePath, const QString& target, const Progress& progress)
{
    const QByteArray targetName = QFile::encodeName(target);
    // O_EXCL makes the copy fail rather than overwrite an existing file, and the new file is
    // readable by its owner only.
    UniqueFd out(::open(targetName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (!out)
        fail(writeFailure(target, errno));
    // Set up only after the open succeeded, so an existing file that blocked the open is never
    // removed.
    NewFile cleanup(target);
    // The source may have been read already; rewinding makes the hash and the copy cover it from
    // its first byte.
    if (::lseek(sourceFd, 0, SEEK_SET) < 0)
        fail(readFailure(sourcePath, errno));

    Sha256 hash;
    std::vector<char> buffer(ChunkSize);
    qint64 written = 0;
    for (;;) {
        const ssize_t got = readSome(sourceFd, buffer.data(), buffer.size());
        if (got < 0)
            fail(readFailure(sourcePath, errno));
        if (got == 0)
            break;
        hash.add(buffer.data(), got);
        if (const int error = writeAll(out.get(), buffer.data(), static_cast<size_t>(got)); error != 0)
            fail(writeFailure(target, error));
        written += got;
        // The callback gets the running total, e.g. 1048576 and then 2097152 after two full
        // chunks.
        if (progress)
            progress(written);
    }
    if (::fsync(out.get()) != 0)
        fail(writeFailure(target, errno));
    // A file server may report a lost write only when the file is closed.
    if (const int error = out.close(); error != 0)
        fail(writeFailure(target, error));
    // Reached only after fsync and close succeeded, so a target left on disk has had every chunk
    // written to it.
    cleanup.keep();
    return hash.hexResult();
}

// Reads to the end and returns the lower-case hex digest, the same form that copy returns and the
// manifest stores.
QByteArray digestOf(const QString& path)
{
    const UniqueFd in(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC));
    if (!in)
        fail(readFailure(path, errno));
    Sha256 hash;
    std::vector<char> buffer(ChunkSize);
    for (;;) {
        const ssize_t got = readSome(in.get(), buffer.data(), buffer.size());
        if (got < 0)
            fail(readFailure(path, errno));
        if (got == 0)
            break;
        hash.add(buffer.data(), got);
    }
    return hash.hexResult();
}

} // namespace HashedCopy
