/*
 * Builds and runs the maintenance window, a fixed-size dialog laid out in twips, with backup,
 * restore and compaction tab pages. Each click goes through DialogParts::onClick with the
 * fatal-error service. Backup and restore call BackupRestore, and compaction calls
 * ComprimirAccess2000 with m_compaction, the module state the window owns and keeps between
 * clicks. Text-change handlers enable each action button once its boxes hold text. Form_Load runs
 * after the window is built and connected, so the texts it sets already pass through those
 * handlers.
 */
#include "maintenance/frmMain.h"

#include "maintenance/BackupRestore.h"
#include "maintenance/TabControl.h"
#include "platform/AppInfo.h"
#include "platform/DesktopServices.h"
#include "platform/Twips.h"
#include "platform/WindowEvent.h"
#include "shared/BrowseForFolder.h"
#include "shared/DialogParts.h"

#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

namespace {

// The window, every tab page and the two bold labels are painted with this face colour.
const QColor Face(224, 224, 224);
const QColor NavyText(0, 0, 128);
const QColor DarkBlueText(0, 0, 139);

// The application prompt serves the source and restore boxes; the backup prompt serves the backup
// target and the backup file.
const QString ApplicationFolderPrompt = QStringLiteral("Select Application Folder :");
const QString BackupFolderPrompt = QStringLiteral("Select Backup Folder :");

using DialogParts::button;
using DialogParts::place;
using DialogParts::textBox;

void paint(QWidget* widget, QPalette::ColorRole role, const QColor& colour)
{
    // palette() returns a copy, so it is changed and set back; the widget's other roles stay as
    // they were.
    QPalette palette = widget->palette();
    palette.setColor(role, colour);
    widget->setPalette(palette);
}

QLabel* label(QWidget* parent, const QString& name, const QString& caption)
{
    QLabel* result = DialogParts::label(parent, name, caption);
    // Top alignment makes a wrapped caption, such as the password label's two lines, start at the
    // top of its box.
    result->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return result;
}

// A "..." button says in its description which box it fills, as its caption alone cannot.
QPushButton* folderButton(QWidget* parent, const QString& name, const QLabel* forBox)
{
    QPushButton* result = button(parent, name, QStringLiteral("..."));
    // Only surrounding whitespace is trimmed from the label's caption.
    result->setAccessibleDescription(forBox->text().trimmed());
    return result;
}

QCheckBox* tickedBox(QWidget* parent, const QString& name, const QString& caption)
{
    QCheckBox* box = DialogParts::checkBox(parent, name, caption);
    // Every option check box starts ticked.
    box->setChecked(true);
    return box;
}

QGroupBox* frame(QWidget* parent, const QString& name)
{
    // Both option frames get the same caption.
    auto* group = new QGroupBox(QStringLiteral("เลือก"), parent);
    group->setObjectName(name);
    return group;
}

QFrame* line(QWidget* parent, const QString& name)
{
    auto* result = new QFrame(parent);
    result->setObjectName(name);
    result->setFrameShape(QFrame::HLine);
    result->setFrameShadow(QFrame::Sunken);
    // From (120, 2880) to (6360, 2880).
    result->setGeometry(Twips::toPixels(120), Twips::toPixels(2880) - 1, Twips::toPixels(6360 - 120), 2);
    return result;
}

QLabel* note(QWidget* parent, const QString& name, const QString& caption)
{
    QLabel* result = label(parent, name, caption);
    paint(result, QPalette::WindowText, NavyText);
    // Every note sits at 2940 twips, just below its page's separator line.
    place(result, 120, 2940, 5775, 255);
    return result;
}

// The folder the picker opens at: the parent of the folder a box shows.
QString parentOfShownFolder(QString text)
{
    if (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    // "/opt/tool/Backup/" loses its last slash, is cut at the slash before "Backup", and gives
    // "/opt/tool".
    const qsizetype cut = text.lastIndexOf(QLatin1Char('/'));
    if (cut < 0)
        return {}; // no folder to start from: the picker's own default
    if (cut == 0)
        return QStringLiteral("/"); // the root keeps its separator, as a drive kept its letter
    return text.left(cut);
}

} // namespace

// The module's fields in declaration order: the services' interfaces, the application folder as
// the tool folder for the temporary copy, an empty dialog record, and no compaction done yet.
frmMain::frmMain(const DesktopServices& services, Clock clock, QWidget* parent)
    : QDialog(parent), m_services(services), m_clock(std::move(clock)), m_compaction{m_services.messages,
                                                                                     m_services.fileOpen,
                                                                                     m_services.screen,
                                                                                     m_services.events,
                                                                                     m_services.app.folder,
                                                                                     {},
                                                                                     false}
{
    buildWindow();
    connectEvents();
    // The load runs through runWindowEvent with the fatal-error service, as the clicks do; by then
    // every box it fills exists and is connected.
    runWindowEvent(m_services.fatal, [this] { Form_Load(); });
}

void frmMain::buildWindow()
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Larkspur Database Maintanance 2.0 : Multi"));
    // Only a title, a system menu and a close button; no minimise or maximise hints are given.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    // Closing this window lets the application quit.
    setAttribute(Qt::WA_QuitOnClose, true);
    // 7125 × 4260 twips; the window cannot be resized.
    setFixedSize(Twips::toPixels(7125), Twips::toPixels(4260));
    paint(this, QPalette::Window, Face);
    setAutoFillBackground(true);
    // A compact Thai face, small enough for every caption to fit the box the window was laid out with
    // (two lines of the password label in its 33 pixels among them).
    QFont compact = font();
    compact.setFamilies({QStringLiteral("Sawasdee"), QStringLiteral("Loma")});
    compact.setPixelSize(10);
    setFont(compact);

