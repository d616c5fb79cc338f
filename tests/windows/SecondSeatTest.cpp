/*
 * Tests how the launcher's login and company-chooser windows behave when a second seat changes the
 * shared application folder between steps. A Seat builds a second set of globals and a master
 * connection over the same root. Its DesktopServices reuse the fixture's message, starter and file
 * UI doubles but hold the seat's own memory settings. confirmElsewhere and deleteElsewhere drive
 * that seat's own chooser. DataLinkWitness wraps the program starter to capture datalink.udl at
 * start time, and the last test forks a process that holds a company's books open, kept in step
 * through two pipes.
 */
#include "engine/Connection.h"
#include "engine/Recordset.h"
#include "launcher/core/MdlDAO.h"
#include "launcher/windows/frmChooseCompany.h"
#include "launcher/windows/frmLogin.h"
#include "shared/AppFolder.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/DiskSnapshot.h"
#include "tests/support/Fixtures.h"
#include "tests/support/Typing.h"
#include "tests/support/WindowFixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Remembers what datalink.udl named at the moment the accounting application was started.
class DataLinkWitness : public RecordingProgramStarter
{
public:
    explicit DataLinkWitness(QString dataLink) : m_dataLink(std::move(dataLink)) {}
    int start(const QString& file, const QString& parameters, const QString& directory,
              int showCommand) override
    {
        // The file is read before delegating, so each entry shows the contents at the moment of
        // the start call, not after any later rewrite.
        seen.append(Fixtures::readAll(m_dataLink));
        return RecordingProgramStarter::start(file, parameters, directory, showCommand);
    }
    // One entry per start call, in call order.
    QList<QByteArray> seen;

private:
    QString m_dataLink;
};

// A second seat on the same application folder: its own settings and its own master connection, as a
// second user's launcher has them.
struct Seat
{
    // Every service comes from base except settings, which is this seat's own store; settings is
    // declared before services, so it is already constructed when services is built.
    Seat(const QString& root, const DesktopServices& base)
        : services{base.app,     settings,   base.messages, base.fatal,  base.modal,  base.starter,
                   base.folders, base.files, base.fileOpen, base.screen, base.events, base.fileUi}
    {
        globals.MasterConnection.setCursorLocation(Ado::UseClient);
        // Opens the master database that the root's master data link names, which every seat on
        // this root reaches.
        globals.MasterConnection.open(AppFolder::MasterDataLinkReference(root));
        globals.DatabasePath = root;
        globals.ServerPath = root;
    }
    LauncherGlobals globals;
    MemorySettingsStore settings;
    DesktopServices services;
};

class SecondSeatTest : public WindowFixture
{
protected:
    // gridRow counts from 1, so gridRow 2 clicks model row 1, column 1, at the centre of its
    // rectangle in viewport coordinates.
    void pick(frmChooseCompany& chooser, int gridRow)
    {
        QTableView* grid = chooser.MSHFlexGrid1;
        const QModelIndex cell = grid->model()->index(gridRow - 1, 1);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
    }
    // The expected datalink.udl bytes for a company; id 2 gives a Jet connection string for
    // CompanyData/2/2.mdb.
    QByteArray dataLinkFor(int id)
    {
        return Fixtures::dataLinkBytes(
            AppFolder::JetConnectionString(path(QStringLiteral("CompanyData/%1/%1.mdb").arg(id))));
    }
    // Reads one Config_Data value straight from the master database through the sqlcipher shell,
    // bypassing the launcher's code.
    QString configValue(const QString& head)
    {
        return Fixtures::sqlcipherShell(
            path(QStringLiteral("MCLarkspur.mdb")),
            QStringLiteral("SELECT Config_Value FROM Config_Data WHERE Config_Head = '%1';").arg(head),
            AppFolder::CommonPassword);
    }
    // Seat B picks and confirms a company in its own chooser.
    void confirmElsewhere(Seat& seat, int gridRow)
    {
        frmChooseCompany chooser(seat.globals, seat.services, windows);
        chooser.show();
        pick(chooser, gridRow);
        QTest::mouseClick(chooser.OKButton, Qt::LeftButton);
        ASSERT_EQ(chooser.result(), QDialog::Accepted);
    }
    void deleteElsewhere(Seat& seat, int gridRow)
    {
        frmChooseCompany chooser(seat.globals, seat.services, windows);
        chooser.show();
        pick(chooser, gridRow);
        // Answers Yes to the first message box the delete raises and No to the second, in that
        // order.
        messages.queueAnswer(MsgResult::Yes);
        messages.queueAnswer(MsgResult::No);
        QTest::mouseClick(chooser.CmdDeleteCompany, Qt::LeftButton);
    }
};

