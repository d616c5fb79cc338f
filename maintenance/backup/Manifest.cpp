/*
 * Reads and writes a backup's checksum list in sha256sum's text format. parse turns each non-empty
 * line into an Entry after checking its digest and undoing the escape that sha256sum marks with a
 * leading backslash; lineOf and escaped build the same form. Writer gathers lines in memory and
 * writes them to a hidden temporary file in 64 KiB batches. commit flushes, syncs, closes and
 * renames that file to the final name, then syncs the folder. A write failure removes the file
 * being built and throws AppError through failWith.
 */
#include "maintenance/backup/Manifest.h"

#include "base/AppError.h"
#include "base/SystemError.h"
#include "base/UniqueFd.h"
#include "maintenance/backup/FolderPaths.h"
#include "maintenance/backup/HashedCopy.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Manifest {

namespace {

// SHA-256 gives 32 bytes, written as 64 hex digits.
constexpr int DigestLength = 64;

[[noreturn]] void fail(const QString& text)
{
    throw AppError(ErrorNumber::PathFileAccessError, text);
}

bool isHexDigest(const QByteArray& digest)
{
    if (digest.size() != DigestLength)
        return false;
    for (const char c : digest) {
        // Upper-case digits are refused, since sha256sum writes lower case.
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

// Only the backslash and the line break are escaped, the two characters that would break the line
// format.
QByteArray escaped(const QByteArray& name)
{
    QByteArray out;
    for (const char c : name) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

// Undoes escaped(); false on an escape sha256sum does not write.
bool unescape(const QByteArray& name, QByteArray& out)
{
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (name[i] != '\\') {
            out += name[i];
            continue;
        }
        // A backslash at the very end of the name has nothing to escape.
        if (++i >= name.size())
            return false;
        if (name[i] == '\\')
            out += '\\';
        else if (name[i] == 'n')
            out += '\n';
        else
            return false;
    }
    return true;
}

// One entry's line, as sha256sum writes it.
QByteArray lineOf(const Entry& entry)
{
    const QByteArray name = QFile::encodeName(entry.path);
    const bool needsEscape = name.contains('\\') || name.contains('\n');
    // A name "a\b" gives the line "\<digest>  a\\b": the leading backslash tells the reader that
    // the name is escaped.
    return (needsEscape ? QByteArray("\\") : QByteArray()) + entry.digest + "  " +
           (needsEscape ? escaped(name) : name) + '\n';
}

// What is written at once; the lines of a few hundred files.
constexpr qsizetype FlushSize = 64 * 1024;

} // namespace

QString pathFor(const QString& backupFolder)
{
    QString folder = backupFolder;
    // Trailing slashes are dropped but a lone "/" is kept, so "/b/DB-1//" gives "/b/DB-1.sha256".
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder + QStringLiteral(".sha256");
}

QList<Entry> parse(const QByteArray& text, const QString& manifestPath)
{
    QList<Entry> entries;
    // Counts empty lines too, so an error names the line as it stands in the file.
    int lineNumber = 0;
    for (QByteArray line : text.split('\n')) {
        ++lineNumber;
        // The text's final line break leaves an empty piece, which is skipped here like any blank
        // line.
        if (line.isEmpty())
            continue;
        const bool escapedLine = line.startsWith('\\');
        if (escapedLine)
            line.remove(0, 1);
        const QByteArray digest = line.left(DigestLength);
        const QByteArray rest = line.mid(DigestLength);
        QByteArray name;
        // The digest must be followed by two spaces and then a non-empty name; e.g. the line "<64
        // digits>  DB-1/a.mdb" yields the path "DB-1/a.mdb".
        const bool nameRead = rest.startsWith("  ") && rest.size() > 2 &&
                              (escapedLine ? unescape(rest.mid(2), name) : (name = rest.mid(2), true));
        if (!isHexDigest(digest) || !nameRead)
            fail(QStringLiteral("'%1' is not a checksum list: line %2 cannot be read.")
                     .arg(manifestPath)
                     .arg(lineNumber));
        entries.append({QFile::decodeName(name), digest});
    }
    return entries;
}

Writer::Writer(const QString& path) : m_path(path)
{
    // The temporary sits in the manifest's own folder, so the rename in commit stays on one
    // filesystem.
    m_temporary = QFile::encodeName(QFileInfo(path).path() + QStringLiteral("/.") +
                                    QFileInfo(path).fileName() + QStringLiteral(".XXXXXX"));
    m_out = UniqueFd(::mkstemp(m_temporary.data()));
    if (!m_out)
        fail(HashedCopy::writeFailure(path, errno));
    // mkstemp makes it owner-only; the manifest gets the mode any new file would.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    if (::fchmod(m_out.get(), 0644 & ~mask) != 0)
        failWith(errno, m_temporary);
}

Writer::~Writer()
{
    if (!m_committed)
        ::unlink(m_temporary.constData());
}

void Writer::add(const Entry& entry)
{
    m_pending += lineOf(entry);
    ++m_count;
    // Lines gather until 64 KiB are pending, so a large backup's list goes out in a few large
    // writes.
    if (m_pending.size() >= FlushSize)
        flush();
}

void Writer::commit()
{
    // The order matters: data written and synced, file closed, then renamed, so the final name
    // never shows a partial list.
    flush();
    if (::fsync(m_out.get()) != 0)
        failWith(errno, m_temporary);
    // Some filesystems report a write that did not reach the disk only when the file is closed.
    if (const int error = m_out.close(); error != 0)
        failWith(error, m_temporary);
    const QByteArray finalName = QFile::encodeName(m_path);
    if (::rename(m_temporary.constData(), finalName.constData()) != 0)
        failWith(errno, m_temporary);
    // From here on the destructor removes nothing; a failed folder sync removes the final file
    // itself through failWith.
    m_committed = true; // the hidden name is gone
    // The new name is on the disk only once its folder is: until then a crash could lose the manifest
    // of a backup reported as made.
    if (const int error = FolderPaths::syncFolder(QFileInfo(m_path).path()); error != 0)
        failWith(error, finalName);
}

void Writer::flush()
{
    qsizetype done = 0;
    while (done < m_pending.size()) {
        const ssize_t put =
            ::write(m_out.get(), m_pending.constData() + done, size_t(m_pending.size() - done));
        if (put < 0 && errno == EINTR)
            continue;
        // As in HashedCopy, a write of zero bytes counts as a full disk.
        if (put <= 0)
            failWith(put == 0 ? ENOSPC : errno, m_temporary);
        done += put;
    }
    // Cleared only once every byte has gone out, since a failure throws before this line.
    m_pending.clear();
}

void Writer::failWith(int error, const QByteArray& remove)
{
    ::unlink(remove.constData());
    fail(HashedCopy::writeFailure(m_path, error));
}

QList<Entry> read(const QString& path)
{
    QFile file(path);
    // A missing list is told apart from an unreadable one, so the message can say that the backup
    // cannot be checked.
    if (!QFileInfo::exists(path))
        fail(QStringLiteral("'%1' is missing: without its checksum list the backup cannot be checked.")
                 .arg(path));
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("'%1' could not be read: %2.").arg(path, file.errorString()));
    return parse(file.readAll(), path);
}

} // namespace Manifest
