#include "tests/support/ProgramRun.h"
#include "tests/tools/ToolsTestSupport.h"

#include <QRegularExpression>
#include <algorithm>
#include <gtest/gtest.h>

using namespace ToolsTest;

namespace {

// The shared libraries a built program names in its dynamic section (its NEEDED entries).
QStringList neededLibraries(const QString& program)
{
    const ProgramRun run = runProgram(QStringLiteral("readelf"), {QStringLiteral("-d"), program});
    EXPECT_TRUE(run.finished && run.exitCode == 0) << run.err.toStdString();
    QStringList needed;
    static const QRegularExpression entry(QStringLiteral(R"(\(NEEDED\)\s+Shared library: \[([^\]]+)\])"));
    auto matches = entry.globalMatch(QString::fromUtf8(run.out));
    while (matches.hasNext())
        needed.append(matches.next().captured(1));
    return needed;
}

bool namesLibrary(const QStringList& needed, const QString& stem)
{
    return std::any_of(needed.cbegin(), needed.cend(),
                       [&](const QString& library) { return library.startsWith(stem + QLatin1Char('.')); });
}

} // namespace

// The folder maker stands on the headless core: Qt Core and nothing of Qt's display libraries. The
// stand-in application, which opens a window, shows that the check finds Qt Widgets where it is linked.
TEST(HeadlessLink, TheFolderMakerLinksQtCoreAndNoDisplayLibrary)
{
    struct Case
    {
        const char* program;
        bool window;
    };
    for (const Case& c : {Case{"mkappfolder", false}, Case{"Larkspur.exe", true}}) {
        SCOPED_TRACE(c.program);
        const QStringList needed = neededLibraries(joinPath({binDir(), QString::fromLatin1(c.program)}));
        EXPECT_TRUE(namesLibrary(needed, QStringLiteral("libQt6Core.so"))) << needed.join(u' ').toStdString();
        EXPECT_EQ(namesLibrary(needed, QStringLiteral("libQt6Widgets.so")), c.window)
            << needed.join(u' ').toStdString();
        if (!c.window) {
            EXPECT_FALSE(namesLibrary(needed, QStringLiteral("libQt6Gui.so")))
                << needed.join(u' ').toStdString();
        }
    }
}
