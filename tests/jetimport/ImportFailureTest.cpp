/*
 * Runs the Jet import on inputs that must make it fail. For each one it checks the exact error
 * text and what the folders hold afterwards: no target, no half-made file, and the source bytes
 * unchanged. Most tests call importDatabase on files in a per-test temporary folder and read the
 * failure through failureOf. The full-disk, concurrent and permission cases run the import through
 * ChildProcess or Unprivileged and get back an integer status, where zero means the expected
 * failure was seen. Two tests drive the value comparison and the after-import check directly, and
 * one of them changes the working file from the progress callback while the import still runs.
 */
#include "tests/jetimport/JetImportFixture.h"

#include "base/AppError.h"
#include "engine/ConnectionTarget.h"
#include "engine/DatabaseFile.h"
#include "engine/DatabaseOpening.h"
#include "engine/Sqlite.h"
#include "maintenance/jetimport/DatabaseComparison.h"
#include "maintenance/jetimport/DatabaseImport.h"
#include "maintenance/jetimport/StoredValues.h"
#include "tests/jetimport/ManyRowJetFile.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/Fixtures.h"
#include "tests/support/Unprivileged.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtEndian>

#include <cmath>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>

using namespace JetImportFixture;

namespace {

// Gives each test a fresh temporary folder that holds every source and target, so listing it shows
// what the import left beside the sample.
class ImportFailureTest : public ::testing::Test
{
protected:
    // QTemporaryDir removes the folder and everything in it when the fixture is destroyed, so
    // files left by a failing case never reach the next test.
    QTemporaryDir dir;
    QString path(const QString& name) const { return dir.filePath(name); }