// Seat B's confirm rewrites the shared datalink.udl for company 2. Starting must therefore write
// company 1's link again before the starter runs, and the witness checks that.
TEST_F(SecondSeatTest, StartOpensTheCompanyThisLoginShowsWhateverAnotherSeatChose)
{
    makeFolder(3);
    DataLinkWitness witness(path(QStringLiteral("datalink.udl")));
    // Only this login's services carry the witness; the second seat keeps the fixture's plain
    // starter.
    DesktopServices mine{app,     settings, messages, fatal,  modal,  witness,
                         folders, files,    fileOpen, screen, events, fileUi};
    settings.save(QStringLiteral("companyid"), QStringLiteral("1"));
    frmLogin login(globals, mine, windows);
    login.Form_Load();
    login.show();
    ASSERT_TRUE(login.cmdOK->isEnabled());

    Seat other(root, services);
    confirmElsewhere(other, 2);
    ASSERT_EQ(Fixtures::readAll(path(QStringLiteral("datalink.udl"))), dataLinkFor(2));

    typeText(login.txtUserName, QStringLiteral("somchai"));
    QTest::mouseClick(login.cmdOK, Qt::LeftButton);
    ASSERT_EQ(witness.seen.size(), 1);
    EXPECT_EQ(witness.seen[0], dataLinkFor(1));
    EXPECT_EQ(login.lblCompanyName->text(), globals.CurrentCompanyName);
    EXPECT_TRUE(messages.calls().isEmpty());
    EXPECT_FALSE(fatal.ended());
}

TEST_F(SecondSeatTest, StartingACompanyAnotherSeatDeletedSaysSoAndStartsNothing)
{
    makeFolder(3);
    settings.save(QStringLiteral("companyid"), QStringLiteral("2"));
    frmLogin login(globals, services, windows);
    login.Form_Load();
    login.show();
    // Captured before the other seat acts, because the warning must name the company this login
    // had loaded.
    const QString name = globals.CurrentCompanyName;

    Seat other(root, services);
    confirmElsewhere(other, 3);
    deleteElsewhere(other, 2);
    // The snapshot and the cleared messages come after the other seat's work, so only the effects
    // of pressing OK are measured.
    const auto before = DiskSnapshot::take(root);
    messages.clear();

    QTest::mouseClick(login.cmdOK, Qt::LeftButton);
    EXPECT_TRUE(starter.calls().isEmpty());
    ASSERT_EQ(messages.calls().size(), 1);
    EXPECT_EQ(messages.calls()[0].style, 48);
    EXPECT_TRUE(messages.calls()[0].text.contains(name)) << messages.calls()[0].text.toStdString();
    EXPECT_EQ(login.lblCompanyName->text(), QStringLiteral("กรุณาเลือกบริษัท ก่อนที่จะเริ่มใช้งาน"));
    EXPECT_FALSE(login.cmdOK->isEnabled());
    EXPECT_TRUE(login.isVisible());
    const auto after = DiskSnapshot::take(root);
    EXPECT_EQ(after, before) << DiskSnapshot::differences(before, after).toStdString();
    EXPECT_FALSE(fatal.ended());
}

