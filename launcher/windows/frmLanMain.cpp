/*
 * Builds the dialog that sets where the master database is found, and stores that choice. The
 * constructor makes the controls and wraps the path text box in a ConnectionFolderBox that knows
 * the master database's file name. It then runs the load step, which fills the box and the tick
 * from the per-user settings. Browse, test and the standalone tick are handled by that folder box.
 * OK asks the box whether the path may be stored, then saves both settings, copies the path into
 * LauncherGlobals::ServerPath, writes the master data link and closes with accept.
 */
#include "launcher/windows/frmLanMain.h"

#include "launcher/core/DataLinks.h"
#include "launcher/core/LauncherGlobals.h"
#include "launcher/core/SettingsKeys.h"
#include "platform/AppInfo.h"
#include "platform/DesktopServices.h"
#include "platform/SettingsStore.h"
#include "platform/Twips.h"
#include "platform/WindowEvent.h"
#include "shared/AppFolder.h"
#include "shared/BrowseForFolder.h"
#include "shared/DialogParts.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

frmLanMain::frmLanMain(LauncherGlobals& globals, const DesktopServices& services, QWidget* parent)
    : QDialog(parent), m_globals(globals), m_services(services)
{
    buildControls();
    // The box is made only after buildControls, since it holds a reference to txtBrowse. It is
    // made before Form_Load, because ticking ChkStandalone there runs the click handler that calls
    // into this box.
    m_folderBox =
        std::make_unique<ConnectionFolderBox>(m_services.messages, *txtBrowse, m_services.app.startFolder,
                                              QStringList{AppFolder::MasterDatabaseName});
    runWindowEvent(m_services.fatal, [this] { Form_Load(); });
}

void frmLanMain::buildControls()
{
    setObjectName(QStringLiteral("frmLanMain"));
    setWindowTitle(QStringLiteral("ตั้งค่าการเชื่อมต่อไปยังเซิร์ฟเวอร์"));

    cmdBrowse = DialogParts::button(this, QStringLiteral("cmdBrowse"), QStringLiteral("เลือกเซิร์ฟเวอร์"));
    txtBrowse = DialogParts::textBox(this, QStringLiteral("txtBrowse"));
    txtBrowse->setMinimumWidth(Twips::toPixels(4500));
    cmdTestConnection =
        DialogParts::button(this, QStringLiteral("cmdTestConnection"), QStringLiteral("ทดสอบการเชื่อมต่อ"));
    DialogParts::okCancel(this, OKButton, CancelButton);
    Label1 =
        DialogParts::caption(this, QStringLiteral("Label1"), QStringLiteral("ที่อยู่เครื่องเซิร์ฟเวอร์ :"), txtBrowse);
    ChkStandalone =
        DialogParts::checkBox(this, QStringLiteral("ChkStandalone"), QStringLiteral("ตั้งเครื่องนี้เป็นเซิร์ฟเวอร์"));
    layOut();
    DialogParts::tabOrder({cmdBrowse, txtBrowse, cmdTestConnection, CancelButton, OKButton, ChkStandalone});

    IFatalError& fatal = m_services.fatal;
    // A check box set from code runs the same action as a click, so the load step's tick disables the
    // folder controls too.
    DialogParts::onClick(ChkStandalone, fatal, [this] {
        m_folderBox->followStandalone(ChkStandalone->isChecked(), m_services.app.folder,
                                      {cmdBrowse, cmdTestConnection});
    });
    DialogParts::onClick(cmdBrowse, fatal, [this] { m_folderBox->browse(m_services.folders); });
    DialogParts::onClick(cmdTestConnection, fatal, [this] { m_folderBox->test(); });
    DialogParts::onClick(OKButton, fatal, [this] { OKButton_Click(); });
}

void frmLanMain::layOut()
{
    auto* folder = new QGridLayout;
    folder->addWidget(Label1, 0, 0);
    folder->addWidget(txtBrowse, 0, 1);
    folder->addWidget(cmdBrowse, 0, 2);
    folder->addWidget(ChkStandalone, 1, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdTestConnection);
    buttons->addStretch();
    buttons->addWidget(OKButton);
    buttons->addWidget(CancelButton);

    auto* whole = new QGridLayout(this);
    whole->addLayout(folder, 0, 0);
    whole->addLayout(buttons, 1, 0);
}

void frmLanMain::Form_Load()
{
    const QString serverPath = m_services.settings.get(SettingsKeys::ServerPath);
    const QString standalone = m_services.settings.get(SettingsKeys::Standalone);
    if (!serverPath.isEmpty())
        txtBrowse->setText(serverPath);
    // Only the exact text "1" ticks the box; an empty or any other value leaves it as built,
    // unticked.
    if (standalone == QStringLiteral("1"))
        ChkStandalone->setChecked(true);
}

QString frmLanMain::BrowseForFolder(const QString& startFolder, const QString& prompt)
{
    // The leading :: calls the shared free function; without it the name would find this member
    // and call itself.
    return ::BrowseForFolder(m_services.folders, startFolder, prompt);
}

void frmLanMain::SaveConnectionSettings()
{
    m_services.settings.save(SettingsKeys::ServerPath, txtBrowse->text());
    // This always writes "1" or "0", the two values frmLogin::Form_Initialize takes as already
    // set, so after a save that step no longer opens this window.
    m_services.settings.save(SettingsKeys::Standalone,
                             ChkStandalone->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    // The shared global is updated too, so code in this run that reads ServerPath sees the new
    // path without reading the settings again.
    m_globals.ServerPath = txtBrowse->text();
}

bool frmLanMain::WriteMasterDataLink()
{
    return DataLinks::WriteMasterDataLink(m_services.app.folder, txtBrowse->text());
}

void frmLanMain::OKButton_Click()
{
    // The settings keep any length; the master's path must still open.
    if (!m_folderBox->readyToStore(-1))
        return;
    // Settings are saved before the data link is written, and accept closes the dialog with the
    // Accepted result only after both.
    SaveConnectionSettings();
    WriteMasterDataLink();
    accept();
}