    // The description of the failure, or "(no failure)".
    std::string failureOf(const QString& source, const QString& target, int codePage = 0)
    {
        // Only an AppError becomes text. Returning the whole description lets each test compare
        // the complete message, so any change of wording or of the path fails it.
        try {
            JetImport::importDatabase(source, target, options(codePage));
        } catch (const AppError& error) {
            return error.description().toStdString();
        }
        return "(no failure)";
    }
};

TEST_F(ImportFailureTest, AnExistingTargetIsRefusedAndLeftAsItIs)
{
    const QString source = copySample(dir.path(), QStringLiteral("DateTestDatabase.mdb"));
    const QString target = path(QStringLiteral("books.db"));
    // The target already holds known bytes. The test then requires the refusal, those bytes
    // unchanged, and no second file such as a working copy beside them.
    Fixtures::writeAll(target, QByteArray("the books of an office"));
    EXPECT_EQ(
        failureOf(source, target),
        QStringLiteral("'%1' exists already; the import writes only new files and has left it as it is.")
            .arg(target)
            .toStdString());
    EXPECT_EQ(Fixtures::readAll(target), QByteArray("the books of an office"));
    EXPECT_EQ(entries(dir.path()),
              (QStringList{QStringLiteral("DateTestDatabase.mdb"), QStringLiteral("books.db")}));
}

TEST_F(ImportFailureTest, FilesThatAreNoReadableJetDatabaseAreRefused)
{
    const QByteArray jet = Fixtures::readAll(QStringLiteral(JET_SAMPLES "/DateTestDatabase.mdb"));
    struct Case
    {
        const char* name;
        QByteArray bytes;
        const char* cause;
    };
    // The first three inputs are refused as not Jet at all; the third begins with the SQLite
    // header padded to 4096 bytes. The last two are a real Jet file cut to 64 bytes and to one
    // 4096-byte page, so they pass as Jet and fail only when the table list is read.
    const Case cases[] = {
        {"empty.mdb", QByteArray(), "it is not a Jet database"},
        {"text.mdb", QByteArray("Company;Address\r\n"), "it is not a Jet database"},
        {"engine.mdb", QByteArray("SQLite format 3\0", 16) + QByteArray(4080, '\0'),
         "it is not a Jet database"},
        {"header-only.mdb", jet.left(64),
         "its list of tables cannot be read (the file is damaged, or encrypted in a way "
         "this system cannot read)"},
        {"first-page.mdb", jet.left(4096),
         "its list of tables cannot be read (the file is damaged, or encrypted in a "
         "way this system cannot read)"},
    };
    for (const Case& c : cases) {
        const QString source = path(QString::fromLatin1(c.name));
        Fixtures::writeAll(source, c.bytes);
        const QString target = path(QStringLiteral("converted.db"));
        // arg(source, cause) fills every %1 with the path and %2 with the cause, so the path is
        // expected twice: in the import's prefix and in the reader's message.
        EXPECT_EQ(failureOf(source, target),
                  QStringLiteral("'%1' was not converted: The Jet database '%1' cannot be read: %2.")
                      .arg(source, QString::fromLatin1(c.cause))
                      .toStdString())
            << c.name;
        // Every case reuses converted.db, so a file left by one case would turn the next case's
        // failure into an "exists already" refusal.
        EXPECT_FALSE(QFile::exists(target)) << c.name;
        EXPECT_EQ(Fixtures::readAll(source), c.bytes) << c.name;
        // Removing each source lets the final check require an empty folder.
        QFile::remove(source);
    }
    EXPECT_EQ(entries(dir.path()), QStringList{});
}

TEST_F(ImportFailureTest, ATruncatedJetFileFailsWithoutLeavingAFile)
{
    const QByteArray jet = Fixtures::readAll(QStringLiteral(JET_SAMPLES "/nwind.mdb"));
    // One cut at 64 KB and one at half the file put the damage in different places. Only the
    // prefix is checked, because the cause that follows depends on where reading stops.
    for (const qsizetype size : {qsizetype(65536), jet.size() / 2}) {
        const QString source = path(QStringLiteral("cut.mdb"));
        Fixtures::writeAll(source, jet.left(size));
        const std::string failure = failureOf(source, path(QStringLiteral("cut.db")));
        // rfind with start position 0 can match only at offset 0, so a result of 0 means the
        // message starts with the prefix. A message that names the source later yields npos and
        // fails.
        EXPECT_EQ(failure.rfind("'" + source.toStdString() + "' was not converted: ", 0), 0u) << failure;
        EXPECT_EQ(entries(dir.path()), QStringList{QStringLiteral("cut.mdb")}) << size;
        QFile::remove(source);
    }
}

TEST_F(ImportFailureTest, AMissingSourceIsNamed)
{
    const QString source = path(QStringLiteral("nowhere.mdb"));
    EXPECT_EQ(failureOf(source, path(QStringLiteral("x.db"))),
              QStringLiteral(
                  "'%1' was not converted: The Jet database '%1' cannot be read: the file does not exist.")
                  .arg(source)
                  .toStdString());
    EXPECT_EQ(entries(dir.path()), QStringList{});
}

TEST_F(ImportFailureTest, AFullDiskRemovesTheHalfMadeFileAndKeepsTheSource)
{
    const QString source = copySample(dir.path(), QStringLiteral("nwind.mdb"));
    const QByteArray before = Fixtures::readAll(source);
    const QString target = path(QStringLiteral("nwind.db"));
    // 0 means the import failed with a "was not converted" message. 90 means the limit could not
    // be set, 91 a different failure, and 92 that the import succeeded.
    const int status = ChildProcess::run([&] {
        // No file may grow beyond 256 KB: the new database hits the limit as a full disk would.
        rlimit limit{256 * 1024, 256 * 1024};
        // Past an RLIMIT_FSIZE limit a write raises SIGXFSZ, which by default ends the process.
        // Ignoring the signal makes the write fail with an error instead, which the import must
        // turn into an AppError.
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0 || ::signal(SIGXFSZ, SIG_IGN) == SIG_ERR)
            return 90;
        try {
            JetImport::importDatabase(source, target, options());
        } catch (const AppError& error) {
            return error.description().contains(QStringLiteral("was not converted")) ? 0 : 91;
        }
        return 92;
    });
    EXPECT_EQ(status, 0);
    // Only the sample remains, and the next line requires it to be byte for byte what it was
    // before.
    EXPECT_EQ(entries(dir.path()), QStringList{QStringLiteral("nwind.mdb")});
    EXPECT_TRUE(Fixtures::readAll(source) == before);
}

