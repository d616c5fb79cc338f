#include "base/UniqueFd.h"
#include "platform/doubles/ScriptedFileOperationUi.h"
#include "platform/fileop/CopyPlan.h"
#include "platform/fileop/ShellFileOperation.h"
#include "tests/fileop/FileOpTestSupport.h"
#include "tests/support/UnixSocket.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cerrno>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace FileOpTest;

namespace {

// What a copy may find in a folder besides files and folders. The copy must stay inside the tree and
// never open a pipe: it passes each of these by and names it. A copy that waited on the pipe would be
// stopped by the test program's time limit (its ctest TIMEOUT), so a hang fails rather than stalls.
class LinksAndSpecialFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // A folder outside the source, which nothing may be copied from.
        writeFile(path("outside/marker.txt"), "outside the tree");
        for (const auto& [file, data] : ordinary)
            writeFile(path("src/Data/" + file), data);
        QDir().mkpath(path("dst"));

        pipe = path("src/Data/pipe");
        ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        socketPath = path("src/Data/Sub/socket");
        socket = bindUnixSocket(socketPath);
        ASSERT_TRUE(socket) << qPrintable(socketPath);

        const QList<QPair<QString, QString>> made = {
            {"src/Data/broken", path("nowhere")},
            {"src/Data/outside", path("outside")},
            {"src/Data/Sub/root", "/"},
            {"src/Data/Sub/up", ".."},
            {"src/Data/marker.txt", path("outside/marker.txt")},
            // A database that is a link: its journal, an ordinary file, must not travel without it.
            {"src/Data/linked.mdb", path("outside/marker.txt")},
        };
        for (const auto& [link, to] : made) {
            ASSERT_TRUE(QFile::link(to, path(link))) << link.toStdString();
            links.append(path(link));
        }
        writeFile(path("src/Data/linked.mdb-journal"), "journal of a link");
    }
    QString path(const QString& relative) const { return dir.path() + QLatin1Char('/') + relative; }

    // The copy's warnings for what it passed by, each checked against its item; the rest returned.
    static QStringList unmatched(QStringList skipped, const QStringList& linkPaths, const QStringList& others,
                                 const QStringList& journals)
    {
        auto take = [&skipped](const QString& start) {
            const QStringList found = skipped.filter(start);
            if (found.size() != 1 || !found.first().startsWith(start))
                return false;
            skipped.removeOne(found.first());
            return true;
        };
        for (const QString& link : linkPaths)
            EXPECT_TRUE(take(QStringLiteral("'%1' is a link (to '").arg(link))) << link.toStdString();
        for (const QString& other : others)
            EXPECT_TRUE(take(QStringLiteral("'%1' is not a file or a folder").arg(other)))
                << other.toStdString();
        for (const QString& journal : journals)
            EXPECT_TRUE(take(QStringLiteral("'%1' is the journal of").arg(journal))) << journal.toStdString();
        return skipped;
    }

    const QList<QPair<QString, QByteArray>> ordinary = {
        {"a.txt", patternData(70000, 'a')},
        {"one.mdb", patternData(5000, 'o')},
        {"one.mdb-journal", "journal of one"},
        {"Sub/deep.bin", patternData(123457, 'd')},
        {"Sub/.hidden", "h"},
    };
    QTemporaryDir dir;
    QString pipe;
    QString socketPath;
    UniqueFd socket;
    QStringList links;
};

