#pragma once

#include <QList>
#include <QString>

// What a backup of an application folder holds: its master database and its company folder with
// everything below it, as paths relative to the application folder (and so to the backup folder).
namespace BackupContents {

struct File
{
    QString relative; // "MCLarkspur.mdb", "CompanyData/1/1.mdb"
    qint64 size = 0;
    bool database = false; // copied under its read lock with its journal, and checked as a database
};

struct Listing
{
    QStringList folders; // relative, parents first: "CompanyData", "CompanyData/1"
    QList<File> files;
    qint64 totalBytes = 0;
    // What was passed by, one sentence each naming it: links (never followed), pipes, sockets, devices.
    QStringList skipped;
};

// A name that copies and restores give a file while they write it beside its place (".<name>.XXXXXX" of
// the file operation and of a new company, ".<name>.restoring" and ".<name>.replaced" of a restore): one
// left by a copy killed
// part-way. Backups pass such files by.
bool isLeftover(const QString& name);
// A file named like a database (".mdb" in any case) rather than a journal or any other file.
bool isDatabaseName(const QString& name);
// The rollback journal beside a database file.
QString journalOf(const QString& path);

// What a walk hands what it finds to, as it comes to it. What a visitor throws ends the walk.
class Visitor
{
public:
    virtual ~Visitor() = default;
    // A folder (relative, as in Listing::folders), before its contents.
    virtual void enterFolder(const QString& relative) = 0;
    // The same folder once its contents have been walked.
    virtual void leaveFolder(const QString& relative) { (void)relative; }
    virtual void file(const File& file) = 0;
    // What is passed by, one sentence naming it: links (never followed), pipes, sockets, devices.
    virtual void passBy(const QString& sentence) = 0;
};

// Walks root's backup contents: the master database first, then the company folder depth-first, names
// sorted within each folder so that runs are repeatable. Throws AppError naming the path when root holds no
// master database or a folder cannot be read. Below the company folder, links are never followed and, like
// pipes, sockets and devices, are passed by and named. Journals are left out: each travels with its
// database. Nothing is kept per file: the walk holds the folders on its current path and one folder's
// entries per level, so its memory does not grow with the number of companies.
void walk(const QString& root, Visitor& visitor);

// Walks every file below folder (relative paths, parents first), journals included.
void walkAll(const QString& folder, Visitor& visitor);
// Lists every file below folder as paths relative to it (folders parents first); for checking a backup
// against its manifest. What is neither a folder nor a regular file is named in skipped. The listing holds
// one entry per file and folder (about 100 bytes with a short path), so it grows with the tree.
Listing listAll(const QString& folder);

} // namespace BackupContents