TEST_F(ImportFailureTest, TwoImportsIntoOneTargetAtOnceLeaveOneWholeFile)
{
    const QString source = copySample(dir.path(), QStringLiteral("nwind.mdb"));
    const QString target = path(QStringLiteral("nwind.db"));
    // Each child reports 0 when it wrote the database, 1 when it was refused because the target
    // existed, and 2 for any other failure.
    const auto import = [&] {
        try {
            JetImport::importDatabase(source, target, options());
            return 0;
        } catch (const AppError& error) {
            return error.description().contains(QStringLiteral("exists already")) ? 1 : 2;
        }
    };
    // Both children start before either is waited for, so the two imports can overlap on one
    // target name.
    const pid_t first = ChildProcess::start(import);
    const pid_t second = ChildProcess::start(import);
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    const int a = ChildProcess::wait(first);
    const int b = ChildProcess::wait(second);
    // The sum is 1 only for one 0 and one 1. Two successes give 0, two refusals give 2, and any 2
    // raises the sum to at least 2.
    EXPECT_EQ(a + b, 1) << a << " " << b; // one wrote it, the other found it there
    EXPECT_EQ(entries(dir.path()), (QStringList{QStringLiteral("nwind.db"), QStringLiteral("nwind.mdb")}));
    // Counting Orders through the shell shows that the surviving file is a whole, readable
    // database.
    EXPECT_EQ(shellLines(target, QStringLiteral("SELECT count(*) FROM Orders;")),
              QStringList{QStringLiteral("830")});
}

