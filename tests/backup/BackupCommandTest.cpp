/*
 * Tests the vaultkeep backup command both as a separate program, through vaultkeep(), which
 * returns the exit code and captured output, and in this process, through backupInto() and
 * BackupMaker::make. Each test starts from the fixture's application folder. It then checks the
 * folders made, their .sha256 manifests, the text written, and that no hidden file is left below
 * the target. The cases cover sha256sum agreeing with the manifest, progress on a terminal, named
 * targets and overwriting, two runs racing for one name, refused input, an unwritable target, a
 * full disk and pruning with --keep.
 */
#include "base/AppError.h"
#include "maintenance/backup/Manifest.h"
#include "shared/AppFolder.h"
#include "tests/backup/BackupFixture.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/Fixtures.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/Unprivileged.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <algorithm>
#include <sys/stat.h>

namespace {

class BackupCommand : public BackupFixture
{
protected:
    // The backup folders in parent, by name.
    QStringList backupsIn(const QString& parent) const
    {
        // The wildcard matches any folder whose name starts with "DB-", such as "DB-2019", and the
        // result is sorted by name so it can be compared with a fixed list.
        return QDir(parent).entryList({QStringLiteral("DB-*")}, QDir::Dirs | QDir::NoDotAndDotDot,
                                      QDir::Name);
    }
};

TEST_F(BackupCommand, MakesAVerifiedBackupWithAManifestBesideItThatSha256sumAccepts)
{
    // The snapshot is taken first so that both the copy and the source can be compared with it:
    // the backup must match it, and the source must not change.
    const auto before = dataOf(appFolder);
    // No target folder is given, so the backup goes into the application folder's own Backup
    // folder.
    const ProgramRun run = vaultkeep({QStringLiteral("backup"), appFolder});
    ASSERT_TRUE(run.finished);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QString parent = appFolder + QStringLiteral("/Backup");
    const QStringList made = backupsIn(parent);
    ASSERT_EQ(made.size(), 1);
    // "DB-" and fourteen digits, the same form as the names given to backupInto elsewhere, such as
    // DB-20240131235958.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^DB-[0-9]{14}$")).match(made[0]).hasMatch())
        << made[0].toStdString();
    const QString backup = parent + QLatin1Char('/') + made[0];
    EXPECT_EQ(FolderContents::take(backup), before);
    EXPECT_EQ(dataOf(appFolder), before);
    // Not a terminal: no progress, one summary line fit for a log.
    EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
    // The backup path is escaped because it is used inside a pattern. The count is 5 because the
    // fixture's folder holds five data files.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^backup %1: 5 files, [0-9]+ bytes, [0-9.]+ s, verified\n$")
                                       .arg(QRegularExpression::escape(backup)))
                    .match(QString::fromUtf8(run.out))
                    .hasMatch())
        << run.out.toStdString();

    // The manifest is beside the folder, never inside it, and the system's own tool checks the backup.
    EXPECT_TRUE(QFileInfo(backup + QStringLiteral(".sha256")).isFile());
    // sha256sum runs from the parent folder because the manifest's paths start with the backup
    // folder's own name. It prints one "OK" line per file, so the count must be 5.
    QProcess check;
    check.setWorkingDirectory(parent);
    check.start(QStringLiteral("sha256sum"), {QStringLiteral("-c"), made[0] + QStringLiteral(".sha256")});
    ASSERT_TRUE(check.waitForFinished(60000));
    EXPECT_EQ(check.exitCode(), 0) << check.readAllStandardError().toStdString();
    EXPECT_EQ(check.readAllStandardOutput().count("OK\n"), 5);
    EXPECT_EQ(hiddenBelow(parent), QStringList{});
    // Opening the copied master with the common password and counting three companies shows that
    // the copy is a readable database, not just matching bytes.
    EXPECT_EQ(Fixtures::sqlcipherShell(backup + QStringLiteral("/MCLarkspur.mdb"),
                                       QStringLiteral("select count(*) from Company;"),
                                       AppFolder::CommonPassword),
              QStringLiteral("3"));
}

