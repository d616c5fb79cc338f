#include "platform/fileop/CopyPlan.h"

#include "base/PathJoin.h"
#include "platform/ShellPath.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What a path is, found without opening it: a pipe, a socket or a device is never opened by the plan.
enum class Kind
{
    Missing,
    Folder,
    File,
    Link,
    Special, // a pipe, a socket or a device
};

Kind kindOf(const QString& path, bool followLink)
{
    struct stat st
    {};
    const QByteArray local = QFile::encodeName(path);
    if ((followLink ? ::stat(local.constData(), &st) : ::lstat(local.constData(), &st)) != 0)
        return Kind::Missing;
    if (S_ISLNK(st.st_mode))
        return Kind::Link;
    if (S_ISDIR(st.st_mode))
        return Kind::Folder;
    return S_ISREG(st.st_mode) ? Kind::File : Kind::Special;
}

// What a link says, as it is written.
QString linkText(const QString& path)
{
    QByteArray text(4096, '\0');
    const ssize_t got = ::readlink(QFile::encodeName(path).constData(), text.data(), size_t(text.size()));
    return got > 0 ? QFile::decodeName(text.left(got)) : QString();
}

class Walker
{
public:
    explicit Walker(CopyPlan::Visitor& visitor) : m_visitor(visitor) {}

    // A journal travels with the entry of its database's name: copied with a file, passed by with anything
    // else but a folder. Left on its own in the target, it would be played into whatever database of that
    // name is there.
    static bool isJournalOfSibling(const QString& folder, const QString& name)
    {
        static const QString suffix = QStringLiteral("-journal");
        if (!name.endsWith(suffix) || name.size() == suffix.size())
            return false;
        if (kindOf(pathInFolder(folder, name), false) == Kind::Folder)
            return false;
        const Kind sibling = kindOf(pathInFolder(folder, name.chopped(suffix.size())), false);
        return sibling != Kind::Missing && sibling != Kind::Folder;
    }

    // kind is what the entry is as the plan sees it: links already followed for the source as written,
    // never for anything below it or matched by a pattern. False once the visitor has ended the walk.
    bool addEntry(const QString& source, const QString& target, Kind kind)
    {
        switch (kind) {
        case Kind::Folder:
            return addFolder(source, target);
        case Kind::File:
            return addFile(source, target);
        case Kind::Link:
        case Kind::Special:
            passBy(source, kind);
            return true;
        case Kind::Missing: // gone since its folder was listed
            return true;
        }
        return true;
    }

private:
    void passBy(const QString& path, Kind kind)
    {
        if (kind == Kind::Link)
            m_visitor.passBy(
                QStringLiteral("'%1' is a link (to '%2'); links are not copied.").arg(path, linkText(path)));
        else
            m_visitor.passBy(
                QStringLiteral(
                    "'%1' is not a file or a folder (a pipe, a socket or a device); it is not copied.")
                    .arg(path));
        const QString journal = CopyPlan::journalOf(path);
        if (const Kind journalKind = kindOf(journal, false);
            journalKind != Kind::Missing && journalKind != Kind::Folder)
            m_visitor.passBy(
                QStringLiteral("'%1' is the journal of '%2', which is not copied; it is not copied either.")
                    .arg(journal, path));
    }

    bool addFile(const QString& source, const QString& target)
    {
        CopyPlan::Item item{source, target, false, QFileInfo(source).size(), {}, 0};
        const QString journal = CopyPlan::journalOf(source);
        const Kind journalKind = kindOf(journal, false);
        switch (journalKind) {
        case Kind::File:
            item.journal = journal;
            item.journalSize = QFileInfo(journal).size();
            break;
        case Kind::Link:
        case Kind::Special:
            passBy(journal, journalKind);
            break;
        case Kind::Missing:
        case Kind::Folder: // an ordinary folder of that name, copied on its own
            break;
        }
        return m_visitor.visit(item);
    }

    bool addFolder(const QString& source, const QString& target)
    {
        struct stat st
        {};
        if (::stat(QFile::encodeName(source).constData(), &st) != 0)
            return true;
        const QPair<dev_t, ino_t> key(st.st_dev, st.st_ino);
        if (m_folderPath.contains(key)) {
            m_visitor.passBy(
                QStringLiteral(
                    "'%1' is a folder above it again (mounted inside itself); it is not copied again.")
                    .arg(source));
            return true;
        }
        const CopyPlan::Item item{source, target, true, 0, {}, 0};
        if (!m_visitor.visit(item))
            return false;
        m_folderPath.insert(key);
        bool going = true;
        // Only this folder's names are held while its entries are walked, whatever lies below them.
        const QStringList names = ShellPath::entries(source);
        for (qsizetype i = 0; going && i < names.size(); ++i) {
            if (isJournalOfSibling(source, names[i]))
                continue;
            const QString inner = pathInFolder(source, names[i]);
            going = addEntry(inner, pathInFolder(target, names[i]), kindOf(inner, false));
        }
        m_folderPath.remove(key);
        return going && m_visitor.leave(item);
    }

