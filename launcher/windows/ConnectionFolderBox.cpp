/*
 * Turns what the operator types into the folder that is tested and stored. Relative text is joined
 * to the start folder, folders with line breaks or over-long paths are refused with a message, and
 * the box is rewritten with the absolute folder. test remembers a folder whose connection test
 * failed, and readyToStore asks before storing that same folder.
 */
#include "launcher/windows/ConnectionFolderBox.h"

#include "launcher/windows/ConnectionTestButton.h"
#include "platform/MessageBox.h"
#include "shared/BrowseForFolder.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <utility>

ConnectionFolderBox::ConnectionFolderBox(IMessageBox& messages, QLineEdit& box, QString startFolder,
                                         QStringList fileBelowFolder)
    : m_messages(messages), m_box(box), m_startFolder(std::move(startFolder)),
      m_fileBelowFolder(std::move(fileBelowFolder))
{}

QString ConnectionFolderBox::absolute(const QString& typed, const QString& startFolder)
{
    if (typed.isEmpty() || typed.startsWith(QLatin1Char('/')))
        return typed;
    // Example: "data" typed with start "/srv/app" gives "/srv/app/data". With no start folder, the
    // process's current folder is used.
    QString start = startFolder.isEmpty() ? QDir::currentPath() : startFolder;
    if (!start.endsWith(QLatin1Char('/')))
        start += QLatin1Char('/');
    // Joined, not cleaned: the rest of the text is kept as typed, as an absolute one is.
    return start + typed;
}

QString ConnectionFolderBox::browse(IFolderPicker& folders)
{
    const QString chosen = BrowseForFolder(folders, QString(), QStringLiteral("Select Application Folder :"));
    if (!chosen.isEmpty())
        m_box.setText(chosen);
    return chosen;
}

void ConnectionFolderBox::followStandalone(bool standalone, const QString& applicationFolder,
                                           std::initializer_list<QWidget*> folderControls)
{
    m_box.setEnabled(!standalone);
    for (QWidget* control : folderControls)
        control->setEnabled(!standalone);
    if (standalone)
        m_box.setText(applicationFolder);
}

bool ConnectionFolderBox::takeAbsolute(QString& folder, qsizetype maxStoredLength)
{
    folder = absolute(m_box.text(), m_startFolder);
    // A data-link file is read line by line, and the settings keep one line per value: a line break
    // would cut the connection string in two.
    if (folder.contains(QLatin1Char('\n')) || folder.contains(QLatin1Char('\r'))) {
        m_messages.show(LineBreakText, MsgStyle::Exclamation, QString());
        return false;
    }
    // The engine opens a file below the folder, so the byte limit covers the folder and each
    // piece. Example: "/srv/app" with COMPANYDATA and Larkspur.mdb is measured as
    // "/srv/app/COMPANYDATA/Larkspur.mdb".
    QString tested = folder;
    for (const QString& piece : m_fileBelowFolder)
        tested += QLatin1Char('/') + piece;
    const bool tooLongToOpen = QFile::encodeName(tested).size() > MaxDatabasePathBytes;
    // The stored limit counts only the folder's characters, and the message shows that count
    // whichever limit refused it.
    const bool tooLongToStore = maxStoredLength >= 0 && folder.size() > maxStoredLength;
    if (tooLongToOpen || tooLongToStore) {
        m_messages.show(TooLongText.arg(folder.size()), MsgStyle::Exclamation, QString());
        return false;
    }
    m_box.setText(folder);
    return true;
}

void ConnectionFolderBox::test()
{
    QString folder;
    // An empty box skips the checks and is tested as it is. A non-empty one is checked against the
    // byte limit only.
    if (!m_box.text().isEmpty() && !takeAbsolute(folder, -1))
        return;
    const bool opened = ConnectionTestButton::Click(m_messages, m_box.text(), m_fileBelowFolder);
    // Keeps the text after a failed test and forgets it after a success or an empty box.
    m_failedFolder = opened || m_box.text().isEmpty() ? QString() : m_box.text();
}

bool ConnectionFolderBox::readyToStore(qsizetype maxStoredLength)
{
    QString folder;
    if (!takeAbsolute(folder, maxStoredLength))
        return false;
    // Only the exact folder that last failed leads to the question; any other folder is stored
    // without one.
    if (!m_failedFolder.isEmpty() && folder == m_failedFolder &&
        m_messages.show(StoreFailedText, MsgStyle::YesNoQuestion, QString()) != MsgResult::Yes)
        return false;
    return true;
}
