// Memory of the two copies of an application folder as the tree grows: the window's copy (the shell file
// operation, silent, as the restore runs it) and the verified backup (`BackupMaker::make`), each over a
// tree of small files spread over company folders of 100 files, at two sizes. Each run is a child process
// of its own that first makes one small warm-up copy (so that what is loaded once, such as the database
// library, is not counted), then resets its peak resident memory (/proc/self/clear_refs) and measures the
// peak's growth over the copy itself. Neither copy keeps anything per file, so the growth should not scale
// with the number of files: the ratio big/small of the growth stays near 1 (a list of the tree would
// make it near big/small files).
//
//   bench_flat_copy [--small N] [--big N] [--folder DIR]
#include "maintenance/backup/BackupMaker.h"
#include "platform/doubles/ScriptedFileOperationUi.h"
#include "platform/fileop/ShellFileOperation.h"
#include "shared/AppFolder.h"
#include "tools/mkappfolder/AppFolderMaker.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

namespace {

constexpr int FilesPerCompany = 100;

// A field of /proc/self/status in KiB ("VmHWM", "VmRSS").
qint64 statusKiB(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

// An application folder with a master database and files small files in company folders of 100.
void makeTree(const QString& app, int files)
{
    AppFolderMaker::make(app, {false, 0});
    const QByteArray data(64, 'x');
    for (int i = 0; i < files; ++i) {
        const QString folder = QStringLiteral("%1/CompanyData/%2").arg(app).arg(i / FilesPerCompany + 1);
        if (i % FilesPerCompany == 0)
            QDir().mkpath(folder);
        QFile file(
            QStringLiteral("%1/f%2.dat").arg(folder).arg(i % FilesPerCompany, 3, 10, QLatin1Char('0')));
        if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
            qFatal("Cannot write %s", qPrintable(file.fileName()));
    }
}

// One copy of app into target, as the child runs it; false when it failed.
bool copyOnce(const QString& kind, const QString& app, const QString& target)
{
    if (kind == QStringLiteral("copy")) {
        ScriptedFileOperationUi ui;
        const FileOpResult result = ShellFileOperation(ui).copy(
            app + QStringLiteral("/*"), target, Fof::Silent | Fof::NoConfirmation | Fof::NoConfirmMkdir);
        if (!result.ok)
            std::fprintf(stderr, "copy failed: %s\n", qPrintable(result.error));
        return result.ok;
    }
    NoBackupProgress quiet;
    try {
        BackupMaker::make(
            {app, target + QStringLiteral("/DB-20240101000000"), false, 0, AppFolder::CommonPassword}, quiet);
        return true;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "backup failed: %s\n", error.what());
        return false;
    }
}

// The child: a warm-up copy, the peak reset, the measured copy; prints "<growth KiB> <seconds>".
int child(const QStringList& arguments)
{
    const QString kind = arguments.value(0);
    const QString warmApp = arguments.value(1);
    const QString app = arguments.value(2);
    const QString work = arguments.value(3);
    if (!copyOnce(kind, warmApp, work + QStringLiteral("/warm")))
        return 1;
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1)
        qFatal("Cannot reset the peak resident memory");
    clear.close();
    const qint64 before = statusKiB("VmRSS");
    QElapsedTimer clock;
    clock.start();
    if (!copyOnce(kind, app, work + QStringLiteral("/measured")))
        return 1;
    std::printf("%lld %.2f\n", statusKiB("VmHWM") - before, double(clock.nsecsElapsed()) / 1e9);
    return 0;
}

struct Run
{
    qint64 growthKiB = -1;
    double seconds = 0;
};

Run measure(const QString& kind, const QString& warmApp, const QString& app, const QString& work)
{
    QDir(work).removeRecursively();
    QDir().mkpath(work);
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--child"), kind, warmApp, app, work});
    if (!process.waitForFinished(600000) || process.exitCode() != 0)
        qFatal("The %s run over %s failed", qPrintable(kind), qPrintable(app));
    const QList<QByteArray> fields = process.readAllStandardOutput().trimmed().split(' ');
    QDir(work).removeRecursively();
    return {fields.value(0).toLongLong(), fields.value(1).toDouble()};
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc > 1 && QByteArray(argv[1]) == "--child")
        return child(app.arguments().mid(2));

    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("small"), QStringLiteral("Files of the small tree."),
                      QStringLiteral("N"), QStringLiteral("2000")});
    parser.addOption({QStringLiteral("big"), QStringLiteral("Files of the big tree."), QStringLiteral("N"),
                      QStringLiteral("20000")});
    parser.addOption(
        {QStringLiteral("folder"), QStringLiteral("Where the trees are made."), QStringLiteral("DIR")});
    parser.process(app);
    QTemporaryDir temporary(parser.value(QStringLiteral("folder")).isEmpty()
                                ? QDir::tempPath() + QStringLiteral("/flatcopy-XXXXXX")
                                : parser.value(QStringLiteral("folder")) +
                                      QStringLiteral("/flatcopy-XXXXXX"));
    if (!temporary.isValid())
        qFatal("Cannot make a folder for the trees");
    const QString root = temporary.path();
    const int small = parser.value(QStringLiteral("small")).toInt();
    const int big = parser.value(QStringLiteral("big")).toInt();
    makeTree(root + QStringLiteral("/warm"), FilesPerCompany);
    makeTree(root + QStringLiteral("/small"), small);
    makeTree(root + QStringLiteral("/big"), big);

    std::printf("peak memory growth over one copy (KiB), %d and %d small files in folders of %d\n", small,
                big, FilesPerCompany);
    std::printf("%-8s %12s %12s %8s %10s %10s\n", "copy", "small KiB", "big KiB", "big/small", "small s",
                "big s");
    for (const QString& kind : {QStringLiteral("copy"), QStringLiteral("backup")}) {
        const QString work = root + QStringLiteral("/work");
        const Run a = measure(kind, root + QStringLiteral("/warm"), root + QStringLiteral("/small"), work);
        const Run b = measure(kind, root + QStringLiteral("/warm"), root + QStringLiteral("/big"), work);
        std::printf("%-8s %12lld %12lld %8.2f %10.2f %10.2f\n", qPrintable(kind), a.growthKiB, b.growthKiB,
                    a.growthKiB > 0 ? double(b.growthKiB) / double(a.growthKiB) : 0.0, a.seconds, b.seconds);
    }
    std::printf("(a list of the tree kept in memory would make big/small near %.0f)\n",
                double(big) / double(small));
    return 0;
}