    Label1 = label(this, QStringLiteral("Label1"), QStringLiteral("เลือกฟังก์ชั่นการทำงาน  :"));
    place(Label1, 120, 120, 4695, 375);

    SSTab1 = new TabControl(this);
    SSTab1->setObjectName(QStringLiteral("SSTab1"));
    place(SSTab1, 120, 360, 6855, 3255);
    buildBackupPage(SSTab1->addPage(QStringLiteral("สำรองฐานข้อมูล")));
    buildRestorePage(SSTab1->addPage(QStringLiteral("กู้คืนฐานข้อมูล")));
    buildCompactionPage(SSTab1->addPage(QStringLiteral("ลดขนาดฐานข้อมูล")));
    // The backup page is shown first.
    SSTab1->setCurrentIndex(0);
    for (int i = 0; i < SSTab1->count(); ++i)
        paint(SSTab1->page(i), QPalette::Window, Face);

    Label4 = label(this, QStringLiteral("Label4"), QStringLiteral("พัฒนาโดย ทีมงาน Larkspur"));
    paint(Label4, QPalette::WindowText, DarkBlueText);
    place(Label4, 120, 3780, 4215, 255);
    Command1 = button(this, QStringLiteral("Command1"), QStringLiteral("ออกจากโปรแกรม"));
    place(Command1, 5400, 3720, 1575, 375);

    for (QLabel* bold : {Label1, Label4}) {
        // Each label gets its own bold copy of its font, with the face colour behind it.
        QFont heavy = bold->font();
        heavy.setBold(true);
        bold->setFont(heavy);
        paint(bold, QPalette::Window, Face);
    }
    // The tab row sits in the space the window leaves above the pages' controls.
    Label1->lower();
}