    CopyPlan::Visitor& m_visitor;
    // The folders on the walk's path, so that a folder mounted below itself ends there.
    QSet<QPair<dev_t, ino_t>> m_folderPath;
};

// The folders on the way to path that do not exist yet, outermost first.
QStringList missingFolders(const QString& path)
{
    QStringList missing;
    QString current = path;
    while (!QFileInfo::exists(current) && current != QStringLiteral("/")) {
        missing.prepend(current);
        current = QFileInfo(current).path();
    }
    return missing;
}

QString folderOf(const QString& path)
{
    return QFileInfo(path).path();
}

QString nameOf(const QString& path)
{
    return QFileInfo(path).fileName();
}

} // namespace

QString CopyPlan::conflictOf(const Item& item)
{
    const QString from = QFileInfo(item.source).canonicalFilePath();
    const QString onto = QFileInfo(item.target).canonicalFilePath();
    if (!onto.isEmpty() && from == onto)
        return QStringLiteral("Cannot copy \"%1\" onto itself.").arg(item.source);
    if (item.folder && (item.target + QLatin1Char('/')).startsWith(from + QLatin1Char('/')))
        return QStringLiteral("Cannot copy the folder \"%1\" into itself.").arg(item.source);
    const QFileInfo existing(item.target);
    if (existing.exists() && existing.isDir() != item.folder)
        return item.folder ? QStringLiteral("Cannot replace the file \"%1\" with a folder.").arg(item.target)
                           : QStringLiteral("Cannot replace the folder \"%1\" with a file.").arg(item.target);
    return {};
}

bool CopyPlan::walk(Visitor& visitor) const
{
    Walker walker(visitor);
    for (const Root& root : roots) {
        if (!walker.addEntry(root.source, root.target, kindOf(root.source, root.followLink)))
            return false;
    }
    return true;
}

CopyPlan CopyPlan::make(const QString& source, const QString& target)
{
    CopyPlan plan;

    // The pattern, when there is one, is matched in the resolved folder; the rest resolves as a path.
    const QString written = QFileInfo(source).absoluteFilePath();
    const bool pattern = ShellPath::isPattern(nameOf(written));
    QStringList sources;
    if (pattern) {
        const QString folder = ShellPath::resolve(folderOf(written));
        if (!QFileInfo(folder).isDir()) {
            plan.missingSource = folder;
            return plan;
        }
        // The matches are the folder's entries, so they are taken as the entries of a copied folder are.
        for (const QString& name : ShellPath::matchingEntries(folder, nameOf(written))) {
            if (Walker::isJournalOfSibling(folder, name))
                continue;
            sources.append(pathInFolder(folder, name));
        }
    } else {
        const QString resolved = ShellPath::resolve(written);
        const Kind kind = kindOf(resolved, true);
        if (kind == Kind::Missing) {
            plan.missingSource = resolved;
            return plan;
        }
        if (kind == Kind::Special) {
            plan.invalid =
                QStringLiteral(
                    "Cannot copy \"%1\": it is not a file or a folder (a pipe, a socket or a device).")
                    .arg(resolved);
            return plan;
        }
        sources.append(resolved);
    }

    const QString to = ShellPath::resolve(target);
    const QFileInfo toInfo(to);
    QString intoFolder; // set when the items keep their own names
    if (toInfo.isDir()) {
        intoFolder = to;
    } else if (pattern) {
        if (toInfo.exists()) {
            plan.invalid = QStringLiteral("Cannot copy into \"%1\": it is a file, not a folder.").arg(to);
            return plan;
        }
        plan.foldersToCreate = missingFolders(to);
        intoFolder = to;
    } else {
        plan.foldersToCreate = missingFolders(folderOf(to));
        const QString firstExisting =
            plan.foldersToCreate.isEmpty() ? folderOf(to) : folderOf(plan.foldersToCreate.first());
        if (!QFileInfo(firstExisting).isDir()) {
            plan.invalid = QStringLiteral("Cannot copy to \"%1\": \"%2\" is a file, not a folder.")
                               .arg(to, firstExisting);
            return plan;
        }
        plan.roots.append({sources.first(), to, true});
    }
    if (!intoFolder.isEmpty()) {
        for (const QString& item : sources)
            plan.roots.append({item, pathInFolder(intoFolder, nameOf(item)), !pattern});
    }
    return plan;
}
