#pragma once

#include "maintenance/BackupRestore.h"
#include "maintenance/compaction/ComprimirAccess2000.h"

#include <QDateTime>
#include <QDialog>
#include <QString>
#include <functional>

class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TabControl;
struct DesktopServices;

// The maintenance tool's only window: three pages (backup, restore, compaction), the folder choices that
// fill their boxes, and the rules that enable their action buttons. The actions themselves are the
// backup and restore routines and the compaction module.
class frmMain : public QDialog
{
    Q_OBJECT

public:
    // The local time that names each backup folder.
    using Clock = std::function<QDateTime()>;

    // Building the window runs its load step: the start-up defaults. services outlive the window.
    explicit frmMain(
        const DesktopServices& services, Clock clock = [] { return QDateTime::currentDateTime(); },
        QWidget* parent = nullptr);

    // "DB-" and the time stamp of now, from the window's clock.
    QString MakeBackupFolderName() const;
    // The folder picker, opened with startFolder selected; the empty text when cancelled.
    QString BrowseForFolder(const QString& startFolder, const QString& prompt);

    // The name of the next backup folder: set at load and at each choice of a backup target.
    QString BackupFolderName;

    QLabel* Label1 = nullptr;
    TabControl* SSTab1 = nullptr;
    QLabel* Label4 = nullptr;
    QPushButton* Command1 = nullptr;

    // Page 1: backup.
    QLabel* Label2 = nullptr;
    QLineEdit* txtBackupSource = nullptr;
    QPushButton* cmdSource = nullptr;
    QLabel* Label3 = nullptr;
    QLineEdit* txtBackupTo = nullptr;
    QPushButton* cmdDistination = nullptr;
    QGroupBox* Frame1 = nullptr;
    QCheckBox* ChkCompress = nullptr; // shown, never read: backups are not compressed
    QCheckBox* ChkOverwirte = nullptr;
    QPushButton* CmdBackup = nullptr;
    QFrame* Line3 = nullptr;
    QLabel* Label8 = nullptr;

    // Page 2: restore.
    QLabel* Label7 = nullptr;
    QLineEdit* txtBackupfile = nullptr;
    QPushButton* CmdSelectBackupFile = nullptr;
    QLabel* Label6 = nullptr;
    QLineEdit* txtRestoreTo = nullptr;
    QPushButton* CmdRestoreTo = nullptr;
    QGroupBox* Frame2 = nullptr;
    QCheckBox* ChkResOverwrite = nullptr;
    QPushButton* CmdRestore = nullptr;
    QFrame* Line2 = nullptr;
    QLabel* Label5 = nullptr;

    // Page 3: compaction.
    QLabel* Label9 = nullptr;
    QLineEdit* txtCompactFileName = nullptr;
    QPushButton* cmdSelectFile = nullptr;
    QLabel* Label13 = nullptr;
    QLineEdit* TxtPassword = nullptr;
    QPushButton* cmdCompactDatabase = nullptr;
    QLabel* Label11 = nullptr;
    QLabel* lblOriginalSize = nullptr;
    QLabel* Label12 = nullptr;
    QLabel* lblFinalSize = nullptr;
    QFrame* Line1 = nullptr;
    QLabel* Label10 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private Q_SLOTS:
    void BackupBoxes_Change();
    void RestoreBoxes_Change();
    void txtCompactFileName_Change();

private:
    void buildWindow();
    void buildBackupPage(QWidget* page);
    void buildRestorePage(QWidget* page);
    void buildCompactionPage(QWidget* page);
    void connectEvents();
    void Form_Load();
    // The picker opened at the parent of the folder a box shows; the empty text when cancelled.
    QString ChooseFolderFrom(const QLineEdit& startBox, const QString& prompt);
    // The picker opened at the parent of startBox's folder; the chosen folder, with after added, into box.
    void chooseFolderInto(QLineEdit& box, const QLineEdit& startBox, const QString& prompt,
                          const QString& after);
    // The backup target's choice: a new backup folder name below the chosen folder.
    void cmdDistination_Click();

    ComprimirAccess2000::CompactionPage compactionPage() const;

    const DesktopServices& m_services;
    Clock m_clock;
    ComprimirAccess2000::Module m_compaction; // the compaction module's storage
    bool m_centred = false;
};
