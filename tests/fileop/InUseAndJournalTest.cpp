/*
 * Tests how ShellFileOperation treats database files that something else holds open, and the
 * journal files that go with a database. A file is held either by a flock, standing for the
 * engine, or by a separate SQLite program through SqliteHolder. Each copy or remove against a held
 * file must fail with FileOpFailure::InUse, name the held path, and leave the target tree byte for
 * byte as it was. The Journal tests check that a "-journal", "-wal" or "-shm" file beside a
 * database is copied, replaced or removed together with that database. Books for the SQLite cases
 * are made and read back through the sqlcipher shell with one shared key.
 */
#include "platform/doubles/ScriptedFileOperationUi.h"
#include "platform/fileop/ShellFileOperation.h"
#include "tests/fileop/FileOpTestSupport.h"
#include "tests/support/SqlcipherShell.h"
#include "tests/support/SqliteHolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <memory>
#include <sys/file.h>
#include <unistd.h>

using namespace FileOpTest;

namespace {

// Holds a file open with a flock, the way the database engine holds a database it has open.
class HeldFile
{
public:
    // Opens the file read-only and takes the flock at once without waiting, so a lock already held
    // the other way stops the test instead of hanging it.
    HeldFile(const QString& path, int operation)
        : m_fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC))
    {
        if (m_fd < 0 || ::flock(m_fd, operation | LOCK_NB) != 0)
            qFatal("Cannot hold %s", qPrintable(path));
    }
    // Closing the descriptor drops the flock, so the hold lasts exactly as long as the object.
    ~HeldFile() { ::close(m_fd); }
    // Copying is deleted because two copies would close the same descriptor twice.
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

private:
    int m_fd;
};

class InUse : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        writeFile(path("src/Larkspur.mdb"), "new database");
        writeFile(path("dst/Larkspur.mdb"), "open database");
        writeFile(path("dst/CompanyData/Sub/held.mdb"), "open database");
        writeFile(path("dst/CompanyData/other.mdb"), "closed database");
    }
    QString path(const QString& relative) const { return dir.path() + QLatin1Char('/') + relative; }

    // The order matters: members are built in declaration order, so ui exists before operation is
    // constructed from it.
    QTemporaryDir dir;
    ScriptedFileOperationUi ui;
    ShellFileOperation operation{ui};
};

TEST_F(InUse, AFileHeldOpenIsNeitherReplacedNorRemoved)
{
    struct Case
    {
        const char* name;
        QString held;
        std::function<FileOpResult()> act;
    };
    // Every case holds only a shared lock. Even that lock alone must stop a replace, a delete, a
    // move to the trash, and the delete of a folder two levels above the held file.
    const Case cases[] = {
        {"replace", "dst/Larkspur.mdb",
         [&] {
             return operation.copy(path("src/Larkspur.mdb"), path("dst"), 532);
         }},
        {"delete", "dst/Larkspur.mdb",
         [&] {
             return operation.remove(path("dst/Larkspur.mdb"), Fof::NoConfirmation);
         }},
        {"delete to the trash", "dst/Larkspur.mdb",
         [&] {
             return operation.remove(path("dst/Larkspur.mdb"), Fof::NoConfirmation | Fof::AllowUndo);
         }},
        {"delete a folder holding it", "dst/CompanyData/Sub/held.mdb",
         [&] {
             return operation.remove(path("dst/CompanyData"), Fof::NoConfirmation);
         }},
    };
    // The target tree is read once, before any case runs. Each case must leave it exactly as it
    // found it, so the next case starts from the same files.
    const QStringList before = tree(path("dst"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedFileOperationUi fresh;
        // std::swap exchanges contents, so ui stays the object the fixture's operation was built
        // with, while the errors it records start from a freshly constructed ui for this case.
        std::swap(ui, fresh);
        // The lock lives only for this iteration and is dropped before the next case takes its
        // own.
        const HeldFile held(path(c.held), LOCK_SH);

        const FileOpResult result = c.act();

        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.failure, FileOpFailure::InUse);
        EXPECT_TRUE(result.error.contains("in use")) << result.error.toStdString();
        EXPECT_TRUE(result.error.contains(path(c.held))) << result.error.toStdString();
        // The error is shown to the user exactly once, and it is the same text the result carries.
        EXPECT_EQ(ui.errors(), QStringList{result.error});
        EXPECT_EQ(tree(path("dst")), before);
        // The held file still has its old contents, so nothing was written to it before the
        // failure was found.
        EXPECT_EQ(readFile(path(c.held)), "open database");
    }
    EXPECT_EQ(tree(QDir::homePath()), QStringList{}); // nothing in a trash beside the home either
}

