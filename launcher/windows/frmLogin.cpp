/*
 * Builds and drives the launcher's login window. The constructor lays out the controls and runs
 * the initialisation, which may open the master-location window and copies the stored server path
 * into LauncherGlobals. The host then runs Form_Load, which finds the database, recovers
 * interrupted adds and asks for a company when none is stored. It also sets CurrentCompanyID and
 * CurrentCompanyName, the shared state that ShowCompanyState turns into the company label and OK's
 * enabled state. OK rewrites the data link for the shown company, starts the accounting program
 * with the typed user name and password, then closes the window.
 */
#include "launcher/windows/frmLogin.h"

#include "launcher/core/CompanyFields.h"
#include "launcher/core/DataLinks.h"
#include "launcher/core/LauncherGlobals.h"
#include "launcher/core/MdlDAO.h"
#include "launcher/core/SettingsKeys.h"
#include "launcher/windows/ILauncherWindows.h"
#include "launcher/windows/WindowArt.h"
#include "platform/AppInfo.h"
#include "platform/DesktopServices.h"
#include "platform/MessageBox.h"
#include "platform/SettingsStore.h"
#include "platform/ShellExe.h"
#include "platform/Twips.h"
#include "platform/WindowEvent.h"
#include "shared/AppFolder.h"
#include "shared/DialogParts.h"

#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Shown in the company label in place of a name whenever CurrentCompanyID is 0.
const QString NoCompanyPrompt = QStringLiteral("กรุณาเลือกบริษัท ก่อนที่จะเริ่มใช้งาน");
}

frmLogin::frmLogin(LauncherGlobals& globals, const DesktopServices& services, ILauncherWindows& windows,
                   QWidget* parent)
    : QDialog(parent), m_globals(globals), m_services(services), m_windows(windows)
{
    // Form_Load is not run here, so until the host calls it the company label stays empty and OK
    // stays enabled.
    buildControls();
    runWindowEvent(m_services.fatal, [this] { Form_Initialize(); });
}

void frmLogin::buildControls()
{
    setObjectName(QStringLiteral("frmLogin"));
    setWindowTitle(QStringLiteral("# Larkspur : Multi Company Version #"));
    setWindowIcon(WindowArt::appIcon());
    // Cancel, the close box and a successful OK all close this window; with this attribute set, Qt
    // quits the launcher once no other quit-on-close window remains.
    setAttribute(Qt::WA_QuitOnClose, true);

    auto* banner = WindowArt::bannerPicture(this);
    auto* picture = WindowArt::sidePicture(this);
    // The three build steps run before rightColumn and the layouts below, which place the widgets
    // they create; until then those pointers are null.
    buildLabels();
    buildLogOn();
    buildButtons();

    auto* middle = new QHBoxLayout;
    middle->addWidget(picture, 0, Qt::AlignTop);
    middle->addLayout(rightColumn(), 1);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(CmdChooseCompany);
    buttons->addWidget(btnConnection);
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);

    auto* whole = new QVBoxLayout(this);
    whole->addWidget(banner);
    whole->addLayout(middle);
    whole->addLayout(buttons);

    DialogParts::tabOrder({txtUserName, txtPassword, cmdOK, cmdCancel, CmdChooseCompany, btnConnection});
}

void frmLogin::buildLabels()
{
    Label1 = DialogParts::label(this, QStringLiteral("Label1"),
                                QStringLiteral("ระบบบริหารงานเอกสาร SME  : เวอร์ชั่น หลายบริษัท"));
    Label3 = DialogParts::label(this, QStringLiteral("Label3"), QStringLiteral("Welcome to Larkspur "));
    lblVersion = DialogParts::label(this, QStringLiteral("lblVersion"), QStringLiteral("Version 1.00"));
    lblVersionStatus =
        DialogParts::label(this, QStringLiteral("lblVersionStatus"), QStringLiteral("Network Version"));
    lblCompanyName = DialogParts::label(this, QStringLiteral("lblCompanyName"), QString());
    // The name comes from the data: markup in it is shown as typed, never rendered or followed.
    lblCompanyName->setTextFormat(Qt::PlainText);
    lblCompanyName->setTextInteractionFlags(Qt::NoTextInteraction);
    lblCompanyName->setWordWrap(true);
}

