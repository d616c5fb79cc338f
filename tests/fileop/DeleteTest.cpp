/*
 * Tests ShellFileOperation::remove with a scripted UI. It covers removing outright or moving to
 * the trash under XDG_DATA_HOME/Trash (files/ plus a .trashinfo in info/), the delete question, a
 * whole folder, links taken away as names only, a missing item, and refusing when no trash can be
 * used. The trash is shared by the whole test program, so each case uses a name of its own.
 */
#include "base/FileLock.h"
#include "platform/doubles/ScriptedFileOperationUi.h"
#include "platform/fileop/ShellFileOperation.h"
#include "tests/fileop/FileOpTestSupport.h"
#include "tests/support/Unprivileged.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace FileOpTest;

namespace {

using Kind = ScriptedFileOperationUi::Kind;

QString trash()
{
    // Relies on XDG_DATA_HOME pointing at a folder for this program. An unset variable would give
    // "/Trash".
    return qEnvironmentVariable("XDG_DATA_HOME") + "/Trash";
}

TEST(Delete, RemovesOrMovesToTheTrashAsAsked)
{
    struct Case
    {
        const char* name;
        int flags;
        QList<bool> answers;
        bool gone;
        bool inTrash;
    };
    // "asked, no" still queues an answer because flags 0 makes remove ask. AllowUndo without
    // NoConfirmation asks as well.
    const Case cases[] = {
        {"plain, no question", Fof::NoConfirmation, {}, true, false},
        {"to the trash, no question", Fof::NoConfirmation | Fof::AllowUndo, {}, true, true},
        {"asked, yes", Fof::AllowUndo, {true}, true, true},
        {"asked, no", 0, {false}, false, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        // A name of its own per case: the trash is shared by the whole test program.
        const QString name = QStringLiteral("Company%1.mdb").arg(++n);
        const QString file = dir.path() + "/CompanyData/" + name;
        writeFile(file, "data");
        // The journal beside the file is expected to go, or go to the trash, with it, and to stay
        // when the answer is No.
        writeFile(file + "-journal", "journal");
        ScriptedFileOperationUi ui;
        for (bool answer : c.answers)
            ui.queueDelete(answer);

        const FileOpResult result = ShellFileOperation(ui).remove(file, c.flags);

        EXPECT_EQ(result.ok, c.gone) << result.error.toStdString();
        // A No is a cancel and shows no error box.
        EXPECT_EQ(result.cancelled, !c.gone);
        EXPECT_TRUE(ui.errors().isEmpty());
        EXPECT_EQ(ui.questions().size(), c.answers.size());
        if (!c.answers.isEmpty()) {
            EXPECT_EQ(ui.questions().first(), (ScriptedFileOperationUi::Question{Kind::Delete, file}));
        }
        const QStringList left = c.gone ? QStringList{} : QStringList{name, name + "-journal"};
        EXPECT_EQ(tree(dir.path() + "/CompanyData"), left);
        EXPECT_EQ(QFile::exists(trash() + "/files/" + name), c.inTrash);
        EXPECT_EQ(QFile::exists(trash() + "/files/" + name + "-journal"), c.inTrash);
        if (c.inTrash) {
            EXPECT_EQ(readFile(trash() + "/files/" + name), "data");
            const QByteArray info = readFile(trash() + "/info/" + name + ".trashinfo");
            // The Path line is percent-encoded with '/' left as is, so a space in the path would
            // appear as %20.
            EXPECT_TRUE(info.contains("Path=" + QUrl::toPercentEncoding(file, "/"))) << info.toStdString();
        }
    }
}

TEST(Delete, RemovesAFolderWithEverythingBelowIt)
{
    QTemporaryDir dir;
    writeFile(dir.path() + "/Old/CompanyData/A.mdb", "a");
    writeFile(dir.path() + "/Old/.hidden", "h");
    writeFile(dir.path() + "/Keep.mdb", "k");
    ScriptedFileOperationUi ui;

    // "OLD" names the folder "Old": the name is resolved ignoring case, and the hidden file goes
    // with the rest.
    const FileOpResult result = ShellFileOperation(ui).remove(dir.path() + "/OLD", Fof::NoConfirmation);

    EXPECT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_EQ(tree(dir.path()), QStringList{"Keep.mdb"});
}

// A delete takes a link away as a name, never what it leads to: a folder holding links to a folder and a
// database outside it (the database in use), to "/" and to its parent, and a pipe, goes whole, and
// everything outside it stays as it was; a link named itself goes and its folder stays.
TEST(Delete, RemovesLinksNeverWhatTheyLeadTo)
{
    struct Case
    {
        const char* name;
        int flags;
        bool namedLink; // the link itself is deleted, not a folder holding links
    };
    const Case cases[] = {
        {"a folder, removed", Fof::NoConfirmation, false},
        {"a folder, to the trash", Fof::NoConfirmation | Fof::AllowUndo, false},
        {"a link to a folder, removed", Fof::NoConfirmation, true},
        {"a link to a folder, to the trash", Fof::NoConfirmation | Fof::AllowUndo, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString outside = dir.path() + "/outside";
        writeFile(outside + "/keep/marker.txt", "outside the tree");
        writeFile(outside + "/keep/Deeper/more.txt", "more");
        writeFile(outside + "/books.mdb", "books in use");
        // A name of its own per case: the trash is shared by the whole test program.
        const QString name = QStringLiteral("Linked%1").arg(++n);
        const QString victim = dir.path() + "/" + name;
        writeFile(victim + "/own.txt", "own");
        ASSERT_TRUE(QFile::link(outside + "/keep", victim + "/out"));
        ASSERT_TRUE(QFile::link(outside + "/books.mdb", victim + "/books.mdb"));
        ASSERT_TRUE(QDir().mkpath(victim + "/Sub"));
        ASSERT_TRUE(QFile::link("/", victim + "/Sub/root"));
        // A link to the folder's own parent: following it would reach the temporary folder and
        // everything in it.
        ASSERT_TRUE(QFile::link("..", victim + "/Sub/up"));
        ASSERT_EQ(::mkfifo(QFile::encodeName(victim + "/pipe").constData(), 0600), 0);
        const QString path = c.namedLink ? victim + "/out" : victim;
        // A shared lock on the outside database stands for another program using it. Deleting the
        // link must not touch it.
        FileLock held; // another program's connection to the outside database
        ASSERT_EQ(held.acquire(outside + "/books.mdb", FileLock::Mode::Shared), 0);
        const QStringList outsideBefore = tree(outside);
        ScriptedFileOperationUi ui;

        const FileOpResult result = ShellFileOperation(ui).remove(path, c.flags);

        EXPECT_TRUE(result.ok) << result.error.toStdString();
        EXPECT_TRUE(ui.errors().isEmpty());
        // exists() follows links, so isSymLink also catches a link left behind pointing elsewhere.
        EXPECT_FALSE(QFileInfo(path).exists() || QFileInfo(path).isSymLink());
        EXPECT_EQ(tree(outside), outsideBefore);
        EXPECT_EQ(readFile(outside + "/keep/marker.txt"), "outside the tree");
        EXPECT_EQ(readFile(outside + "/keep/Deeper/more.txt"), "more");
        EXPECT_EQ(readFile(outside + "/books.mdb"), "books in use");
        // Deleting only the named link leaves every other entry of the folder, the other links
        // included.
        if (c.namedLink) {
            EXPECT_EQ(tree(victim),
                      (QStringList{"Sub/", "Sub/root/", "Sub/up/", "books.mdb", "own.txt", "pipe"}));
        }
        if ((c.flags & Fof::AllowUndo) != 0) {
            const QString trashed = trash() + "/files/" + (c.namedLink ? QStringLiteral("out") : name);
            // In the trash the link is still a link, not a copy of what it led to.
            EXPECT_TRUE(QFileInfo(c.namedLink ? trashed : trashed + "/out").isSymLink());
        }
    }
}

TEST(Delete, MissingItemIsReported)
{
    QTemporaryDir dir;
    ScriptedFileOperationUi ui;

    const FileOpResult result = ShellFileOperation(ui).remove(dir.path() + "/none.mdb", Fof::NoConfirmation);

    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.failure, FileOpFailure::MissingSource);
    EXPECT_EQ(ui.errors(), QStringList{result.error});
    // The error names the missing path.
    EXPECT_TRUE(result.error.contains(dir.path() + "/none.mdb"));
}

TEST(Delete, WithoutATrashNothingIsDeleted)
{
    struct Case
    {
        const char* name;
        bool dataHomeSet; // XDG_DATA_HOME in a closed folder, or unset with a home where ~/.local cannot be
                          // made
    };
    for (const Case& c :
         {Case{"data folder not writable", true}, Case{"no data folder can be made", false}}) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString closed = dir.path() + "/closed"; // root's, others may only look
        QDir().mkpath(closed);
        ::chmod(QFile::encodeName(closed).constData(), 0755);
        const QString open = dir.path() + "/open";
        QDir().mkpath(open);
        ::chmod(QFile::encodeName(open).constData(), 0777);
        const QString file = open + "/Company.mdb";
        writeFile(file, "data");
        ::chmod(QFile::encodeName(file).constData(), 0666);
        // Lets the unprivileged user reach the open folder.
        Unprivileged::makeReachable(open);

        // Each distinct code names the check that failed: 10 for the working folder, 1 for an
        // unexpected success, 2 for the wrong failure, and 3 for the error boxes.
        const int status = Unprivileged::run([&] {
            if (c.dataHomeSet) {
                qputenv("XDG_DATA_HOME", QFile::encodeName(closed));
            } else {
                qunsetenv("XDG_DATA_HOME");
                qputenv("HOME", QFile::encodeName(closed));
            }
            // Where Qt would put a trash when it finds no data folder.
            if (!QDir::setCurrent(open))
                return 10;
            ScriptedFileOperationUi ui;
            const FileOpResult result =
                ShellFileOperation(ui).remove(file, Fof::NoConfirmation | Fof::AllowUndo);
            if (result.ok)
                return 1;
            if (result.failure != FileOpFailure::NoTrash)
                return 2;
            return ui.errors() == QStringList{result.error} ? 0 : 3;
        });

        EXPECT_EQ(status, 0);
        EXPECT_EQ(readFile(file), "data");
        // The file stays, and no trash appeared in the current folder.
        EXPECT_EQ(tree(open), QStringList{"Company.mdb"});
        // Nothing was written into the closed folder.
        EXPECT_EQ(tree(closed), QStringList{});
    }
}

} // namespace