// On a terminal the backup shows a progress line (bytes, rate, time left) and clears it before its summary.
// The manifest is written line by line while the files are copied; it is what sha256sum itself writes for
// the backup's files in the order of the copy (the master first, then each folder's entries by name, a
// folder's contents before the next entry), escapes included, and no hidden file of it is left.
TEST_F(BackupCommand, TheManifestIsWhatSha256sumWritesForTheBackup)
{
    // The added names test the ordering and escaping. "10" against "2" shows string order, not
    // number order. A backslash and a newline in names force sha256sum's escaping. The Deeper
    // folder shows a folder's contents listed before the next entry.
    const QString companies = appFolder + QStringLiteral("/CompanyData/");
    const QStringList added{QStringLiteral("10/x.dat"), QStringLiteral("2/Notes/a\\b.txt"),
                            QStringLiteral("2/Notes/line\nbreak.txt"), QStringLiteral("2/Notes/Deeper/z.txt"),
                            QStringLiteral("2/a.txt")};
    for (const QString& file : added) {
        QDir().mkpath(QFileInfo(companies + file).path());
        Fixtures::writeAll(companies + file, file.toUtf8());
    }
    const QString target = path(QStringLiteral("sums"));
    const BackupMaker::Report report = backupInto(target, QStringLiteral("DB-20240131235958"));

    // Every file of the backup, ordered by its path's names one after another.
    QStringList files;
    // Hidden files are included so that a stray hidden file inside the backup would change the
    // count and fail the test.
    QDirIterator it(report.folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(target).relativeFilePath(it.next()));
    const auto namesOf = [](const QString& file) {
        return file.split(QLatin1Char('/'));
    };
    // The master sorts first only when it sits directly in the backup folder, with exactly one "/"
    // in its relative path. The rest compares lists of path parts, not whole strings. For example,
    // "2/Notes/x" comes before "2/Notes-old" because "Notes" < "Notes-old". A whole-string
    // comparison would put "-" (0x2D) before "/" (0x2F) and reverse them.
    std::sort(files.begin(), files.end(), [&](const QString& a, const QString& b) {
        const bool masterA = a.endsWith(QStringLiteral("/MCLarkspur.mdb")) && a.count('/') == 1;
        const bool masterB = b.endsWith(QStringLiteral("/MCLarkspur.mdb")) && b.count('/') == 1;
        if (masterA != masterB)
            return masterA;
        return namesOf(a) < namesOf(b);
    });
    // The five files of the fixture plus the five added above.
    ASSERT_EQ(files.size(), 5 + added.size());
    EXPECT_EQ(report.files, files.size());

    QProcess sums;
    sums.setWorkingDirectory(target);
    // "--" stops sha256sum from reading any file name as an option. The paths are relative to the
    // target, like the manifest's lines.
    sums.start(QStringLiteral("sha256sum"), QStringList{QStringLiteral("--")} + files);
    ASSERT_TRUE(sums.waitForFinished(60000));
    ASSERT_EQ(sums.exitCode(), 0) << sums.readAllStandardError().toStdString();
    const QByteArray expected = sums.readAllStandardOutput();
    EXPECT_TRUE(expected.contains("/line\\nbreak.txt\n"))
        << expected.toStdString(); // escaped as it should be
    QFile manifest(report.manifest);
    ASSERT_TRUE(manifest.open(QIODevice::ReadOnly));
    // The comparison is byte for byte, so order, escapes and line ends must all agree.
    EXPECT_EQ(manifest.readAll(), expected);
    EXPECT_EQ(hiddenBelow(target), QStringList{});
}