// The chooser's selection goes stale when seat B deletes company 2. OK must then warn, refill the
// grid and clear the selection, leaving the globals, settings, the CurrentCompany config value and
// the disk as they were.
TEST_F(SecondSeatTest, ConfirmingACompanyAnotherSeatDeletedMeanwhileStoresNothing)
{
    makeFolder(3);
    settings.save(QStringLiteral("companyid"), QStringLiteral("1"));
    globals.CurrentCompanyID = 1;
    globals.CurrentCompanyName = QStringLiteral("one");
    auto chooser = openChooser();
    pick(*chooser, 2);
    ASSERT_EQ(chooser->GetSelectedCompany(), 2);
    const QString name = chooser->txtcompanyName->text();

    Seat other(root, services);
    deleteElsewhere(other, 2);
    const auto before = DiskSnapshot::take(root);
    messages.clear();

    QTest::mouseClick(chooser->OKButton, Qt::LeftButton);
    ASSERT_EQ(messages.calls().size(), 1);
    EXPECT_EQ(messages.calls()[0].style, 48);
    EXPECT_TRUE(messages.calls()[0].text.contains(name)) << messages.calls()[0].text.toStdString();
    EXPECT_TRUE(chooser->isVisible());
    // makeFolder(3) gives a grid of four rows, as the last test shows, so one deleted company
    // leaves three.
    EXPECT_EQ(chooser->gridRowCount(), 3) << "the grid was filled again";
    EXPECT_EQ(chooser->GetSelectedCompany(), 0);
    EXPECT_EQ(globals.CurrentCompanyID, 1);
    EXPECT_EQ(globals.CurrentCompanyName, QStringLiteral("one"));
    EXPECT_EQ(settings.get(QStringLiteral("companyid")), QStringLiteral("1"));
    EXPECT_EQ(configValue(QStringLiteral("CurrentCompany")), QStringLiteral("0"));
    const auto after = DiskSnapshot::take(root);
    EXPECT_EQ(after, before) << DiskSnapshot::differences(before, after).toStdString();
}

// The accounting application (another process) has the company's books open: they cannot go to the
// trash, so the company stays as it was.
TEST_F(SecondSeatTest, DeletingACompanyWhoseBooksAreOpenElsewhereKeepsTheCompany)
{
    makeFolder(3);
    const QString books = path(QStringLiteral("CompanyData/2/2.mdb"));
    // ready tells the parent that the child has opened the books; release tells the child it may
    // exit.
    int ready[2];
    int release[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(release), 0);
    // Flushing before fork keeps buffered output from being written twice, once by each process.
    std::fflush(nullptr);
    const pid_t holder = ::fork();
    // The child holds a Jet connection on 2.mdb until released and leaves with _exit, so the
    // parent's test framework state is not torn down in the child.
    if (holder == 0) {
        Connection open;
        open.open(AppFolder::JetConnectionString(books));
        (void)!::write(ready[1], "r", 1);
        char byte = 0;
        (void)!::read(release[0], &byte, 1);
        ::_exit(0);
    }
    char byte = 0;
    // Blocks until the books are open, so the delete always meets the file in use.
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);

    auto chooser = openChooser();
    pick(*chooser, 2);
    const auto before = DiskSnapshot::take(path(QStringLiteral("CompanyData")));
    messages.queueAnswer(MsgResult::Yes);
    messages.queueAnswer(MsgResult::Yes);
    QTest::mouseClick(chooser->CmdDeleteCompany, Qt::LeftButton);

    (void)!::write(release[1], "x", 1);
    ::waitpid(holder, nullptr, 0);
    for (int fd : {ready[0], ready[1], release[0], release[1]})
        ::close(fd);

    // One file error mentioning "in use" is expected. The company record, the four-row grid, the
    // selection of 2 and the CompanyData tree must all be unchanged.
    ASSERT_EQ(fileUi.errors().size(), 1);
    EXPECT_TRUE(fileUi.errors()[0].contains(QStringLiteral("in use"))) << fileUi.errors()[0].toStdString();
    Recordset rs = MdlDAO::GetCompanyByID(globals, 2);
    EXPECT_EQ(rs.recordCount(), 1) << "the company stays";
    EXPECT_EQ(chooser->gridRowCount(), 4);
    EXPECT_EQ(chooser->GetSelectedCompany(), 2);
    const auto after = DiskSnapshot::take(path(QStringLiteral("CompanyData")));
    EXPECT_EQ(after, before) << DiskSnapshot::differences(before, after).toStdString();
    EXPECT_FALSE(fatal.ended());
}

} // namespace