void frmLogin::buildLogOn()
{
    txtUserName = DialogParts::textBox(this, QStringLiteral("txtUserName"));
    txtPassword = DialogParts::textBox(this, QStringLiteral("txtPassword"));
    DialogParts::maskAsPassword(txtPassword);
    const QStringList captions = {QStringLiteral("รหัสผู้ใช้ :"), QStringLiteral("รหัสผ่าน :")};
    const std::array<QLineEdit*, 2> boxes = {txtUserName, txtPassword};
    // The loop's count matches both arrays, and each caption gets an object name with its index,
    // such as "lblLabels(1)" for the password.
    for (int i = 0; i < 2; ++i)
        lblLabels[i] =
            DialogParts::caption(this, QStringLiteral("lblLabels(%1)").arg(i), captions[i], boxes[i]);
}

void frmLogin::buildButtons()
{
    cmdOK = DialogParts::button(this, QStringLiteral("cmdOK"), QStringLiteral("ตกลง"));
    cmdOK->setDefault(true);
    cmdCancel = DialogParts::button(this, QStringLiteral("cmdCancel"), QStringLiteral("ยกเลิก"));
    CmdChooseCompany =
        DialogParts::button(this, QStringLiteral("CmdChooseCompany"), QStringLiteral("เลือกบริษัท"));
    btnConnection =
        DialogParts::button(this, QStringLiteral("btnConnection"), QStringLiteral("ตั้งค่าการเชื่อมต่อ"));

    IFatalError& fatal = m_services.fatal;
    DialogParts::onClick(cmdOK, fatal, [this] { cmdOK_Click(); });
    DialogParts::onClick(cmdCancel, fatal, [this] { close(); });
    DialogParts::onClick(CmdChooseCompany, fatal, [this] { ChooseCompany(); });
    DialogParts::onClick(btnConnection, fatal, [this] { m_windows.ShowLanMain(); });
}

QVBoxLayout* frmLogin::rightColumn()
{
    auto* form = new QGridLayout;
    form->addWidget(lblLabels[0], 0, 0);
    form->addWidget(txtUserName, 0, 1);
    form->addWidget(lblLabels[1], 1, 0);
    form->addWidget(txtPassword, 1, 1);
    form->setColumnMinimumWidth(1, Twips::toPixels(3000));

    auto* versions = new QHBoxLayout;
    versions->addWidget(lblVersion);
    versions->addStretch();
    versions->addWidget(lblVersionStatus);

    auto* right = new QVBoxLayout;
    right->addWidget(Label3);
    right->addWidget(Label1);
    right->addWidget(WindowArt::line(this));
    right->addWidget(lblCompanyName);
    right->addLayout(form);
    right->addWidget(WindowArt::line(this));
    right->addLayout(versions);
    return right;
}

void frmLogin::Form_Initialize()
{
    const QString standalone = m_services.settings.get(SettingsKeys::Standalone);
    // Any value but "1" or "0", empty included, opens the master-location window before the server
    // path is read.
    if (standalone != QStringLiteral("1") && standalone != QStringLiteral("0"))
        m_windows.ShowLanMain();
    // The path is read after that window's call, so a path it saved before returning is the one
    // kept.
    m_globals.ServerPath = m_services.settings.get(SettingsKeys::ServerPath);
}

void frmLogin::Form_Load()
{
    runWindowEvent(m_services.fatal, [this] {
        // These run whatever the Standalone setting holds: the status always reads Standalone and
        // the connection button is hidden. From then on this window opens the master-location
        // window only through Form_Initialize.
        lblVersionStatus->setText(QStringLiteral("Standalone Version"));
        btnConnection->setVisible(false);
        lblVersion->setText(QStringLiteral("Version ") + m_globals.AppVersion);
        m_globals.DatabasePath = MdlDAO::GetDatabasePath(m_globals);
        MdlDAO::RecoverInterruptedAdds(m_globals);
        // The choice is asked for before GetCurrentCompanyID runs, so the company picked there is
        // the one read next. The ShowCompanyState call inside ChooseCompany sees globals not yet
        // updated; the call at the end of this step shows the result.
        if (m_services.settings.get(SettingsKeys::CompanyId).isEmpty())
            ChooseCompany();
        m_globals.CurrentCompanyID = MdlDAO::GetCurrentCompanyID(m_globals, m_services.settings);
        if (m_globals.CurrentCompanyID != 0) {
            Recordset company = MdlDAO::GetCompanyByID(m_globals, m_globals.CurrentCompanyID);
            // When more than one record matches the ID, only the first is used.
            if (company.recordCount() >= 1) {
                company.moveFirst();
                m_globals.CurrentCompanyName =
                    CompanyFields::text(company.value(QStringLiteral("Company_Name")));
                company.close();
            } else {
                // A company that no longer exists is no company: start stays disabled until one is
                // chosen, rather than opening whatever the data-link file names.
                m_globals.CurrentCompanyID = 0;
            }
        }
        // The "-" is what the globals hold for no company; ShowCompanyState shows NoCompanyPrompt
        // in the label instead.
        if (m_globals.CurrentCompanyID == 0)
            m_globals.CurrentCompanyName = QStringLiteral("-");
        ShowCompanyState();
    });
}