void frmMain::buildBackupPage(QWidget* page)
{
    Label2 = label(page, QStringLiteral("Label2"), QStringLiteral("สำรองจาก :"));
    place(Label2, 120, 420, 975, 255);
    txtBackupSource = textBox(page, QStringLiteral("txtBackupSource"), Label2);
    place(txtBackupSource, 1200, 420, 5055, 285);
    cmdSource = folderButton(page, QStringLiteral("cmdSource"), Label2);
    place(cmdSource, 6360, 420, 375, 255);
    Label3 = label(page, QStringLiteral("Label3"), QStringLiteral("เก็บไว้ที่ :"));
    place(Label3, 120, 780, 975, 255);
    txtBackupTo = textBox(page, QStringLiteral("txtBackupTo"), Label3);
    place(txtBackupTo, 1200, 780, 5055, 285);
    cmdDistination = folderButton(page, QStringLiteral("cmdDistination"), Label3);
    place(cmdDistination, 6360, 780, 375, 255);

    Frame1 = frame(page, QStringLiteral("Frame1"));
    place(Frame1, 120, 1260, 2895, 1215);
    ChkCompress = tickedBox(Frame1, QStringLiteral("ChkCompress"), QStringLiteral("บีบอัดไฟล์ที่สำรองข้อมูล"));
    place(ChkCompress, 240, 360, 2175, 195);
    ChkOverwirte =
        tickedBox(Frame1, QStringLiteral("ChkOverwirte"), QStringLiteral("บันทึกทับไฟล์ของเก่าที่มีอยู่เสมอ"));
    place(ChkOverwirte, 240, 720, 2535, 255);

    CmdBackup = button(page, QStringLiteral("CmdBackup"), QStringLiteral("สำรองข้อมูล"));
    place(CmdBackup, 5520, 1260, 1215, 495);
    // Starts disabled; Form_Load fills both backup boxes, so BackupBoxes_Change has enabled it by
    // the time the window opens.
    CmdBackup->setEnabled(false);
    Line3 = line(page, QStringLiteral("Line3"));
    Label8 = note(page, QStringLiteral("Label8"),
                  QStringLiteral("หมายเหตุ : ใช้เพื่อสำรองฐานข้อมูล เผื่อไว้ในกรณีที่ฐานข้อมูลเดิมเสียหาย"));
}

void frmMain::buildRestorePage(QWidget* page)
{
    Label7 = label(page, QStringLiteral("Label7"), QStringLiteral("ไฟล์ที่สำรองไว้ :"));
    place(Label7, 120, 420, 1215, 255);
    txtBackupfile = textBox(page, QStringLiteral("txtBackupfile"), Label7);
    place(txtBackupfile, 1320, 420, 4935, 285);
    CmdSelectBackupFile = folderButton(page, QStringLiteral("CmdSelectBackupFile"), Label7);
    place(CmdSelectBackupFile, 6360, 420, 375, 255);
    Label6 = label(page, QStringLiteral("Label6"), QStringLiteral("กู้คืนที่ :"));
    place(Label6, 120, 780, 1335, 255);
    txtRestoreTo = textBox(page, QStringLiteral("txtRestoreTo"), Label6);
    place(txtRestoreTo, 1320, 780, 4935, 285);
    CmdRestoreTo = folderButton(page, QStringLiteral("CmdRestoreTo"), Label6);
    place(CmdRestoreTo, 6360, 780, 375, 255);

    Frame2 = frame(page, QStringLiteral("Frame2"));
    place(Frame2, 120, 1320, 2895, 1215);
    ChkResOverwrite =
        tickedBox(Frame2, QStringLiteral("ChkResOverwrite"), QStringLiteral("บันทึกทับไฟล์ของเก่าที่มีอยู่เสมอ"));
    place(ChkResOverwrite, 240, 360, 2535, 255);

    CmdRestore = button(page, QStringLiteral("CmdRestore"), QStringLiteral("กู้คืนข้อมูล"));
    place(CmdRestore, 5520, 1260, 1215, 495);
    // Starts disabled; Form_Load fills only txtRestoreTo, so it stays off until a backup file
    // folder is chosen.
    CmdRestore->setEnabled(false);
    Line2 = line(page, QStringLiteral("Line2"));
    Label5 = note(page, QStringLiteral("Label5"),
                  QStringLiteral("หมายเหตุ : ใช้เพื่อกู้คืนฐานข้อมูล โดยนำข้อมูลจากที่สำรองไว้"));
}

