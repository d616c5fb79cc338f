// The integrity check a backup is judged by, opening many protected files: the key derived from the
// password is reused for files that share a salt, and must open exactly what the password opens.
#include "engine/IntegrityCheck.h"
#include "engine/DerivedKey.h"
#include "tests/engine/EngineTestSupport.h"

using namespace EngineTest;

namespace {

struct Books
{
    QTemporaryDir dir;
    QString path(const QString& name) const { return dir.filePath(name); }

    // A protected book with a few rows, made by the engine.
    QString make(const QString& name, const QString& password = CommonPassword) const
    {
        makeDatabase(path(name),
                     {QStringLiteral("CREATE TABLE Ledger (ID COUNTER PRIMARY KEY, Account TEXT(20))"),
                      QStringLiteral("CREATE INDEX ByAccount ON Ledger (Account)"),
                      QStringLiteral("INSERT INTO Ledger (Account) VALUES ('1100')"),
                      QStringLiteral("INSERT INTO Ledger (Account) VALUES ('2100')")},
                     password);
        return path(name);
    }
    QString copyOf(const QString& source, const QString& name) const
    {
        EXPECT_TRUE(QFile::copy(source, path(name)));
        return path(name);
    }
};

} // namespace

TEST(DerivedKeyTest, TheRawKeyOpensTheFileInSqlcipherItselfAndIsSharedOnlyBySameSaltAndPassword)
{
    Books books;
    const QString book = books.make(QStringLiteral("a.mdb"));
    const QString copy = books.copyOf(book, QStringLiteral("copy.mdb"));
    const QString other = books.make(QStringLiteral("b.mdb"));

    const QByteArray raw = DerivedKey::rawKeyFor(book, CommonPassword);
    ASSERT_TRUE(raw.startsWith("x'")) << raw.constData();
    // The independent shell, keyed with the raw key alone, reads the rows: the key is SQLCipher's own.
    EXPECT_EQ(runSqlcipherShell(book, QStringLiteral("PRAGMA key=\"%1\";\nSELECT count(*) FROM Ledger;\n")
                                          .arg(QString::fromLatin1(raw)))
                  .output.trimmed(),
              QStringLiteral("2"));
    EXPECT_EQ(DerivedKey::rawKeyFor(copy, CommonPassword), raw);
    EXPECT_NE(DerivedKey::rawKeyFor(other, CommonPassword), raw);
    EXPECT_NE(DerivedKey::rawKeyFor(book, QStringLiteral("another password")), raw);
    EXPECT_TRUE(DerivedKey::rawKeyFor(books.path(QStringLiteral("missing.mdb")), CommonPassword).isEmpty());
}

TEST(DerivedKeyTest, ANewFileMadeWithItsKeysOpensWithThePasswordInSqlcipherItself)
{
    Books books;
    const DerivedKey::NewFileKeys keys = DerivedKey::keysForNewFile(CommonPassword);
    ASSERT_TRUE(keys.create.startsWith("x'") && keys.open.startsWith("x'")) << keys.create.constData();
    const QString made = books.path(QStringLiteral("new.mdb"));
    // Made by the shell with the key and salt alone: SQLCipher derives nothing and writes the salt.
    ASSERT_EQ(runSqlcipherShell(made, QStringLiteral("PRAGMA key=\"%1\";\nCREATE TABLE t (a);\nINSERT INTO t "
                                                     "VALUES (42);\n")
                                          .arg(QString::fromLatin1(keys.create)))
                  .exitCode,
              0);
    for (const QByteArray& key : {CommonPassword.toUtf8(), keys.open})
        EXPECT_EQ(
            runSqlcipherShell(
                made, QStringLiteral("PRAGMA key=\"%1\";\nSELECT a FROM t;\n").arg(QString::fromUtf8(key)))
                .output.trimmed(),
            QStringLiteral("42"))
            << key.constData();
    // The key is the one the file's own salt gives, remembered; each new file gets a salt of its own.
    EXPECT_EQ(DerivedKey::rawKeyFor(made, CommonPassword), keys.open);
    EXPECT_NE(DerivedKey::keysForNewFile(CommonPassword).open, keys.open);
    // The salt is the file's: a damaged one stops the key from opening it, as it stops the password.
    QFile file(made);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray first = file.read(1);
    first[0] = char(first[0] ^ 0x01);
    ASSERT_TRUE(file.seek(0));
    ASSERT_EQ(file.write(first), 1);
    file.close();
    EXPECT_NE(runSqlcipherShell(made, QStringLiteral("PRAGMA key=\"%1\";\nSELECT a FROM t;\n")
                                          .arg(QString::fromLatin1(keys.open)))
                  .output.trimmed(),
              QStringLiteral("42"));
    // An unprotected file has no key.
    EXPECT_TRUE(DerivedKey::keysForNewFile(QString()).create.isEmpty());
}