TEST_F(BackupCommand, OnATerminalAProgressLineIsShown)
{
    // The built program is found through the environment variable, falling back to the folder of
    // the test program itself.
    QString bin = qEnvironmentVariable("COMPANYDESK_BIN_DIR");
    if (bin.isEmpty())
        bin = QCoreApplication::applicationDirPath();
    const QString target = path(QStringLiteral("on a terminal"));
    // script(1) gives the program a terminal for its output streams.
    const QString command = QStringLiteral("'%1/vaultkeep' backup '%2' '%3'").arg(bin, appFolder, target);
    // script's -q keeps its own messages out, -e passes on the command's exit code, and -c names
    // the command. What the program wrote to the terminal comes back as the captured output.
    const ProgramRun run =
        runProgram(QStringLiteral("script"), {QStringLiteral("-qec"), command, QStringLiteral("/dev/null")});
    ASSERT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
    const QString shown = QString::fromUtf8(run.out);
    // A progress line is redrawn in place: a carriage return and the erase-to-end-of-line escape
    // come before "x of y MiB".
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral(R"(\r\x1b\[K[0-9.]+ of [0-9.]+ MiB)")).match(shown).hasMatch())
        << shown.toStdString();
    // The summary starts after the same clearing sequence, so no progress text remains on its
    // line.
    EXPECT_TRUE(shown.contains(QStringLiteral("\r\x1b[Kbackup ") + target)) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral(", verified"))) << shown.toStdString();
}

TEST_F(BackupCommand, ATargetFolderReceivesTheBackupAndOverwriteReplacesOneOfTheSameName)
{
    // A name with Thai letters, a space and an apostrophe, two levels below the test root.
    const QString target = path(QStringLiteral("บันทึก O'Neil/nightly"));
    ASSERT_EQ(vaultkeep({QStringLiteral("backup"), appFolder, target}).exitCode, 0);
    const QStringList made = backupsIn(target);
    ASSERT_EQ(made.size(), 1);

    // The same name again (the routine is given it): refused without --overwrite, replaced with it.
    const QString backup = target + QLatin1Char('/') + made[0];
    // The first backup's contents are snapshotted to show that the refused attempt leaves it
    // exactly as it was.
    const auto first = FolderContents::take(backup);
    try {
        // A backup under the existing name must throw AppError; getting past the call is itself
        // the failure.
        backupInto(target, made[0]);
        ADD_FAILURE() << "a second backup of the same name was made";
    } catch (const AppError& error) {
        EXPECT_TRUE(error.description().contains(QStringLiteral("exists already")))
            << error.description().toStdString();
    }
    EXPECT_EQ(FolderContents::take(backup), first);
    // The source is changed so that the replaced backup can be told apart from the first one.
    Fixtures::writeAll(appFolder + QStringLiteral("/CompanyData/notes.txt"), "changed since");
    NoBackupProgress quiet;
    BackupMaker::make({appFolder, backup, true, 0, AppFolder::CommonPassword}, quiet);
    // The new backup matches the changed data, including the added notes.txt, and no second folder
    // appeared beside it.
    EXPECT_EQ(FolderContents::take(backup), dataOf(appFolder));
    EXPECT_EQ(backupsIn(target), made);
    EXPECT_EQ(hiddenBelow(target), QStringList{});
}

// Two backups started in the same second into the same folder: one is made, the other refused, and the
// one made is whole.
TEST_F(BackupCommand, TwoBackupsOfTheSameSecondMakeOneAndRefuseTheOther)
{
    const QString target = path(QStringLiteral("same second"));
    // The routine's name comes from the caller: both runs are given the same one, as two processes
    // started in the same second would be.
    std::vector<pid_t> children;
    for (int i = 0; i < 2; ++i) {
        // Each attempt runs in its own child process, and its return value becomes that child's
        // exit status. 0 means it made the backup, 10 means it was refused as already existing,
        // and 11 means any other error, so a wrong kind of failure shows up distinctly.
        children.push_back(ChildProcess::start([&]() -> int {
            try {
                backupInto(target, QStringLiteral("DB-20240131235958"));
                return 0;
            } catch (const AppError& error) {
                return error.description().contains(QStringLiteral("exists already")) ? 10 : 11;
            }
        }));
    }
    QList<int> statuses;
    for (const pid_t child : children)
        statuses.append(ChildProcess::wait(child));
    // Sorting makes the check independent of which child finished first.
    std::sort(statuses.begin(), statuses.end());
    EXPECT_EQ(statuses, (QList<int>{0, 10}));
    EXPECT_EQ(backupsIn(target), QStringList{QStringLiteral("DB-20240131235958")});
    // The winner's backup holds the full data and passes the command's own verify, so the loser
    // did not damage it.
    EXPECT_EQ(FolderContents::take(target + QStringLiteral("/DB-20240131235958")), dataOf(appFolder));
    EXPECT_EQ(hiddenBelow(target), QStringList{});
    EXPECT_EQ(vaultkeep({QStringLiteral("verify"), target + QStringLiteral("/DB-20240131235958")}).exitCode,
              0);
}