void frmMain::buildCompactionPage(QWidget* page)
{
    Label9 = label(page, QStringLiteral("Label9"), QStringLiteral("ไฟล์ ฐานข้อมูล :"));
    place(Label9, 120, 420, 1215, 255);
    txtCompactFileName = textBox(page, QStringLiteral("txtCompactFileName"), Label9);
    place(txtCompactFileName, 1320, 420, 4575, 285);
    cmdSelectFile = folderButton(page, QStringLiteral("cmdSelectFile"), Label9);
    place(cmdSelectFile, 6000, 420, 375, 255);
    Label13 = label(page, QStringLiteral("Label13"), QStringLiteral("รหัสผ่าน ฐานข้อมูล :  ( เฉพาะกรณีมีรหัส )"));
    // Word wrap fits the caption into its 495-twip box over two lines.
    Label13->setWordWrap(true);
    place(Label13, 120, 840, 1455, 495);
    TxtPassword = textBox(page, QStringLiteral("TxtPassword"), Label13);
    // Masks the typed password.
    DialogParts::maskAsPassword(TxtPassword);
    place(TxtPassword, 1560, 840, 1935, 285);
    cmdCompactDatabase = button(page, QStringLiteral("cmdCompactDatabase"), QStringLiteral("ลดขนาดฐานข้อมูล"));
    place(cmdCompactDatabase, 4800, 1200, 1575, 735);
    // Stays off until txtCompactFileName_Change sees a non-empty file box.
    cmdCompactDatabase->setEnabled(false);

    Label11 = label(page, QStringLiteral("Label11"), QStringLiteral("ขนาดไฟล์ เริ่มต้น :"));
    place(Label11, 120, 2160, 1335, 255);
    // Both size labels start empty; the compaction page's two actions fill them.
    lblOriginalSize = label(page, QStringLiteral("lblOriginalSize"), QString());
    place(lblOriginalSize, 1680, 2160, 1455, 255);
    Label12 = label(page, QStringLiteral("Label12"), QStringLiteral("ขนาดไฟล์หลังลดขนาด :"));
    place(Label12, 120, 2520, 1695, 255);
    lblFinalSize = label(page, QStringLiteral("lblFinalSize"), QString());
    place(lblFinalSize, 1920, 2520, 1815, 255);
    Line1 = line(page, QStringLiteral("Line1"));
    Label10 = note(page, QStringLiteral("Label10"), QStringLiteral("หมายเหตุ : ใช้เพื่อลดขนาดฐานข้อมูล "));
}

void frmMain::connectEvents()
{
    IFatalError& fatal = m_services.fatal;
    DialogParts::onClick(Command1, fatal, [this] { close(); });
    DialogParts::onClick(cmdSource, fatal, [this] {
        // The source box opens from the parent of its own folder, and the choice is stored without
        // a trailing slash.
        chooseFolderInto(*txtBackupSource, *txtBackupSource, ApplicationFolderPrompt, {});
    });
    // The backup target gets a freshly named backup folder under the chosen folder.
    DialogParts::onClick(cmdDistination, fatal, [this] { cmdDistination_Click(); });
    // Opens where the backups are kept: the parent of the backup target.
    DialogParts::onClick(CmdSelectBackupFile, fatal, [this] {
        // The chosen folder is stored with a trailing slash.
        chooseFolderInto(*txtBackupfile, *txtBackupTo, BackupFolderPrompt, QStringLiteral("/"));
    });
    DialogParts::onClick(CmdRestoreTo, fatal, [this] {
        // A trailing slash is added, matching the text Form_Load gives this box.
        chooseFolderInto(*txtRestoreTo, *txtRestoreTo, ApplicationFolderPrompt, QStringLiteral("/"));
    });
    DialogParts::onClick(CmdBackup, fatal, [this] {
        // Only the overwrite box's state goes with the backup call.
        BackupRestore::Backup(BackupRestore::ActionServices::of(m_services), txtBackupSource->text(),
                              txtBackupTo->text(), ChkOverwirte->isChecked());
    });
    DialogParts::onClick(CmdRestore, fatal, [this] {
        BackupRestore::Restore(BackupRestore::ActionServices::of(m_services), txtBackupfile->text(),
                               txtRestoreTo->text(), ChkResOverwrite->isChecked());
    });
    // The page's controls are bundled afresh from the window's widgets at each click.
    DialogParts::onClick(cmdSelectFile, fatal,
                         [this] { ComprimirAccess2000::cmdSelectFile(m_compaction, compactionPage()); });
    DialogParts::onClick(cmdCompactDatabase, fatal,
                         [this] { ComprimirAccess2000::cmdCompactDatabase(m_compaction, compactionPage()); });
    // Both boxes share one handler, which checks both each time.
    connect(txtBackupSource, &QLineEdit::textChanged, this, &frmMain::BackupBoxes_Change);
    connect(txtBackupTo, &QLineEdit::textChanged, this, &frmMain::BackupBoxes_Change);
    connect(txtBackupfile, &QLineEdit::textChanged, this, &frmMain::RestoreBoxes_Change);
    connect(txtRestoreTo, &QLineEdit::textChanged, this, &frmMain::RestoreBoxes_Change);
    connect(txtCompactFileName, &QLineEdit::textChanged, this, &frmMain::txtCompactFileName_Change);
}

