#include "platform/fileop/DeleteJob.h"

#include "base/FileLock.h"
#include "base/PathJoin.h"
#include "base/UniqueFd.h"
#include "platform/ShellPath.h"
#include "platform/fileop/CopyPlan.h"
#include "platform/fileop/FileOpMessages.h"
#include "platform/fileop/FileOperationUi.h"
#include "platform/fileop/TrashCan.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

bool isFolder(const QString& path)
{
    struct stat st
    {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool exists(const QString& path)
{
    struct stat st
    {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

bool isRegularFile(const QString& path)
{
    struct stat st
    {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

// Every regular file the item would take away, for the in-use check. Links are not followed: a link goes
// as a name, whatever it leads to, so opening its target would only lock (or, for a device, disturb) a
// file the delete leaves alone. Pipes, sockets and devices are removed as names without being opened.
void collectFiles(const QString& item, QStringList& files)
{
    if (isFolder(item)) {
        for (const QString& name : ShellPath::entries(item))
            collectFiles(pathInFolder(item, name), files);
    } else if (isRegularFile(item)) {
        files.append(item);
    }
}

// Empties the folder open at folder: 0, or the errno of the first entry that could not be removed. Every
// entry is looked at and removed relative to its folder's descriptor, and a folder is only entered when it
// opens as a folder without following a link, so a folder swapped for a link meanwhile is never entered
// either: a link is unlinked, whatever it leads to, and what it leads to stays.
int removeContents(UniqueFd folder)
{
    DIR* const opened = ::fdopendir(folder.get());
    if (opened == nullptr)
        return errno;
    folder.release(); // the stream owns it now
    const std::unique_ptr<DIR, int (*)(DIR*)> stream(opened, ::closedir);
    const int at = ::dirfd(stream.get());
    // Names first: a folder read while its entries go may skip some.
    std::vector<QByteArray> names;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(stream.get());
        if (entry == nullptr) {
            if (errno != 0)
                return errno;
            break;
        }
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names.push_back(name);
    }
    for (const QByteArray& name : names) {
        struct stat st
        {};
        if (::fstatat(at, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT)
                continue;
            return errno;
        }
        if (S_ISDIR(st.st_mode)) {
            UniqueFd inner(::openat(at, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (!inner)
                return errno;
            if (const int error = removeContents(std::move(inner)); error != 0)
                return error;
            if (::unlinkat(at, name.constData(), AT_REMOVEDIR) != 0)
                return errno;
        } else if (::unlinkat(at, name.constData(), 0) != 0 && errno != ENOENT) {
            return errno;
        }
    }
    return 0;
}

// 0, or the errno of the first entry that could not be removed. The item itself, when it is a link, is
// unlinked.
int removeTree(const QString& path)
{
    const QByteArray local = QFile::encodeName(path);
    if (!isFolder(path))
        return ::unlink(local.constData()) == 0 ? 0 : errno;
    UniqueFd folder(::open(local.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder)
        return errno;
    if (const int error = removeContents(std::move(folder)); error != 0)
        return error;
    return ::rmdir(local.constData()) == 0 ? 0 : errno;
}

} // namespace

DeleteJob::DeleteJob(IFileOperationUi& ui, int flags) : m_ui(ui), m_flags(flags) {}

FileOpResult DeleteJob::run(const QString& path)
{
    const QString written = QFileInfo(path).absoluteFilePath();
    const QString name = QFileInfo(written).fileName();
    QStringList items;
    QString asked;
    if (ShellPath::isPattern(name)) {
        const QString folder = ShellPath::resolve(QFileInfo(written).path());
        if (!isFolder(folder)) {
            const FileOpResult result = FileOpMessages::missing(folder);
            m_ui.showError(result.error);
            return result;
        }
        for (const QString& entry : ShellPath::matchingEntries(folder, name))
            items.append(pathInFolder(folder, entry));
        asked = pathInFolder(folder, name);
    } else {
        const QString resolved = ShellPath::resolve(written);
        if (!exists(resolved)) {
            const FileOpResult result = FileOpMessages::missing(resolved);
            m_ui.showError(result.error);
            return result;
        }
        items.append(resolved);
        asked = resolved;
    }

    const bool toTrash = (m_flags & Fof::AllowUndo) != 0;
    if ((m_flags & Fof::NoConfirmation) == 0 && !m_ui.askDelete(asked, toTrash))
        return FileOpResult::failed(FileOpFailure::Cancelled, QStringLiteral("The delete was cancelled."));

    for (const QString& item : items) {
        if (!exists(item))
            continue; // a journal that went with its database
        const FileOpResult result = removeItem(item);
        if (!result.ok) {
            m_ui.showError(result.error);
            return result;
        }
    }
    return {};
}

FileOpResult DeleteJob::removeItem(const QString& item)
{
    QStringList parts{item};
    if (!isFolder(item) && exists(CopyPlan::journalOf(item)))
        parts.append(CopyPlan::journalOf(item));

    // Every file is locked before the first one goes, so a file in use leaves the whole item in place.
    QStringList files;
    for (const QString& part : parts)
        collectFiles(part, files);
    std::vector<FileLock> locks(size_t(files.size()));
    for (qsizetype i = 0; i < files.size(); ++i) {
        if (locks[size_t(i)].acquire(files[i], FileLock::Mode::Exclusive) == EWOULDBLOCK)
            return FileOpMessages::inUse(files[i], QStringLiteral("delete"));
    }

    for (const QString& part : parts) {
        if ((m_flags & Fof::AllowUndo) != 0) {
            QString reason;
            if (!TrashCan::moveToTrash(part, &reason))
                return FileOpMessages::noTrash(part, reason);
        } else if (const int error = removeTree(part); error != 0) {
            return FileOpMessages::deleteFailed(error, part);
        }
    }
    return {};
}
