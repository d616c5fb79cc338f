/*
 * Runs the command-line compact command on exactly one database file, with an optional password
 * read from a file or from standard input, through Compaction::run. A wrong-password error becomes
 * a message saying whether the password was missing or wrong, and other errors pass through. On
 * success it prints any warning to standard error and a one-line summary of sizes and time to
 * standard output.
 */
#include "base/AppError.h"
#include "maintenance/cli/Arguments.h"
#include "maintenance/cli/Commands.h"
#include "maintenance/compaction/Compaction.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

namespace {

[[noreturn]] void fail(const QString& text)
{
    throw AppError(ErrorNumber::Unspecified, text);
}

// The first line, without its line break: what a password file or a pipe holds.
QString firstLine(const QByteArray& bytes)
{
    // "secret\r\nnext" gives "secret": only the first line counts, and a Windows line ending is
    // trimmed.
    QByteArray line = bytes.left(bytes.indexOf('\n') < 0 ? bytes.size() : bytes.indexOf('\n'));
    if (line.endsWith('\r'))
        line.chop(1);
    return QString::fromUtf8(line);
}

QString passwordFrom(const Arguments& arguments, CommandContext& context)
{
    const bool fromFile = arguments.has(QStringLiteral("--password-file"));
    const bool fromInput = arguments.has(QStringLiteral("--password-stdin"));
    // Giving both sources at once is a usage error, not a run-time failure.
    if (fromFile && fromInput)
        throw UsageError(QStringLiteral("give either --password-file or --password-stdin, not both."));
    if (fromFile) {
        const QString path = arguments.value(QStringLiteral("--password-file"));
        QFile file(path);
        if (!QFileInfo::exists(path))
            fail(QStringLiteral("The password file '%1' does not exist.").arg(path));
        if (!file.open(QIODevice::ReadOnly))
            fail(QStringLiteral("The password file '%1' could not be read: %2.")
                     .arg(path, file.errorString()));
        const QString password = firstLine(file.readAll());
        // A file whose first line is empty is refused rather than taken as no password.
        if (password.isEmpty())
            fail(
                QStringLiteral("The password file '%1' is empty: its first line is the password.").arg(path));
        return password;
    }
    if (fromInput) {
        const QString password = firstLine(context.readInput());
        if (password.isEmpty())
            fail(QStringLiteral("No password came on standard input."));
        return password;
    }
    // With neither option the password is empty, which is what an unprotected file is opened with.
    return {};
}

} // namespace

int runCompactCommand(const QStringList& list, CommandContext& context)
{
    const Arguments arguments(list, {QStringLiteral("--password-stdin")},
                              {QStringLiteral("--password-file")});
    arguments.requireOperands(1, 1, QStringLiteral("DATABASE_FILE"));
    const QString path = arguments.operands()[0];
    const QString password = passwordFrom(arguments, context);
    QElapsedTimer clock;
    clock.start();
    Compaction::Result result;
    try {
        result = Compaction::run(context.programFolder, path, password);
    } catch (const AppError& error) {
        // Only a wrong password is rewritten here; every other AppError is rethrown unchanged.
        if (error.number() != ErrorNumber::WrongPassword)
            throw;
        fail(QStringLiteral("'%1' did not open: it is protected and the password is %2.")
                 .arg(path, password.isEmpty() ? QStringLiteral("missing") : QStringLiteral("wrong")));
    }
    if (!result.warning.isEmpty())
        context.err(QStringLiteral("vaultkeep compact: %1\n").arg(result.warning));
    const QString outcome = result.replaced ? QStringLiteral("compacted and checked")
                                            : QStringLiteral("left as it was: the compacted copy was larger");
    context.out(QStringLiteral("compact %1: %2 -> %3 bytes, %4 s, %5\n")
                    .arg(path)
                    .arg(result.originalSize)
                    .arg(result.replaced ? result.compactedSize : result.originalSize)
                    .arg(double(clock.elapsed()) / 1000.0, 0, 'f', 2)
                    .arg(outcome));
    return ExitCode::Done;
}