TEST_F(LinksAndSpecialFiles, ACopyStaysInTheTreeAndNamesWhatItPassesBy)
{
    struct Case
    {
        const char* name;
        QString source;
        QString target;
        QString copiedAs; // where the source folder's contents go, below "dst"
    };
    const Case cases[] = {
        {"a folder under a new name", "src/Data", "dst/Copy", "Copy/"},
        {"a folder into an existing folder", "src/Data", "dst", "Data/"},
        {"every entry into a new folder", "src/Data/*.*", "dst/Restored", "Restored/"},
        {"every entry into an existing folder", "src/Data/*.*", "dst", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(path("dst")).removeRecursively();
        QDir().mkpath(path("dst"));
        // Any open of the pipe, or of the outside folder or its file, is seen here.
        const UniqueFd watch(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
        ASSERT_TRUE(watch.valid());
        for (const QString& watched : {pipe, path("outside"), path("outside/marker.txt")})
            ASSERT_GE(
                ::inotify_add_watch(watch.get(), QFile::encodeName(watched).constData(), IN_OPEN | IN_ACCESS),
                0);
        ScriptedFileOperationUi ui;

        const FileOpResult result =
            ShellFileOperation(ui).copy(path(c.source), path(c.target), Fof::NoConfirmMkdir);

        EXPECT_TRUE(result.ok) << result.error.toStdString();
        EXPECT_TRUE(ui.errors().isEmpty());
        char events[4096];
        EXPECT_EQ(::read(watch.get(), events, sizeof events), -1)
            << "the pipe or the outside folder was opened";
        EXPECT_EQ(errno, EAGAIN);
        EXPECT_EQ(unmatched(result.skipped, links, {pipe, socketPath}, {path("src/Data/linked.mdb-journal")}),
                  QStringList{});

        QStringList expected;
        if (!c.copiedAs.isEmpty())
            expected.append(c.copiedAs);
        expected.append(c.copiedAs + "Sub/");
        for (const auto& [file, data] : ordinary) {
            expected.append(c.copiedAs + file);
            EXPECT_EQ(readFile(path("dst/" + c.copiedAs + file)), data) << file.toStdString();
        }
        expected.sort();
        EXPECT_EQ(tree(path("dst")), expected);
    }
}

// The source as written is what the person chose: a link there leads to what it names, but a pipe, a
// socket or a device is refused whole before anything is written, never opened; among a pattern's
// matches they are passed by and named like the entries of a copied folder.
TEST_F(LinksAndSpecialFiles, TheSourceAsWrittenIsTakenAsItIs)
{
    struct Case
    {
        const char* name;
        QString source;
        QString target;
        bool ok;
        QList<QPair<QString, QString>> copies; // what "dst" holds afterwards: entry -> the file it copies
        QStringList skipped;                   // the start of each warning, in order
        QString error;                         // the start of the error box
    };
    const Case cases[] = {
        {"a link to a folder, named",
         "src/Data/outside",
         "dst/Out",
         true,
         {{"Out/", ""}, {"Out/marker.txt", "outside/marker.txt"}},
         {},
         ""},
        {"a link to a file, named",
         "src/Data/marker.txt",
         "dst/m.txt",
         true,
         {{"m.txt", "outside/marker.txt"}},
         {},
         ""},
        {"a pipe, named",
         "src/Data/pipe",
         "dst/p",
         false,
         {},
         {},
         "Cannot copy \"" + path("src/Data/pipe") + "\": it is not a file or a folder"},
        {"a socket, named",
         "src/Data/Sub/socket",
         "dst/s",
         false,
         {},
         {},
         "Cannot copy \"" + path("src/Data/Sub/socket") + "\": it is not a file or a folder"},
        {"a device, named",
         "/dev/null",
         "dst/null",
         false,
         {},
         {},
         "Cannot copy \"/dev/null\": it is not a file"},
        {"a broken link, named", "src/Data/broken", "dst/b", false, {}, {}, "Cannot find \""},
        {"a pattern that matches only a pipe",
         "src/Data/pi*",
         "dst",
         true,
         {},
         {"'" + path("src/Data/pipe") + "' is not a file or a folder"},
         ""},
        {"a pattern that matches links and a file",
         "src/Data/*.mdb",
         "dst",
         true,
         {{"one.mdb", "src/Data/one.mdb"}, {"one.mdb-journal", "src/Data/one.mdb-journal"}},
         {"'" + path("src/Data/linked.mdb") + "' is a link (to '" + path("outside/marker.txt") + "')",
          "'" + path("src/Data/linked.mdb-journal") + "' is the journal of '" + path("src/Data/linked.mdb") +
              "', which is not copied"},
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(path("dst")).removeRecursively();
        QDir().mkpath(path("dst"));
        ScriptedFileOperationUi ui;

        const FileOpResult result = ShellFileOperation(ui).copy(
            c.source.startsWith('/') ? c.source : path(c.source), path(c.target), Fof::NoConfirmMkdir);

        EXPECT_EQ(result.ok, c.ok) << result.error.toStdString();
        QStringList expected;
        for (const auto& [entry, from] : c.copies) {
            expected.append(entry);
            if (!from.isEmpty()) {
                EXPECT_EQ(readFile(path("dst/" + entry)), readFile(path(from))) << entry.toStdString();
            }
        }
        EXPECT_EQ(tree(path("dst")), expected);
        ASSERT_EQ(result.skipped.size(), c.skipped.size()) << result.skipped.join('\n').toStdString();
        for (qsizetype i = 0; i < c.skipped.size(); ++i)
            EXPECT_TRUE(result.skipped[i].startsWith(c.skipped[i])) << result.skipped[i].toStdString();
        if (c.error.isEmpty()) {
            EXPECT_TRUE(ui.errors().isEmpty());
        } else {
            ASSERT_EQ(ui.errors().size(), 1);
            EXPECT_TRUE(ui.errors().first().startsWith(c.error)) << ui.errors().first().toStdString();
        }
    }
}

// Everything the walk meets, as a caller that looks before it copies sees it.
class Collector final : public CopyPlan::Visitor
{
public:
    bool visit(const CopyPlan::Item& item) override
    {
        items.append(item);
        totalBytes += item.size + item.journalSize;
        return true;
    }
    void passBy(const QString& sentence) override { skipped.append(sentence); }

    QList<CopyPlan::Item> items;
    qint64 totalBytes = 0;
    QStringList skipped;
};

// The walk names what the copy passes by before anything is written, so a caller may look first.
TEST_F(LinksAndSpecialFiles, ThePlanListsOnlyTheTreesOwnFiles)
{
    const CopyPlan plan = CopyPlan::make(path("src/Data"), path("dst/Copy"));
    Collector walked;
    EXPECT_TRUE(plan.walk(walked));

    EXPECT_TRUE(plan.invalid.isEmpty()) << plan.invalid.toStdString();
    QStringList sources;
    for (const CopyPlan::Item& item : walked.items) {
        EXPECT_TRUE(CopyPlan::conflictOf(item).isEmpty()) << CopyPlan::conflictOf(item).toStdString();
        sources.append(QDir(path("src")).relativeFilePath(item.source) + (item.folder ? "/" : ""));
    }
    sources.sort();
    EXPECT_EQ(sources, (QStringList{"Data/", "Data/Sub/", "Data/Sub/.hidden", "Data/Sub/deep.bin",
                                    "Data/a.txt", "Data/one.mdb"}));
    qint64 bytes = 0;
    for (const auto& [file, data] : ordinary)
        bytes += data.size();
    EXPECT_EQ(walked.totalBytes, bytes); // one.mdb's journal included, nothing from outside
    EXPECT_EQ(walked.skipped.size(), links.size() + 3) << walked.skipped.join('\n').toStdString();
}

} // namespace