TEST_F(BackupCommand, BadInputFailsWithExitCodeOneNamingTheFileAndWritesNothing)
{
    // The bare folder has a CompanyData folder but no master database.
    const QString bare = path(QStringLiteral("bare"));
    QDir().mkpath(bare + QStringLiteral("/CompanyData/1"));
    struct Case
    {
        const char* what;
        QStringList arguments;
        QString said;
    };
    const QList<Case> cases{
        {"no master",
         {QStringLiteral("backup"), bare},
         QStringLiteral(
             "vaultkeep backup: '%1/MCLarkspur.mdb' is missing: '%1' is not an application folder.\n")
             .arg(bare)},
        {"no folder",
         {QStringLiteral("backup"), path(QStringLiteral("missing"))},
         QStringLiteral("vaultkeep backup: '%1' is not a folder.\n").arg(path(QStringLiteral("missing")))},
        {"inside the company folder",
         {QStringLiteral("backup"), appFolder, appFolder + QStringLiteral("/CompanyData/1/old")},
         QStringLiteral("vaultkeep backup: The backup folder '%1/CompanyData/1/old/DB-").arg(appFolder)},
    };
    // A snapshot of the whole test root shows that no case wrote anything anywhere.
    const auto before = FolderContents::take(root);
    for (const Case& c : cases) {
        const ProgramRun run = vaultkeep(c.arguments);
        ASSERT_TRUE(run.finished) << c.what;
        EXPECT_EQ(run.exitCode, 1) << c.what;
        // A prefix match is used because the third message goes on with the backup name generated
        // after "DB-".
        EXPECT_TRUE(QString::fromUtf8(run.err).startsWith(c.said)) << c.what << ": " << run.err.toStdString();
        // Every failure is a single line on stderr and nothing on stdout.
        EXPECT_EQ(run.err.count('\n'), 1) << c.what;
        EXPECT_TRUE(run.out.isEmpty()) << c.what;
    }
    EXPECT_EQ(FolderContents::differences(before, FolderContents::take(root)), QStringList{});
}

TEST_F(BackupCommand, ATargetTheUserMayNotWriteFailsAndLeavesNothing)
{
    // The locked folder is 0755, so only its owner can write to it. The application folders are
    // opened to the same mode, and company 1 is made reachable, so an unprivileged child can read
    // the source but can only fail at the target.
    const QString locked = path(QStringLiteral("locked"));
    QDir().mkpath(locked);
    ::chmod(QFile::encodeName(locked).constData(), 0755);
    Unprivileged::makeReachable(appFolder + QStringLiteral("/CompanyData/1"));
    for (const QString& folder : {appFolder, appFolder + QStringLiteral("/CompanyData")})
        ::chmod(QFile::encodeName(folder).constData(), 0755);
    const auto before = FolderContents::take(root);
    const QString told =
        outcomeInChild(Child::Unprivileged, [&] { backupInto(locked, QStringLiteral("DB-20240131235958")); });
    // "ermission denied" matches the message whether or not its first letter is capitalised.
    EXPECT_TRUE(told.startsWith(QStringLiteral("'%1' could not be written: ").arg(locked)) &&
                told.contains(QStringLiteral("ermission denied")))
        << told.toStdString();
    EXPECT_EQ(FolderContents::differences(before, FolderContents::take(root)), QStringList{});
}