TEST_F(ImportFailureTest, AnUnreadableSourceOrAReadOnlyTargetFolderIsAClearError)
{
    const QString sources = path(QStringLiteral("sources"));
    const QString targets = path(QStringLiteral("targets"));
    QDir().mkpath(sources);
    QDir().mkpath(targets);
    const QString readable = copySample(sources, QStringLiteral("DateTestDatabase.mdb"));
    const QString unreadable =
        copySample(sources, QStringLiteral("DateTestDatabase.mdb"), QStringLiteral("locked.mdb"));
    QFile::setPermissions(unreadable, QFile::WriteOwner);
    // The owner of locked.mdb keeps only write permission. The targets folder can be read and
    // entered but not written. The sources folder is writable by others, so the first import could
    // create locked.db there and must fail on reading its source.
    QFile::setPermissions(targets, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
    QFile::setPermissions(sources, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther |
                                       QFile::WriteOther | QFile::ExeOther);
    Unprivileged::makeReachable(sources);
    Unprivileged::makeReachable(targets);

    const int status = Unprivileged::run([&] {
        const auto failure = [&](const QString& source, const QString& target) -> QString {
            try {
                JetImport::importDatabase(source, target, options());
            } catch (const AppError& error) {
                return error.description();
            }
            return QStringLiteral("(no failure)");
        };
        const QString locked = failure(unreadable, sources + QStringLiteral("/locked.db"));
        // Statuses 10 and 11 tell which of the two expectations failed.
        if (locked !=
            QStringLiteral("'%1' was not converted: The Jet database '%1' cannot be read: Permission denied.")
                .arg(unreadable))
            return 10;
        const QString readOnly = failure(readable, targets + QStringLiteral("/dates.db"));
        // The fragment leaves out the first letter, so "Permission denied" and "permission denied"
        // both match wherever the cause appears after the prefix.
        if (!readOnly.startsWith(QStringLiteral("'%1' was not converted: ").arg(readable)) ||
            !readOnly.contains(QStringLiteral("ermission denied")))
            return 11;
        return 0;
    });
    EXPECT_EQ(status, 0);
    // Neither import may leave a file: no locked.db beside the sources and nothing in targets.
    EXPECT_EQ(entries(sources),
              (QStringList{QStringLiteral("DateTestDatabase.mdb"), QStringLiteral("locked.mdb")}));
    EXPECT_EQ(entries(targets), QStringList{});
}

TEST_F(ImportFailureTest, ValuesTheEngineCannotHoldExactlyAreDifferences)
{
    using JetImport::ColumnKind;
    JetImport::JetColumn currency;
    currency.kind = ColumnKind::Currency;
    JetImport::JetColumn decimal;
    decimal.kind = ColumnKind::Decimal;
    decimal.precision = 28;
    decimal.scale = 2;
    JetImport::JetColumn text;
    text.kind = ColumnKind::Text;
    JetImport::JetColumn whole;
    whole.kind = ColumnKind::Long;
    JetImport::JetColumn real;
    real.kind = ColumnKind::Double;
    JetImport::JetColumn bytes;
    bytes.kind = ColumnKind::OleObject;
    struct Case
    {
        const JetImport::JetColumn& column;
        QVariant read;
        QVariant stored;
        bool same;
    };
    // Currency arrives as text with four decimals and matches a double or an integer of the same
    // amount, as 14.0000 matches 14. A value of another type differs even when it prints the same:
    // an empty text against Null, a Long 7 against 7.0 or "7", or bytes against text. Doubles
    // match only exactly, so 0.1 against 0.1000001 differs.
    const Case cases[] = {
        {currency, QStringLiteral("12.7500"), 12.75, true},
        {currency, QStringLiteral("0.1000"), 0.1, true},
        {currency, QStringLiteral("14.0000"), qlonglong(14), true},
        {currency, QStringLiteral("99999999999.9999"),
         JetImport::storedValue(currency, QStringLiteral("99999999999.9999")), true},
        // Beyond fifteen digits the stored number is not the amount: the import must fail, not round.
        {currency, QStringLiteral("922337203685477.5807"),
         JetImport::storedValue(currency, QStringLiteral("922337203685477.5807")), false},
        {decimal, QStringLiteral("12345678901234567890123456.78"),
         JetImport::storedValue(decimal, QStringLiteral("12345678901234567890123456.78")), false},
        {currency, QStringLiteral("12.7500"), QStringLiteral("12.7500"), false},
        {text, QString(), QVariant(), false}, // an empty text is not Null
        {text, QVariant(), QVariant(), true},
        {text, QStringLiteral("1"), qlonglong(1), false},
        {whole, qlonglong(7), qlonglong(7), true},
        {whole, qlonglong(7), 7.0, false},
        {whole, qlonglong(7), QStringLiteral("7"), false},
        {text, QStringLiteral("บริษัท \"ทดสอบ\"\r\nจำกัด"), QStringLiteral("บริษัท \"ทดสอบ\"\r\nจำกัด"), true},
        {text, QStringLiteral("บริษัท"), QStringLiteral("บริษัn"), false},
        {text, QStringLiteral("abc"), QStringLiteral("abcd"), false},
        {real, 0.1, 0.1, true},
        {real, std::nan(""), QVariant(), false}, // the engine keeps a NaN as Null
        {real, 0.1, 0.1000001, false},
        {bytes, QByteArray("\x00\x01\xff", 3), QByteArray("\x00\x01\xff", 3), true},
        {bytes, QByteArray("\x00\x01\xff", 3), QByteArray("\x00\x01\xfe", 3), false},
        {bytes, QByteArray(""), QByteArray(""), true},
        {bytes, QByteArray(""), QVariant(), false},
        {bytes, QByteArray("ab"), QStringLiteral("ab"), false},
    };
    // The check compares what the database returns both as a value made of it and where the database
    // holds it; both must agree with the table.
    sqlite3* opened = nullptr;
    // An in-memory database needs no file. A new SELECT ? per case yields one row whose column 0
    // is the stored value after binding, and the second overload of sameValue reads that row.
    ASSERT_EQ(sqlite3_open(":memory:", &opened), SQLITE_OK);
    const Sqlite::Database db(opened);
    for (const Case& c : cases) {
        EXPECT_EQ(JetImport::sameValue(c.column, c.read, c.stored), c.same)
            << c.read.toString().toStdString() << " / " << c.stored.toString().toStdString();
        Sqlite::Statement row(db.get(), QStringLiteral("SELECT ?"), QString());
        row.bind(1, c.stored);
        ASSERT_TRUE(row.step());
        EXPECT_EQ(JetImport::sameValue(c.column, c.read, row, 0), c.same)
            << "stored in a row: " << c.read.toString().toStdString() << " / "
            << c.stored.toString().toStdString();
    }
}

TEST_F(ImportFailureTest, TheCheckFindsEveryKindOfDifferenceInTheWrittenDatabase)
{
    // A database converted whole, then changed behind the import's back: the check must name the change.
    // DateTest numbers its rows in read order; Categories is keyed by its Counter.
    struct Case
    {
        const char* sample;
        const char* change;
        QString found;
    };
    // Each change hits a different check: an altered cell, a row missing by rowid, an extra row
    // caught by the count, a row missing by key, and a dropped table.
    const Case cases[] = {
        {"DateTestDatabase.mdb", "UPDATE DateTest SET ShortTextCol = 'Hallo' WHERE rowid = 1",
         QStringLiteral(
             "row 1 of table 'DateTest', column 'ShortTextCol' holds 'Hallo' where 'Hello' was read")},
        {"DateTestDatabase.mdb", "DELETE FROM DateTest WHERE rowid = 3",
         QStringLiteral("row 3 of table 'DateTest' is missing")},
        {"DateTestDatabase.mdb", "INSERT INTO DateTest (IDCol) VALUES (7)",
         QStringLiteral("table 'DateTest' holds 7 rows where 6 were read")},
        {"nwind.mdb", "DELETE FROM Categories WHERE CategoryID = 2",
         QStringLiteral("row 2 of table 'Categories' is missing")},
        {"nwind.mdb", "UPDATE Categories SET CategoryName = 'Drinks' WHERE CategoryID = 1",
         QStringLiteral(
             "row 1 of table 'Categories', column 'CategoryName' holds 'Drinks' where 'Beverages' was read")},
        {"nwind.mdb", "DROP TABLE Shippers", QStringLiteral("table 'Shippers' is missing")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        // A fresh folder per case makes every change start from a newly converted database, not
        // from the one the previous case altered.
        QTemporaryDir caseDir;
        const QString source = copySample(caseDir.path(), QString::fromLatin1(c.sample));
        const QString target = caseDir.filePath(QStringLiteral("converted.db"));
        ASSERT_NO_THROW(JetImport::importDatabase(source, target, options()));
        // The database is opened with the Password the import used and changed through the engine,
        // so the check sees a readable file whose content differs.
        const OpenedDatabase opened = openDatabase(ConnectionTarget{target, Password});
        Sqlite::exec(opened.db.get(), QString::fromLatin1(c.change), target);
        QString failure = QStringLiteral("(no difference found)");
        try {
            // When compareWithSource returns without throwing, the "(no difference found)" text
            // stays and fails the expectation.
            JetImport::compareWithSource(source, opened.db.get(), target, options());
        } catch (const AppError& error) {
            failure = error.description();
        }
        EXPECT_EQ(failure.toStdString(),
                  QStringLiteral("the check of the new database found a difference: %1")
                      .arg(c.found)
                      .toStdString());
    }
}

TEST_F(ImportFailureTest, ADifferenceFoundWhileTheWritingGoesOnFailsTheFileAndRemovesIt)
{
    // The check reads every thousand rows back from the new file while the next ones are written. Right
    // after the second thousand is committed, and before the check has them, a row among them is changed
    // in the file behind the import's back: the check must find it, and the half-made file must go.
    // Row 1501 is a copy of the sample's first row, whose short text is "Hello".
    const QString source = path(QStringLiteral("many.mdb"));
    // ManyRowJetFile::write returns an empty string on success. Any error text stops the test and
    // is shown.
    ASSERT_EQ(ManyRowJetFile::write(QStringLiteral(JET_SAMPLES "/DateTestDatabase.mdb"), source, 5000),
              QString());
    struct Case
    {
        const char* change;
        QString found;
    };
    const Case cases[] = {
        {"UPDATE DateTest SET ShortTextCol = 'Hallo' WHERE rowid = 1501",
         QStringLiteral(
             "row 1501 of table 'DateTest', column 'ShortTextCol' holds 'Hallo' where 'Hello' was read")},
        {"DELETE FROM DateTest WHERE rowid = 1999",
         QStringLiteral("row 1999 of table 'DateTest' is missing")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        QTemporaryDir targets;
        const QString target = QDir(targets.path()).filePath(QStringLiteral("many.db"));
        // The callback changes the working file once, at the first report of 2000 converted rows.
        // The changed flag stops later reports from changing it again.
        JetImport::ImportOptions changing = options();
        bool changed = false;
        changing.progress = [&](const JetImport::ImportProgress& progress) {
            if (changed || progress.step != QLatin1String("converting") || progress.rowsDone != 2000)
                return;
            // The working file is hidden and named after the target with ".importing-". The filter
            // keeps only names ending in a dash and eight hexadecimal digits.
            const QStringList working =
                QDir(targets.path())
                    .entryList({QStringLiteral(".many.db.importing-*")}, QDir::Files | QDir::Hidden)
                    .filter(QRegularExpression(QStringLiteral("-[0-9a-f]{8}$")));
            // A fatal assertion in this void lambda only returns from the lambda and leaves
            // changed false, so EXPECT_TRUE(changed) below also fails.
            ASSERT_EQ(working.size(), 1) << working.join(QLatin1Char(' ')).toStdString();
            const QString file = QDir(targets.path()).filePath(working.first());
            const OpenedDatabase opened = openDatabase(ConnectionTarget{file, Password});
            Sqlite::exec(opened.db.get(), QString::fromLatin1(c.change), file);
            changed = true;
        };
        QString failure = QStringLiteral("(no failure)");
        try {
            JetImport::importDatabase(source, target, changing);
        } catch (const AppError& error) {
            failure = error.description();
        }
        EXPECT_TRUE(changed);
        EXPECT_EQ(
            failure.toStdString(),
            QStringLiteral("'%1' was not converted: the check of the new database found a difference: %2")
                .arg(source, c.found)
                .toStdString());
        // The working file and any final file must both be gone.
        EXPECT_EQ(entries(targets.path()), QStringList{});
    }
}

TEST_F(ImportFailureTest, AValueThatCannotBeReadFailsTheFileNamingRowAndColumn)
{
    // The first row of DateTest (its data page is page 20, the row at offset 0xFBF) gets a date of three
    // million days, beyond the year 9999: the reading fails on that row, in the middle of the table.
    const QString source = copySample(dir.path(), QStringLiteral("DateTestDatabase.mdb"));
    {
        // The file is patched and closed inside this block, so the write is on disk before the
        // import reads it.
        QFile file(source);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // 20 * 4096 + 0xFBF + 6 = 81920 + 4031 + 6 = 85957, the byte where the first row's
        // eight-byte date begins.
        const qint64 dateOfFirstRow = 20 * 4096 + 0xFBF + 2 + 4; // after the column count and IDCol
        ASSERT_TRUE(file.seek(dateOfFirstRow));
        char bytes[8];
        // qToLittleEndian writes the same eight bytes on every host, whatever its byte order.
        qToLittleEndian(3000000.0, bytes);
        ASSERT_EQ(file.write(bytes, 8), 8);
    }
    EXPECT_EQ(
        failureOf(source, path(QStringLiteral("dates.db"))),
        QStringLiteral("'%1' was not converted: The Jet database '%1' cannot be read: row 1 of table "
                       "'DateTest', column 'DateTimeCol': the date value 3000000 lies outside the years 100 "
                       "to 9999.")
            .arg(source)
            .toStdString());
    // No dates.db may remain once reading fails.
    EXPECT_EQ(entries(dir.path()), QStringList{QStringLiteral("DateTestDatabase.mdb")});
}

} // namespace
