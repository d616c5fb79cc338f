#pragma once

#include "base/FileUse.h"
#include "platform/fileop/CopyPlan.h"
#include "platform/fileop/FileOperation.h"
#include "platform/fileop/FilesystemSync.h"

#include <QList>
#include <QPair>
#include <QString>

class IFileOperationUi;

// One copy request carried out: questions, folders, files in chunks with progress, then the sync. The tree
// is walked twice (see CopyPlan): once to look at everything the copy would do, then to copy; neither walk
// keeps anything per file.
class CopyJob
{
public:
    CopyJob(IFileOperationUi& ui, int flags, qint64 chunkSize);
    FileOpResult run(const QString& source, const QString& target);

private:
    class Survey;
    class Writer;

    // Walks the tree once before anything is written: the total for the progress, the first conflict and
    // the first file the copy would replace that another program uses.
    FileOpResult survey(const CopyPlan& plan, Survey& found);
    FileOpResult createTargetFolders(const QStringList& folders);
    FileOpResult copyFolder(const CopyPlan::Item& item);
    FileOpResult copyFile(const CopyPlan::Item& item);
    FileOpResult copyData(class FileCopier& copier, const QString& source, const QString& target);
    // Lets events run; false when the user pressed Cancel.
    bool keepGoing(const QString& current);
    // Gives the folders this copy made on the current path the source's mode and times, deepest first:
    // only the folder whose target is only (when this copy made it), or all of them when only is empty.
    void restoreFolderAttributes(const QString& only = {});

    IFileOperationUi& m_ui;
    int m_flags;
    qint64 m_chunkSize;
    bool m_replaceAll = false;
    qint64 m_done = 0;
    qint64 m_total = 0;
    FilesystemSync m_sync;
    FileUse::OpenFiles m_openElsewhere; // taken once, before the first file is written
    // (source, target) of the folders this copy made on the walk's current path, outermost first.
    QList<QPair<QString, QString>> m_newFolders;
};
