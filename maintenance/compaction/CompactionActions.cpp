/*
 * Runs the compaction page's two buttons. Choosing a file clears both size labels, fills the file
 * box from the module's file-open dialog and shows the file's size. Compacting asks first, refuses
 * an empty file box, and runs CompactDatabaseFile under a busy pointer. Its success message
 * follows LastCompactOK, which that call sets.
 */
#include "maintenance/compaction/ComprimirAccess2000.h"

#include "platform/BusyPointer.h"

#include <QLabel>
#include <QLineEdit>

namespace ComprimirAccess2000 {

void cmdSelectFile(Module& module, const CompactionPage& page)
{
    // A cancelled dialog empties the file box, so clearing the labels first leaves no size from an
    // earlier file.
    page.lblFinalSize.setText(QString());
    page.lblOriginalSize.setText(QString());
    page.txtCompactFileName.setText(
        OpenFileDialog(module, QStringLiteral("Select Access DataBase to Optimize (Compact)"),
                       QStringLiteral("Access Databases|*.mdb"), QStringLiteral("*.mdb")));
    if (!page.txtCompactFileName.text().isEmpty())
        page.lblOriginalSize.setText(FileSizeText(page.txtCompactFileName.text()));
}

void cmdCompactDatabase(Module& module, const CompactionPage& page)
{
    if (module.messages.show(QStringLiteral("Do you want to compact Database ? "), MsgStyle::YesNoQuestion,
                             QStringLiteral("Question")) == MsgResult::No)
        return;
    if (page.txtCompactFileName.text().isEmpty()) {
        module.messages.show(QStringLiteral("Choose Database file before compact!!!"), MsgStyle::Critical,
                             QStringLiteral("Error"));
        return;
    }
    BusyPointer busy(module.pointer);
    const QString path = page.txtCompactFileName.text();
    CompactDatabaseFile(module, path, page.TxtPassword.text(), &page.TxtPassword);
    // The size is read again whether or not the file was replaced, so an untouched original shows
    // its own size.
    page.lblFinalSize.setText(FileSizeText(path));
    // The busy pointer is dropped before the message box appears.
    busy.release();
    if (module.LastCompactOK)
        module.messages.show(QStringLiteral("Compact Database Completed..."), MsgStyle::Information,
                             QStringLiteral("Information"));
}

} // namespace ComprimirAccess2000