// A disk that fills during the copy: the half-made backup goes, the failure names the file, and nothing
// older is pruned.
TEST_F(BackupCommand, AFullDiskRemovesTheHalfMadeBackupAndPrunesNothing)
{
    const QString target = path(QStringLiteral("full"));
    // Two older backups that a failed run must not prune.
    backupInto(target, QStringLiteral("DB-20200101000000"));
    backupInto(target, QStringLiteral("DB-20210101000000"));
    // A 256 KiB file gives the copy something large. The child below is given 128 * 1024, half
    // that size, and the expected failure names this file.
    Fixtures::writeAll(appFolder + QStringLiteral("/CompanyData/big.bin"), QByteArray(256 * 1024, 'x'));
    const auto before = FolderContents::take(root);
    const QString told = outcomeInChild(
        Child::FullDisk, [&] { backupInto(target, QStringLiteral("DB-20240131235958"), 1); }, 128 * 1024);
    EXPECT_TRUE(told.contains(QStringLiteral("/CompanyData/big.bin' could not be written: the disk is full")))
        << told.toStdString();
    // Nothing remains of the half-made backup, and no older backup is gone.
    EXPECT_EQ(FolderContents::differences(before, FolderContents::take(root)), QStringList{});
    EXPECT_EQ(backupsIn(target),
              (QStringList{QStringLiteral("DB-20200101000000"), QStringLiteral("DB-20210101000000")}));
    EXPECT_EQ(hiddenBelow(target), QStringList{}); // neither the hidden folder nor the manifest's file
}

TEST_F(BackupCommand, KeepRemovesOnlyTheOldestBackupFoldersAndTheirManifests)
{
    const QString target = path(QStringLiteral("kept"));
    // Three real backups. Together with the one made by the run below there are four, so --keep 2
    // removes 2020 and 2021 with their manifests, which gives "2 older removed".
    for (const char* name : {"DB-20200101000000", "DB-20210101000000", "DB-20220101000000"})
        backupInto(target, QString::fromLatin1(name));
    // Things that only look like backups, and one backup that is a link: none of them is touched.
    QDir().mkpath(target + QStringLiteral("/DB-2019"));
    QDir().mkpath(target + QStringLiteral("/DB-20190101000000-old"));
    QDir().mkpath(target + QStringLiteral("/db-20190101000000"));
    Fixtures::writeAll(target + QStringLiteral("/DB-20180101000000"), "a file");
    Fixtures::writeAll(target + QStringLiteral("/notes.txt"), "keep me");
    QDir().mkpath(path(QStringLiteral("elsewhere/DB-20170101000000")));
    QFile::link(path(QStringLiteral("elsewhere/DB-20170101000000")),
                target + QStringLiteral("/DB-20170101000001"));

    const ProgramRun run = vaultkeep(
        {QStringLiteral("backup"), QStringLiteral("--keep"), QStringLiteral("2"), appFolder, target});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.endsWith(", 2 older removed\n")) << run.out.toStdString();
    // QDir::System is added to the flags so special entries are listed too, and nothing left
    // behind escapes the comparison.
    QStringList left = QDir(target).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
    // The new backup's name comes from the run's clock. The pattern accepts years 2023 to 2099
    // followed by ten more digits.
    const QStringList newest =
        left.filter(QRegularExpression(QStringLiteral("^DB-20(2[3-9]|[3-9][0-9])[0-9]{10}$")));
    ASSERT_EQ(newest.size(), 1) << left.join(QLatin1Char(' ')).toStdString();
    QStringList expected{QStringLiteral("DB-2019"),
                         QStringLiteral("DB-20170101000001"),
                         QStringLiteral("DB-20180101000000"),
                         QStringLiteral("DB-20190101000000-old"),
                         QStringLiteral("DB-20220101000000"),
                         QStringLiteral("DB-20220101000000.sha256"),
                         QStringLiteral("db-20190101000000"),
                         newest[0],
                         newest[0] + QStringLiteral(".sha256"),
                         QStringLiteral("notes.txt")};
    left.sort();
    expected.sort();
    EXPECT_EQ(left, expected);
    // The folder the link points to still exists, so the link was not followed.
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("elsewhere/DB-20170101000000"))));
}

} // namespace