void frmLogin::ShowCompanyState()
{
    const bool chosen = m_globals.CurrentCompanyID != 0;
    lblCompanyName->setText(chosen ? m_globals.CurrentCompanyName : NoCompanyPrompt);
    // The button follows the company: it is enabled only while CurrentCompanyID is nonzero. For
    // example, a company found deleted resets the ID to 0 and disables OK until another is chosen.
    cmdOK->setEnabled(chosen);
}

void frmLogin::ChooseCompany()
{
    // The refresh reads whatever the globals hold when ShowChooseCompany returns.
    m_windows.ShowChooseCompany();
    ShowCompanyState();
}

bool frmLogin::event(QEvent* event)
{
    // This runs on every activation, not just the first show, so returning to the window puts the
    // caret back in the user name; the event still goes on to QDialog.
    if (event->type() == QEvent::WindowActivate)
        txtUserName->setFocus(Qt::ActiveWindowFocusReason);
    return QDialog::event(event);
}

void frmLogin::keyPressEvent(QKeyEvent* event)
{
    // Escape does not close the launcher; only the cancel button and the close box do.
    if (event->key() == Qt::Key_Escape) {
        // Returning without calling QDialog::keyPressEvent skips its Escape handling, which would
        // reject the dialog; accepting keeps the key from going on to a parent.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool frmLogin::writeDataLinkForShownCompany()
{
    const MdlDAO::CompanyDatabase company =
        MdlDAO::FindCompanyDatabase(m_globals, m_globals.CurrentCompanyID);
    if (!company.exists) {
        m_services.messages.show(
            QStringLiteral("The company \"%1\" no longer exists; another user may have deleted it. Please "
                           "choose a company.")
                .arg(m_globals.CurrentCompanyName),
            MsgStyle::Exclamation, QString());
        // Clearing the company, as Form_Load does for a missing record, disables OK through
        // ShowCompanyState until another is chosen.
        m_globals.CurrentCompanyID = 0;
        m_globals.CurrentCompanyName = QStringLiteral("-");
        ShowCompanyState();
        return false;
    }
    // The company exists but no database path came back; the problem text comes from
    // FindCompanyDatabase, and the chosen company stays as it is.
    if (company.path.isEmpty()) {
        m_services.messages.show(company.problem, MsgStyle::Critical, QString());
        return false;
    }
    DataLinks::WriteCompanyDataLink(m_globals, m_services.app.folder, m_globals.CurrentCompanyID);
    return true;
}

void frmLogin::cmdOK_Click()
{
    // datalink.udl is one file for every seat on the application folder: it is written for the
    // company this window shows right before the start, so another seat's choice is not what opens.
    if (!writeDataLinkForShownCompany())
        return;
    // An empty user name sends no parameters, even if a password was typed. Otherwise the name and
    // password are joined by one space: "ann" and "x1" give "ann x1", and an empty password gives
    // "ann " with a trailing space.
    const QString parameters = txtUserName->text().isEmpty()
                                   ? QString()
                                   : txtUserName->text() + QLatin1Char(' ') + txtPassword->text();
    // The working folder is the application folder with a separator appended.
    ShellExe::ExecuteFile(m_services.starter, AppFolder::AccountingProgramName, 1, parameters,
                          m_services.app.folder + QLatin1Char('/'));
    close();
}