TEST(IntegrityCheckTest, ProtectedFilesPassOnlyWithTheirPasswordWhateverWasCheckedBefore)
{
    Books books;
    const QString book = books.make(QStringLiteral("a.mdb"));
    const QString copy = books.copyOf(book, QStringLiteral("copy.mdb"));
    const QString stranger = books.make(QStringLiteral("s.mdb"), QStringLiteral("not the common one"));

    EXPECT_EQ(IntegrityCheck::problemsOf(book, CommonPassword), QString());
    EXPECT_EQ(IntegrityCheck::problemsOf(copy, CommonPassword), QString());
    // A key derived for the same salt with another password opens nothing.
    const QString wrong = IntegrityCheck::problemsOf(copy, QStringLiteral("wrong"));
    EXPECT_TRUE(wrong.startsWith(QStringLiteral("'%1' cannot be read as a database").arg(copy)))
        << wrong.toStdString();
    EXPECT_FALSE(IntegrityCheck::problemsOf(stranger, CommonPassword).isEmpty());
    EXPECT_EQ(IntegrityCheck::problemsOf(stranger, QStringLiteral("not the common one")), QString());
}

TEST(IntegrityCheckTest, WhatTheDerivedKeyDoesNotOpenIsReportedAndADamagedPageIsFound)
{
    // Made by the shell with fewer derivation rounds than the library's default: neither the raw key
    // derived with the defaults nor the password with the defaults opens it.
    Books books;
    const QString odd = books.path(QStringLiteral("odd.mdb"));
    const ShellResult made = runSqlcipherShell(
        odd, QStringLiteral("PRAGMA key='%1';\nPRAGMA kdf_iter=4000;\nCREATE TABLE T (A INTEGER);\n"
                            "INSERT INTO T VALUES (7);\n")
                 .arg(CommonPassword));
    ASSERT_EQ(made.exitCode, 0) << made.errors.toStdString();
    const QString settings = QStringLiteral("PRAGMA key='%1';\nPRAGMA kdf_iter=4000;\nSELECT A FROM T;\n");
    ASSERT_EQ(runSqlcipherShell(odd, settings.arg(CommonPassword)).output.trimmed(), QStringLiteral("7"));

    // The raw key's failure falls back to the password, which fails too: unreadable, never a pass.
    const QString found = IntegrityCheck::problemsOf(odd, CommonPassword);
    EXPECT_TRUE(found.startsWith(QStringLiteral("'%1' cannot be read as a database").arg(odd)))
        << found.toStdString();

    // A damaged page is found through the raw key as through the password.
    const QString book = books.make(QStringLiteral("a.mdb"));
    const QString damaged = books.copyOf(book, QStringLiteral("damaged.mdb"));
    QFile file(damaged);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    file.seek(file.size() - 100);
    file.write("garbage garbage garbage");
    file.close();
    EXPECT_EQ(IntegrityCheck::problemsOf(book, CommonPassword), QString());
    EXPECT_FALSE(IntegrityCheck::problemsOf(damaged, CommonPassword).isEmpty());
}
