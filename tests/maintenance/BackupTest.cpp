/*
 * Tests the backup of an application folder, both through the main window's buttons and by calling
 * BackupRestore::Backup with the fixture's action services. Each test queues the answers that
 * message boxes and folder pickers will use before the click or call that asks for them. It then
 * compares the recorded messages, the busy-screen and progress-window records, and snapshots of
 * source and target. A backup that fails must leave the source as it was and nothing that looks
 * like a backup. The full-disk and permission cases run in a child and return the messages it
 * showed as lines.
 */
#include "base/UniqueFd.h"
#include "maintenance/TabControl.h"
#include "maintenance/frmMain.h"
#include "shared/AppFolder.h"
#include "tests/maintenance/MaintenanceFixture.h"
#include "tests/support/DiskSnapshot.h"
#include "tests/support/Fixtures.h"
#include "tests/support/UnixSocket.h"
#include "tests/support/Unprivileged.h"
#include "tools/mkappfolder/AppFolderMaker.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTest>
#include <sys/socket.h>
#include <sys/stat.h>

using namespace MaintenanceTest;

namespace {

// openWindow builds the main window on the fixture's services and clock and shows it so clicks
// reach it. The returned pointer keeps the window alive until the test ends.
class Backup : public MaintenanceFixture
{
protected:
    std::unique_ptr<frmMain> openWindow()
    {
        auto window = std::make_unique<frmMain>(services, clock);
        window->show();
        return window;
    }
};

TEST_F(Backup, TheDefaultBackupCopiesTheMasterAndTheCompanyFolderIntoATimeStampedFolder)
{
    const auto source = snapshot(appFolder);
    auto window = openWindow();
    // The Yes is queued before the click because the backup asks its question during the click.
    messages.queueAnswer(MsgResult::Yes);
    QTest::mouseClick(window->CmdBackup, Qt::LeftButton);

    EXPECT_EQ(told(messages), (QStringList{backupQuestion(), backupDone()}));
    // One busy period, set and then cleared, is recorded for the backup.
    EXPECT_EQ(screen.changes(), (QList<bool>{true, false}));
    // Overwrite checked or not, the copy shows its progress window with its Cancel button.
    EXPECT_EQ(fileUi.progressWindowsShown(), 1);
    EXPECT_FALSE(fileUi.progressOpen());
    EXPECT_EQ(leftovers(appFolder + QStringLiteral("/Backup")), QStringList{});
    // The folder name is DB- followed by the fixture clock's time as fourteen digits: year, month,
    // day, hour, minute, second. The manifest beside it takes the same name with .sha256.
    EXPECT_TRUE(QFileInfo(appFolder + QStringLiteral("/Backup/DB-20240131235958.sha256")).isFile());
    const QString backup = appFolder + QStringLiteral("/Backup/DB-20240131235958");
    EXPECT_EQ(snapshot(backup), dataOf(appFolder));
    EXPECT_EQ(dataOf(backup).size(), 9); // master, folder, template, three companies in their folders
    // The default backup lies inside the application folder, so entries under Backup/ are the only
    // changes allowed there.
    QStringList added = differences(source, snapshot(appFolder));
    added.removeIf([](const QString& entry) { return entry.startsWith(QStringLiteral("added Backup/")); });
    EXPECT_EQ(added, QStringList{});
    // Counting three companies in a copied database through the SQLCipher shell with the common
    // password shows that the copy opens as a database.
    EXPECT_EQ(Fixtures::sqlcipherShell(backup + QStringLiteral("/MCLarkspur.mdb"),
                                       QStringLiteral("select count(*) from Company;"),
                                       AppFolder::CommonPassword),
              QStringLiteral("3"));
    EXPECT_FALSE(fatal.ended());
}

// Only the company folder itself and what lies below it are refused: a folder beside it whose name
// merely begins the same way is an ordinary backup target.
TEST_F(Backup, AFolderBesideTheCompanyFolderWithALongerNameIsAValidTarget)
{
    // Each name begins with the company folder's name but names another folder: a suffix, a digit,
    // an extension or a trailing blank. Only a whole CompanyData component, in any letter case as
    // the bad-input cases show, makes a target count as inside it.
    for (const char* name : {"CompanyDataOld/DB-1", "CompanyData2", "CompanyData.bak/x", "CompanyData /y"}) {
        SCOPED_TRACE(name);
        // Clearing the messages each round leaves told() with only this case's question and
        // result.
        messages.clear();
        messages.queueAnswer(MsgResult::Yes);
        const QString target = appFolder + QLatin1Char('/') + QString::fromUtf8(name);

        EXPECT_EQ(BackupRestore::Backup(actions(), appFolder, target, true),
                  BackupRestore::Outcome::Completed);

        EXPECT_EQ(told(messages), (QStringList{backupQuestion(), backupDone()}));
        EXPECT_EQ(snapshot(target), dataOf(appFolder));
    }
}

TEST_F(Backup, ABackupToAChosenFolderRestoresIntoAFreshFolderFileForFile)
{
    const QString chosen = path(QStringLiteral("Saved Backups"));
    // Both folders exist before the pickers return them. The fresh one's name mixes Thai letters,
    // a blank and an apostrophe.
    const QString fresh = path(QStringLiteral("บริษัท O'Neil ใหม่"));
    QDir().mkpath(chosen);
    QDir().mkpath(fresh);
    auto window = openWindow();
    // The clock is set before the folder is chosen, and the proposed DB- name in txtBackupTo then
    // carries this time.
    now = QDateTime(QDate(2024, 2, 1), QTime(8, 0, 0));
    folders.queueAnswer(chosen);
    QTest::mouseClick(window->cmdDistination, Qt::LeftButton);
    EXPECT_EQ(window->txtBackupTo->text(), chosen + QStringLiteral("/DB-20240201080000"));
    messages.queueAnswer(MsgResult::Yes);
    QTest::mouseClick(window->CmdBackup, Qt::LeftButton);

    // Index 1 is the restore tab. Both restore paths come from the folder picker, and the fields
    // show them with a trailing slash.
    window->SSTab1->setCurrentIndex(1);
    folders.queueAnswer(chosen + QStringLiteral("/DB-20240201080000"));
    QTest::mouseClick(window->CmdSelectBackupFile, Qt::LeftButton);
    folders.queueAnswer(fresh);
    QTest::mouseClick(window->CmdRestoreTo, Qt::LeftButton);
    EXPECT_EQ(window->txtBackupfile->text(), chosen + QStringLiteral("/DB-20240201080000/"));
    EXPECT_EQ(window->txtRestoreTo->text(), fresh + QStringLiteral("/"));
    // Qt ignores clicks on a disabled button, so without this assertion the restore would silently
    // not run.
    ASSERT_TRUE(window->CmdRestore->isEnabled());
    messages.queueAnswer(MsgResult::Yes);
    QTest::mouseClick(window->CmdRestore, Qt::LeftButton);

    EXPECT_EQ(told(messages),
              (QStringList{backupQuestion(), backupDone(), restoreQuestion(), restoreDone()}));
    EXPECT_EQ(snapshot(fresh), dataOf(appFolder));
    EXPECT_EQ(Fixtures::sqlcipherShell(fresh + QStringLiteral("/MCLarkspur.mdb"),
                                       QStringLiteral("select count(*) from Company;"),
                                       AppFolder::CommonPassword),
              QStringLiteral("3"));
    EXPECT_TRUE(fileUi.errors().isEmpty());
}

TEST_F(Backup, AnsweringNoChangesNothing)
{
    auto window = openWindow();
    // Filling both fields gives the Restore click a source and a target to ask about.
    window->txtBackupfile->setText(appFolder + QStringLiteral("/"));
    window->txtRestoreTo->setText(path(QStringLiteral("elsewhere/")));
    const auto before = snapshot(root);
    messages.queueAnswer(MsgResult::No);
    QTest::mouseClick(window->CmdBackup, Qt::LeftButton);
    messages.queueAnswer(MsgResult::No);
    QTest::mouseClick(window->CmdRestore, Qt::LeftButton);

    EXPECT_EQ(told(messages), (QStringList{backupQuestion(), restoreQuestion()}));
    EXPECT_EQ(screen.changes(), (QList<bool>{true, false}));
    // A snapshot of the whole test root before and after shows that neither refused action wrote
    // anywhere.
    EXPECT_EQ(differences(before, snapshot(root)), QStringList{});
}

TEST_F(Backup, BadInputGetsAClearErrorAndLosesNothing)
{
    const QString thaiApp = path(QStringLiteral("บริษัท O'Neil & Co"));
    AppFolderMaker::make(thaiApp, {false, 2});
    // noMaster has a company database but no master. noCompanies has a master but no company
    // folder. aFile is a plain file for the cases that need one where a folder should be.
    writeFile(path(QStringLiteral("noMaster/CompanyData/1/1.mdb")), "one");
    QDir().mkpath(path(QStringLiteral("noCompanies")));
    QFile::copy(appFolder + QStringLiteral("/MCLarkspur.mdb"),
                path(QStringLiteral("noCompanies/MCLarkspur.mdb")));
    writeFile(path(QStringLiteral("aFile")), "in the way");
    struct Case
    {
        const char* what;
        QString source;
        QString target;
        QStringList told;        // the message boxes
        QString errorBox;        // the start of the file operation's error box; empty: none
        QStringList targetHolds; // what the target folder holds afterwards (snapshot keys); {"-"}: no folder
    };
    const QString master = QStringLiteral("MCLarkspur.mdb");
    // Every case here expects no error box from the file operation, so each checks that the error
    // count is unchanged and shows its outcome in the messages and the target. Both letter cases
    // of the company folder are refused, and the message names it as CompanyData.
    const Case cases[] = {
        {"an empty target",
         appFolder,
         "",
         {backupQuestion(), "0||Empty string passed.", backupFailed()},
         "",
         {"-"}},
        {"no master database",
         path("noMaster"),
         path("t1"),
         {backupQuestion(),
          "0||'" + path("noMaster/MCLarkspur.mdb") + "' is missing: '" + path("noMaster") +
              "' is not an application folder.",
          backupFailed()},
         "",
         {"-"}},
        // An application folder without companies yet is backed up as it is.
        {"no company folder",
         path("noCompanies"),
         path("t2/"),
         {backupQuestion(), backupDone()},
         "",
         {master}},
        {"a target inside the company folder",
         appFolder,
         appFolder + "/CompanyData/Backup/DB-1/",
         {backupQuestion(),
          "0||The backup folder \"" + appFolder + "/CompanyData/Backup/DB-1/\" lies inside \"" + appFolder +
              "/CompanyData\", the folder it copies. Choose a backup folder outside it.",
          backupFailed()},
         "",
         {"-"}},
        {"a target inside the company folder, written in another case",
         appFolder,
         appFolder + "/companydata/x",
         {backupQuestion(),
          "0||The backup folder \"" + appFolder + "/companydata/x\" lies inside \"" + appFolder +
              "/CompanyData\", the folder it copies. Choose a backup folder outside it.",
          backupFailed()},
         "",
         {"-"}},
        {"a file where the target folder should be",
         appFolder,
         path("aFile"),
         {backupQuestion(),
          "0||Cannot create the backup folder \"" + path("aFile") + "\": a file of that name is in the way.",
          backupFailed()},
         "",
         {"-"}},
        {"a file where a folder above the target should be",
         appFolder,
         path("aFile/Backup/DB-1"),
         {backupQuestion(),
          "0||Cannot create the backup folder \"" + path("aFile/Backup/DB-1") +
              "\": a file stands where a folder should be (\"" + path("aFile") + "\").",
          backupFailed()},
         "",
         {"-"}},
        {"Thai letters, blanks and apostrophes",
         thaiApp,
         path("สำรอง ข้อมูล's/DB 1"),
         {backupQuestion(), backupDone()},
         "",
         dataOf(thaiApp).keys()},
        {"a source with a trailing separator",
         appFolder + "/",
         path("t3"),
         {backupQuestion(), backupDone()},
         "",
         dataOf(appFolder).keys()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        messages.clear();
        messages.queueAnswer(MsgResult::Yes);
        // The error count, the application folder and aFile's bytes are taken per case, so each
        // case is checked against the state just before it.
        const int errorsBefore = int(fileUi.errors().size());
        const auto appBefore = snapshot(appFolder);
        const auto aFile = Fixtures::readAll(path("aFile"));

        BackupRestore::Backup(actions(), c.source, c.target, true);

        EXPECT_EQ(told(messages), c.told);
        EXPECT_FALSE(screen.busy());
        if (c.errorBox.isEmpty()) {
            EXPECT_EQ(fileUi.errors().size(), errorsBefore);
        } else {
            ASSERT_EQ(fileUi.errors().size(), errorsBefore + 1);
            EXPECT_TRUE(fileUi.errors().last().startsWith(c.errorBox))
                << fileUi.errors().last().toStdString();
        }
        // "-" means no folder may exist. An empty target names no path, and aFile must stay the
        // file it is, so both skip the existence check.
        if (c.targetHolds == QStringList{"-"}) {
            if (!c.target.isEmpty() && c.target != path("aFile")) {
                EXPECT_FALSE(QFileInfo::exists(c.target));
            }
        } else {
            EXPECT_EQ(snapshot(c.target).keys(), c.targetHolds);
        }
        EXPECT_EQ(differences(appBefore, snapshot(appFolder)), QStringList{});
        EXPECT_EQ(Fixtures::readAll(path("aFile")), aFile);
    }
    // The Thai case's backup must be intact after every later case has run.
    EXPECT_EQ(snapshot(path("สำรอง ข้อมูล's/DB 1")), dataOf(thaiApp));
}

// A backup replaces a whole folder: one that holds a backup is replaced with overwrite or after a
// question, an empty one without a question, and one that holds anything else never.
TEST_F(Backup, AnExistingBackupFolderIsReplacedOnlyWhenItHoldsABackupAndTheUserAgrees)
{
    const QString target = path(QStringLiteral("again/DB-1"));
    const QString asked = QStringLiteral("36|Question|The backup folder \"") + target +
                          QStringLiteral("\" holds a backup already. Do you want to replace it ? ");
    const QString otherFiles = QStringLiteral("0||The backup folder \"") + target +
                               QStringLiteral("\" holds other files than a backup. Choose a new folder for "
                                              "the backup.");
    const QByteArray oldMaster = "an older backup's master";
    struct Case
    {
        const char* what;
        QString extraFile; // besides an older backup's master; empty: none
        bool overwrite;
        QList<int> answers; // after the first question
        QStringList told;
        bool replaced;
    };
    // With overwrite set, a folder holding only an older master is replaced without a question.
    // Without it the user is asked, and No keeps the folder. Any other file, even a nested copy of
    // a master, gets the refusal with no question, whether or not overwrite is set.
    const Case cases[] = {
        {"overwrite", "", true, {}, {backupQuestion(), backupDone()}, true},
        {"asked, yes", "", false, {MsgResult::Yes}, {backupQuestion(), asked, backupDone()}, true},
        {"asked, no", "", false, {MsgResult::No}, {backupQuestion(), asked, backupFailed()}, false},
        {"other files, overwrite",
         "notes.txt",
         true,
         {},
         {backupQuestion(), otherFiles, backupFailed()},
         false},
        {"other files",
         "Backup/DB-0/MCLarkspur.mdb",
         false,
         {},
         {backupQuestion(), otherFiles, backupFailed()},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The folder is rebuilt each round from the older master plus the case's extra file, so
        // one case's result cannot carry into the next.
        QDir(path(QStringLiteral("again"))).removeRecursively();
        writeFile(target + QStringLiteral("/MCLarkspur.mdb"), oldMaster);
        if (!c.extraFile.isEmpty())
            writeFile(target + QLatin1Char('/') + c.extraFile, "kept");
        const auto before = snapshot(target);
        messages.clear();
        // The first Yes answers the backup question. The case's answers follow for the replace
        // question, if it is asked.
        messages.queueAnswer(MsgResult::Yes);
        for (const int answer : c.answers)
            messages.queueAnswer(answer);

        EXPECT_EQ(BackupRestore::Backup(actions(), appFolder, target, c.overwrite),
                  c.replaced ? BackupRestore::Outcome::Completed : BackupRestore::Outcome::Failed);

        EXPECT_EQ(told(messages), c.told);
        EXPECT_FALSE(screen.busy());
        EXPECT_EQ(snapshot(target), c.replaced ? dataOf(appFolder) : before);
        // The manifest exists exactly when the folder was replaced.
        EXPECT_EQ(QFileInfo::exists(target + QStringLiteral(".sha256")), c.replaced);
        EXPECT_EQ(leftovers(path(QStringLiteral("again"))), QStringList{});
    }
    // An empty folder holds nothing to lose: it takes the backup without a question.
    QDir(path(QStringLiteral("again"))).removeRecursively();
    QDir().mkpath(target);
    messages.clear();
    messages.queueAnswer(MsgResult::Yes);
    EXPECT_EQ(BackupRestore::Backup(actions(), appFolder, target, false), BackupRestore::Outcome::Completed);
    EXPECT_EQ(told(messages), (QStringList{backupQuestion(), backupDone()}));
    EXPECT_EQ(snapshot(target), dataOf(appFolder));
}

// A backup that does not end whole leaves nothing that looks like a backup: no DB- folder, no hidden
// folder beside it, no manifest; the source is as it was.
TEST_F(Backup, ACancelOrAFullDiskLeavesNoFolderAndTheSourceUntouched)
{
    // A 3 MB company file makes the copy send several progress updates, and it is larger than the
    // 1 MB passed to the full-disk child below.
    writeFile(appFolder + QStringLiteral("/CompanyData/9/9.mdb"), randomBytes(3 * 1024 * 1024));
    const auto source = snapshot(appFolder);
    const QString parent = path(QStringLiteral("stopped"));
    const QString target = parent + QStringLiteral("/DB-20240131235958");

    messages.queueAnswer(MsgResult::Yes);
    // The progress window cancels after its third update, in the middle of the copy.
    fileUi.cancelAfterUpdates(3);
    EXPECT_EQ(BackupRestore::Backup(actions(), appFolder, target, false), BackupRestore::Outcome::Failed);
    EXPECT_EQ(told(messages), (QStringList{backupQuestion(), backupFailed()}));
    EXPECT_EQ(fileUi.progressWindowsShown(), 1);
    EXPECT_FALSE(fileUi.progressOpen());
    // Hidden entries are listed too, so a working folder left beside the target would also fail
    // this check.
    EXPECT_EQ(QDir(parent).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{});

    // The child's messages come back as lines. The failing write is the 3 MB file under the
    // target, and its message carries the system's File too large text.
    const QStringList lines = toldInChild(
        Child::FullDisk,
        [&](const BackupRestore::ActionServices& child) {
            BackupRestore::Backup(child, appFolder, target, true);
        },
        1024 * 1024);
    ASSERT_EQ(lines.size(), 3) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(lines[0], backupQuestion());
    EXPECT_EQ(lines[1], QStringLiteral("0||'") + target +
                            QStringLiteral("/CompanyData/9/9.mdb' could not be written: the disk is full "
                                           "(File too large)."));
    EXPECT_EQ(lines[2], backupFailed());
    EXPECT_EQ(QDir(parent).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{});
    EXPECT_EQ(differences(source, snapshot(appFolder)), QStringList{});
}

TEST_F(Backup, ATargetTheUserMayNotWriteFailsTheBackup)
{
    const QString locked = path(QStringLiteral("locked"));
    QDir().mkpath(locked);
    ::chmod(QFile::encodeName(locked).constData(), 0755); // root's: others may look, not write
    Unprivileged::makeReachable(appFolder + QStringLiteral("/CompanyData/1"));
    // A plain target, the same with a trailing slash, and one below a missing Backup folder must
    // all fail when the backup folder is created.
    for (const QString& target : {locked + "/DB-1", locked + "/DB-1/", locked + "/Backup/DB-1"}) {
        SCOPED_TRACE(target.toStdString());
        const QStringList lines =
            toldInChild(Child::Unprivileged, [&](const BackupRestore::ActionServices& child) {
                BackupRestore::Backup(child, appFolder, target, true);
            });
        EXPECT_EQ(lines,
                  (QStringList{backupQuestion(),
                               "0||Cannot create the backup folder \"" + target + "\": Permission denied.",
                               backupFailed()}));
        // Nothing may appear in the locked folder, whatever form the target took.
        EXPECT_EQ(snapshot(locked).keys(), QStringList{});
    }
}

TEST_F(Backup, ABackupWhileTheAccountingApplicationRunsCompletes)
{
    RunningLarkspur larkspur(appFolder, appFolder + QStringLiteral("/CompanyData/3/3.mdb"),
                             path(QStringLiteral("record.txt")));
    // The holding process is checked to have company 3's database open before the backup starts,
    // so the backup really copies a file in use. Its report is shown if not.
    ASSERT_TRUE(larkspur.holds(appFolder + QStringLiteral("/CompanyData/3/3.mdb"))) << larkspur.report();
    messages.queueAnswer(MsgResult::Yes);
    EXPECT_EQ(BackupRestore::Backup(actions(), appFolder, path(QStringLiteral("while running")), true),
              BackupRestore::Outcome::Completed);
    EXPECT_EQ(snapshot(path(QStringLiteral("while running"))), dataOf(appFolder));
}

// Files that a copy, a restore or an add killed part-way left beside the books are not part of them.
TEST_F(Backup, LeftoversOfKilledCopiesAreNotCopied)
{
    // Hidden copies with random-looking suffixes and a .restoring file stand for the leftovers.
    // Only their names set them apart from real files.
    const QStringList planted = {QStringLiteral("CompanyData/1/.1.mdb.Ab3dE9"),
                                 QStringLiteral("CompanyData/.Larkspur.mdb.restoring"),
                                 QStringLiteral("CompanyData/2/.2.mdb.zzzzzz")};
    for (const QString& leftover : planted)
        writeFile(appFolder + QLatin1Char('/') + leftover, "half a copy");
    const QString target = path(QStringLiteral("clean/DB-1"));
    messages.queueAnswer(MsgResult::Yes);

    EXPECT_EQ(BackupRestore::Backup(actions(), appFolder, target, true), BackupRestore::Outcome::Completed);

    auto expected = dataOf(appFolder);
    for (const QString& leftover : planted)
        EXPECT_EQ(expected.remove(leftover), 1) << leftover.toStdString();
    EXPECT_EQ(snapshot(target), expected);
    EXPECT_EQ(leftovers(target), QStringList{});
}

// Links below the company folder are never followed (one to "/" would copy the whole disk, one to a
// folder above would go round in a circle); they, pipes and sockets are named in a warning and passed by,
// and everything else is backed up.
TEST_F(Backup, LinksPipesAndSocketsArePassedByWithAWarningAndTheRestIsBackedUp)
{
    const QString companies = appFolder + QStringLiteral("/CompanyData");
    // The links point to the root, the parent, the folder itself, a missing path and a real
    // company file. None may be followed, not even the one to a file.
    const QStringList links = {companies + "/1/root", companies + "/1/up", companies + "/2/self",
                               companies + "/3/broken", companies + "/3/copy.mdb"};
    ASSERT_TRUE(QFile::link(QStringLiteral("/"), links[0]));
    ASSERT_TRUE(QFile::link(QStringLiteral(".."), links[1]));
    ASSERT_TRUE(QFile::link(QStringLiteral("."), links[2]));
    ASSERT_TRUE(QFile::link(companies + QStringLiteral("/nowhere"), links[3]));
    ASSERT_TRUE(QFile::link(companies + QStringLiteral("/1/1.mdb"), links[4]));
    const QString pipe = companies + QStringLiteral("/2/pipe");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString socketPath = companies + QStringLiteral("/3/socket");
    // Binding leaves a socket file at socketPath for the backup to find.
    const UniqueFd socket = bindUnixSocket(socketPath);
    ASSERT_TRUE(socket) << qPrintable(socketPath);
    const auto sourceBefore = DiskSnapshot::take(appFolder);
    const QString target = path(QStringLiteral("odd/DB-1"));
    messages.queueAnswer(MsgResult::Yes);

    EXPECT_EQ(BackupRestore::Backup(actions(), appFolder, target, true), BackupRestore::Outcome::Completed);

    const QStringList lines = told(messages);
    ASSERT_EQ(lines.size(), 3) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(lines[0], backupQuestion());
    EXPECT_EQ(lines[2], backupDone());
    QStringList warned = lines[1].split(QLatin1Char('\n'));
    ASSERT_EQ(warned.takeFirst(), QStringLiteral("48|Warning|Not backed up:"));
    // After the header line, each line names one passed-by entry: five links plus the pipe and the
    // socket make seven.
    ASSERT_EQ(warned.size(), links.size() + 2) << lines[1].toStdString();
    for (const QString& link : links)
        EXPECT_EQ(warned.filter(QStringLiteral("'%1' is a link (to '").arg(link)).size(), 1)
            << link.toStdString();
    for (const QString& special : {pipe, socketPath})
        EXPECT_EQ(warned.filter(QStringLiteral("'%1' is not a file or a folder").arg(special)).size(), 1)
            << special.toStdString();
    // The backup may not change the source, its links and special files included.
    EXPECT_TRUE(DiskSnapshot::take(appFolder) == sourceBefore)
        << DiskSnapshot::differences(sourceBefore, DiskSnapshot::take(appFolder)).toStdString();
    // Removing the links, pipe and socket from the source leaves data that can be compared with
    // the target, which holds everything else.
    for (const QString& special : links + QStringList{pipe, socketPath})
        ASSERT_TRUE(QFile::remove(special)) << special.toStdString();
    EXPECT_EQ(snapshot(target), dataOf(appFolder));
    // integrity_check returning ok shows that the real database, beside a link to it, was copied
    // whole.
    EXPECT_EQ(Fixtures::sqlcipherShell(target + QStringLiteral("/CompanyData/1/1.mdb"),
                                       QStringLiteral("pragma integrity_check;"), AppFolder::CommonPassword),
              QStringLiteral("ok"));
}

} // namespace