void frmMain::Form_Load()
{
    const QString toolFolder = m_services.app.folder;
    txtBackupSource->setText(toolFolder);
    // With the folder "/opt/tool", the restore box becomes "/opt/tool/" and the backup target
    // "/opt/tool/Backup/" + name + "/".
    txtRestoreTo->setText(txtBackupSource->text() + QLatin1Char('/'));
    // The name comes from the clock and is kept in BackupFolderName; cmdDistination_Click makes a
    // new one.
    BackupFolderName = MakeBackupFolderName();
    txtBackupTo->setText(toolFolder + QStringLiteral("/Backup/") + BackupFolderName + QLatin1Char('/'));
}

QString frmMain::MakeBackupFolderName() const
{
    // Passes the clock's current reading to BackupFolderNameAt.
    return BackupRestore::BackupFolderNameAt(m_clock());
}

QString frmMain::BrowseForFolder(const QString& startFolder, const QString& prompt)
{
    return ::BrowseForFolder(m_services.folders, startFolder, prompt);
}

QString frmMain::ChooseFolderFrom(const QLineEdit& startBox, const QString& prompt)
{
    // The picker starts one level above the box's folder: "/opt/tool/Backup/N/" starts it at
    // "/opt/tool/Backup".
    return BrowseForFolder(parentOfShownFolder(startBox.text()), prompt);
}

void frmMain::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Only the first show centres the window; later shows keep where the user put it.
    if (m_centred)
        return;
    m_centred = true;
    if (const QScreen* shownOn = screen()) {
        const QRect outer = frameGeometry();
        // frameGeometry includes the title bar and border, so the whole window is centred in the
        // screen's available area.
        move(shownOn->availableGeometry().center() - QPoint(outer.width() / 2, outer.height() / 2));
    }
}

void frmMain::keyPressEvent(QKeyEvent* event)
{
    // Escape does not close the tool; only its exit button and the close box do.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void frmMain::chooseFolderInto(QLineEdit& box, const QLineEdit& startBox, const QString& prompt,
                               const QString& after)
{
    const QString chosen = ChooseFolderFrom(startBox, prompt);
    // An empty answer means the picker was cancelled, and the box keeps its text.
    if (!chosen.isEmpty())
        box.setText(chosen + after);
}

void frmMain::cmdDistination_Click()
{
    const QString chosen = ChooseFolderFrom(*txtBackupTo, BackupFolderPrompt);
    if (chosen.isEmpty())
        return;
    // A new name is made at every choice, so it comes from the clock at that moment; unlike
    // Form_Load's text, it gets no trailing slash.
    BackupFolderName = MakeBackupFolderName();
    txtBackupTo->setText(chosen + QLatin1Char('/') + BackupFolderName);
}

void frmMain::BackupBoxes_Change()
{
    // Enabled only while both boxes hold text; clearing either one disables it again.
    CmdBackup->setEnabled(!txtBackupSource->text().isEmpty() && !txtBackupTo->text().isEmpty());
}

void frmMain::RestoreBoxes_Change()
{
    CmdRestore->setEnabled(!txtBackupfile->text().isEmpty() && !txtRestoreTo->text().isEmpty());
}

void frmMain::txtCompactFileName_Change()
{
    // Emptying the box again does not disable the button: the compaction then reports the missing file.
    if (!txtCompactFileName->text().isEmpty())
        cmdCompactDatabase->setEnabled(true);
}

ComprimirAccess2000::CompactionPage frmMain::compactionPage() const
{
    // The page holds references to the window's own widgets, which live as long as the window.
    return {*txtCompactFileName, *TxtPassword, *lblOriginalSize, *lblFinalSize};
}