TEST_F(InUse, ASourceBeingReplacedIsNotCopied)
{
    // An exclusive lock on the source stands for a writer in the middle of replacing it, so
    // reading it now could copy a half-written file.
    const HeldFile beingReplaced(path("src/Larkspur.mdb"), LOCK_EX);

    const FileOpResult result = operation.copy(path("src/Larkspur.mdb"), path("dst/Copy.mdb"), 532);

    EXPECT_EQ(result.failure, FileOpFailure::InUse);
    EXPECT_FALSE(QFile::exists(path("dst/Copy.mdb")));
    EXPECT_FALSE(tree(path("dst")).join(',').contains("Copy.mdb"));
}

TEST_F(InUse, AReaderOfTheSourceDoesNotStopTheCopy)
{
    // A shared lock stops a copy only when it is on the file being replaced. A shared lock on the
    // file being read lets the copy go ahead, as the contents check shows.
    const HeldFile reader(path("src/Larkspur.mdb"), LOCK_SH);

    const FileOpResult result = operation.copy(path("src/Larkspur.mdb"), path("dst/Copy.mdb"), 532);

    EXPECT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_EQ(readFile(path("dst/Copy.mdb")), "new database");
}

TEST(Journal, TravelsWithItsDatabase)
{
    struct Case
    {
        const char* name;
        bool sourceJournal;
        bool staleTargetJournal;
        int flags;
        QList<ReplaceAnswer> answers;
        QStringList expectedTree;
        QByteArray expectedJournal; // "<missing>" when there is none
    };
    // Case three traced: the source has no journal and the target has a stale one. The replaced
    // database must lose that journal, so readFile finds no file and the case expects "<missing>".
    // In case four the only answer is No, so nothing is replaced and the stale journal stays.
    const Case cases[] = {
        {"journal copied with the file",
         true,
         false,
         532,
         {},
         {"Company.mdb", "Company.mdb-journal"},
         "new journal"},
        {"journal replaces the target's",
         true,
         true,
         532,
         {},
         {"Company.mdb", "Company.mdb-journal"},
         "new journal"},
        {"stale journal of the replaced file removed", false, true, 532, {}, {"Company.mdb"}, "<missing>"},
        {"a file not replaced keeps its journal",
         false,
         true,
         Fof::NoConfirmMkdir,
         {ReplaceAnswer::No},
         {"Company.mdb", "Company.mdb-journal"},
         "stale journal"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString src = dir.path() + "/src";
        const QString dst = dir.path() + "/dst";
        writeFile(src + "/Company.mdb", "new database");
        if (c.sourceJournal)
            writeFile(src + "/Company.mdb-journal", "new journal");
        writeFile(dst + "/Company.mdb", "old database");
        if (c.staleTargetJournal)
            writeFile(dst + "/Company.mdb-journal", "stale journal");
        ScriptedFileOperationUi ui;
        for (ReplaceAnswer answer : c.answers)
            ui.queueReplace(answer);

        // The pattern matches only Company.mdb, yet its journal must travel with it.
        const FileOpResult result = ShellFileOperation(ui).copy(src + "/*.mdb", dst, c.flags);

        EXPECT_TRUE(result.ok) << result.error.toStdString();
        EXPECT_EQ(tree(dst), c.expectedTree);
        EXPECT_EQ(readFile(dst + "/Company.mdb-journal"), c.expectedJournal);
        EXPECT_EQ(ui.questions().size(),
                  c.answers.size()); // one question covers the database and its journal
    }
}

TEST(Journal, IsCopiedOnceWhenItsFolderIsCopied)
{
    QTemporaryDir dir;
    writeFile(dir.path() + "/CompanyData/A.mdb", "a");
    writeFile(dir.path() + "/CompanyData/A.mdb-journal", "a journal");
    writeFile(dir.path() + "/CompanyData/orphan-journal", "no database of that name");
    ScriptedFileOperationUi ui;

    ASSERT_TRUE(ShellFileOperation(ui).copy(dir.path() + "/CompanyData", dir.path() + "/Backup", 532).ok);

    // Exactly three entries: the journal is not copied a second time as the database's companion,
    // and a file ending in "journal" with no database of its name is copied as an ordinary file.
    EXPECT_EQ(tree(dir.path() + "/Backup"), (QStringList{"A.mdb", "A.mdb-journal", "orphan-journal"}));
    EXPECT_EQ(readFile(dir.path() + "/Backup/A.mdb-journal"), "a journal");
}

// Every book here is made, held and read with this one key, so makeBook, readBook and SqliteHolder
// all open the same encrypted files.
const QString Key = QStringLiteral("Marigold4817");

// A real book: one table of entries, each a name.
void makeBook(const QString& path, const QStringList& entries)
{
    QString script = QStringLiteral("PRAGMA key='%1';\nCREATE TABLE Entry (Name TEXT);\n").arg(Key);
    for (const QString& entry : entries)
        script += QStringLiteral("INSERT INTO Entry VALUES ('%1');\n").arg(entry);
    // Any nonzero exit from the shell is fatal, so no test runs against a book that was only half
    // made.
    const ShellResult made = runSqlcipherShell(path, script);
    if (made.exitCode != 0)
        qFatal("Cannot make %s: %s", qPrintable(path), qPrintable(made.errors));
}

// What an independent reader finds in a book: its integrity check, then every entry.
QString readBook(const QString& path)
{
    const ShellResult read = runSqlcipherShell(
        path,
        QStringLiteral("PRAGMA key='%1';\nPRAGMA integrity_check;\nSELECT Name FROM Entry ORDER BY rowid;\n")
            .arg(Key));
    // Errors are appended to the output, so a failed integrity check or a failed query shows up as
    // a mismatch in the expected text rather than being hidden. A healthy book with rows current
    // and later reads "ok\ncurrent\nlater\n".
    return read.output + read.errors;
}

// A book replaced by a restore while another SQLite program, which knows nothing of the engine's lock,
// has it open: it is reported in use and left alone, and what that program commits afterwards stays.
TEST(AnotherSqliteProgram, HoldingTheTargetKeepsItFromBeingReplacedAndItsLaterCommitsStay)
{
    struct Case
    {
        const char* name;
        QString opening;
        QString closing;
    };
    // These cover a program that is idle, one with an open write transaction, and one in
    // write-ahead-log mode. The copy must notice each of them without the flock that HeldFile
    // uses.
    const Case cases[] = {
        {"idle", QStringLiteral("SELECT count(*) FROM Entry;"),
         QStringLiteral("INSERT INTO Entry VALUES ('later');")},
        {"in a transaction", QStringLiteral("BEGIN; INSERT INTO Entry VALUES ('later');"),
         QStringLiteral("COMMIT;")},
        {"with a write-ahead log", QStringLiteral("PRAGMA journal_mode=WAL; SELECT count(*) FROM Entry;"),
         QStringLiteral("INSERT INTO Entry VALUES ('later');")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString src = dir.path() + "/src";
        const QString dst = dir.path() + "/dst";
        QDir().mkpath(src);
        QDir().mkpath(dst);
        makeBook(src + "/Company.mdb", {QStringLiteral("backup")});
        makeBook(dst + "/Company.mdb", {QStringLiteral("current")});
        SqliteHolder holder(dst + "/Company.mdb", Key);
        // The opening statement runs before the copy, so the holder already has the book open, in
        // whatever state the case sets up, when the copy looks at it.
        ASSERT_TRUE(holder.run(c.opening)) << holder.errors().toStdString();
        const QByteArray before = readFile(dst + "/Company.mdb");
        const QStringList treeBefore = tree(dst);
        ScriptedFileOperationUi ui;

        const FileOpResult result = ShellFileOperation(ui).copy(src + "/*.mdb", dst, 532);

        EXPECT_EQ(result.failure, FileOpFailure::InUse);
        EXPECT_TRUE(result.error.contains(dst + "/Company.mdb")) << result.error.toStdString();
        EXPECT_EQ(readFile(dst + "/Company.mdb"), before);
        EXPECT_EQ(tree(dst), treeBefore);
        // After the failed copy the holder still commits. In the transaction case, 'later' was
        // inserted before the copy and becomes durable only here.
        ASSERT_TRUE(holder.run(c.closing)) << holder.errors().toStdString();
        ASSERT_TRUE(holder.finish()) << holder.errors().toStdString();
        // The book must pass its integrity check and hold current, then later. That shows the held
        // book was not replaced and that the commit made afterwards survived.
        EXPECT_EQ(readBook(dst + "/Company.mdb"), QStringLiteral("ok\ncurrent\nlater\n"));
    }
}

// Each file of a tree and what it holds, so a test can tell that not one byte was written.
QMap<QString, QByteArray> contentsOf(const QString& root)
{
    QMap<QString, QByteArray> contents;
    for (const QString& entry : tree(root))
        contents.insert(entry, entry.endsWith('/') ? QByteArray() : readFile(root + '/' + entry));
    return contents;
}

// The copy looks at every file it would replace before it writes the first: a book in use deep in the tree,
// the last file the walk comes to, stops the whole copy, and nothing before it is replaced or made.
TEST(InUseDeepInTheTree, StopsTheWholeCopyBeforeAnyFileIsWritten)
{
    struct Case
    {
        const char* name;
        // Returning shared_ptr<void> lets one field keep either kind of holder alive. The
        // type-erased deleter still runs the right destructor at the end of the iteration, which
        // releases the hold.
        std::function<std::shared_ptr<void>(const QString&)> hold;
    };
    const Case cases[] = {
        {"the engine's lock",
         [](const QString& book) {
             return std::make_shared<HeldFile>(book, LOCK_SH);
         }},
        {"another SQLite program in a transaction",
         [](const QString& book) {
             auto holder = std::make_shared<SqliteHolder>(book, Key);
             EXPECT_TRUE(holder->run(QStringLiteral("BEGIN; INSERT INTO Entry VALUES ('later');")))
                 << holder->errors().toStdString();
             return holder;
         }},
    };
    // Company 9 is deeper than companies 1 to 8, so the walk reaches this book after every other
    // file.
    const QString held = QStringLiteral("CompanyData/9/Deep/9.mdb");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString src = dir.path() + "/src";
        const QString dst = dir.path() + "/dst";
        // Eight ordinary files exist on both sides, so any of them would be overwritten if the
        // copy began writing before it found the held book.
        for (int company = 1; company <= 8; ++company) {
            const QString file = QStringLiteral("/CompanyData/%1/%1.txt").arg(company);
            writeFile(src + file, "new " + file.toUtf8());
            writeFile(dst + file, "old " + file.toUtf8());
        }
        writeFile(src + "/MCLarkspur.mdb", "new master");
        writeFile(dst + "/MCLarkspur.mdb", "old master");
        // These exist only in the source, so the copy would create them; they must not appear in
        // the target.
        writeFile(src + "/CompanyData/3/only in the backup.txt", "new");
        writeFile(src + "/CompanyData/7/New/7.txt", "new");
        QDir().mkpath(QFileInfo(src + '/' + held).path());
        QDir().mkpath(QFileInfo(dst + '/' + held).path());
        makeBook(src + '/' + held, {QStringLiteral("backup")});
        makeBook(dst + '/' + held, {QStringLiteral("current")});
        // The hold is taken before the snapshot, so anything the holder writes while opening is
        // already part of before.
        const std::shared_ptr<void> holding = c.hold(dst + '/' + held);
        const QMap<QString, QByteArray> before = contentsOf(dst);
        ScriptedFileOperationUi ui;

        // The pattern "*" takes the master file and the whole company tree in a single copy.
        const FileOpResult result = ShellFileOperation(ui).copy(src + "/*", dst, 532);

        EXPECT_EQ(result.failure, FileOpFailure::InUse);
        EXPECT_TRUE(result.error.contains(dst + '/' + held)) << result.error.toStdString();
        EXPECT_EQ(ui.errors(), QStringList{result.error});
        EXPECT_EQ(contentsOf(dst), before);
    }
}

// A book left in write-ahead-log mode by a program that was killed: its log and index are of the old
// file, and the restored book opens as the backup's book.
TEST(Journal, TheReplacedBooksLogAndIndexGoAndTheBackupsBookIsWhatOpens)
{
    QTemporaryDir dir;
    const QString src = dir.path() + "/src";
    const QString dst = dir.path() + "/dst";
    QDir().mkpath(src);
    QDir().mkpath(dst);
    makeBook(src + "/Company.mdb", {QStringLiteral("backup")});
    makeBook(dst + "/Company.mdb", {QStringLiteral("current")});
    {
        SqliteHolder writer(dst + "/Company.mdb", Key);
        // Turning automatic checkpoints off keeps all 200 inserted rows in the "-wal" file instead
        // of folding them into the main file.
        ASSERT_TRUE(writer.run(
            QStringLiteral("PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0; "
                           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200) "
                           "INSERT INTO Entry SELECT 'logged ' || i FROM n;")))
            << writer.errors().toStdString();
        // The writer is ended by kill() rather than finish(), which leaves the log and index
        // behind, as the two assertions below confirm.
        writer.kill();
    }
    ASSERT_TRUE(QFileInfo(dst + "/Company.mdb-wal").size() > 0);
    ASSERT_TRUE(QFileInfo::exists(dst + "/Company.mdb-shm"));
    ScriptedFileOperationUi ui;

    const FileOpResult result = ShellFileOperation(ui).copy(src + "/*.mdb", dst, 532);

    EXPECT_TRUE(result.ok) << result.error.toStdString();
    // Only the database remains: the old book's "-wal" and "-shm" went with the file they belonged
    // to.
    EXPECT_EQ(tree(dst), QStringList{"Company.mdb"});
    // Only the backup's row is read back, and none of the 200 logged rows appear in the restored
    // book.
    EXPECT_EQ(readBook(dst + "/Company.mdb"), QStringLiteral("ok\nbackup\n"));
}

} // namespace
