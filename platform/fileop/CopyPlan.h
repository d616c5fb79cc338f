#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// What one copy request means on disk: the target folders to create first, then a walk of every folder and
// file to write, parents before their contents. The request is resolved before anything is written, so that
// a missing source or an impossible request is reported with nothing touched.
//
// The walk lists nothing ahead: it holds the folders on its current path and, for each of them, that
// folder's entry names, and hands each item to a visitor as it comes to it. Memory stays the same however
// many files the tree holds; a caller that needs to look at everything first walks twice.
//
// The copy stays inside the tree it was given. The source as written (a file, a folder, or the folder a
// pattern is matched in) is taken as it is, a link leading to what it names; below it, and among a
// pattern's matches, links are never followed: a link to "/", to a folder above or to itself would take
// the copy out of the tree or round in a circle, and one to a file could bring a file from anywhere in.
// Such links, pipes, sockets and devices are passed by without being opened and named to the visitor.
struct CopyPlan
{
    struct Item
    {
        QString source;
        QString target;
        bool folder = false;
        qint64 size = 0; // file data, journal included
        QString journal; // "<source>-journal" when the database's rollback journal travels with it
        qint64 journalSize = 0;
    };

    // What the walk hands its items to. A visitor that returns false ends the walk there.
    class Visitor
    {
    public:
        virtual ~Visitor() = default;
        // A folder, before its contents, or a file.
        virtual bool visit(const Item& item) = 0;
        // A folder once its contents have been walked (not when the walk ended inside it).
        virtual bool leave(const Item& folder)
        {
            (void)folder;
            return true;
        }
        // What the copy passes by, one sentence naming it; everything else is visited.
        virtual void passBy(const QString& sentence) = 0;
    };

    // Where the walk starts: the source as written, or each of a pattern's matches.
    struct Root
    {
        QString source;
        QString target;
        bool followLink = false; // only the source as written is taken as what its link names
    };

    QString missingSource;       // set when the source (or a pattern's folder) does not exist
    QString invalid;             // set when the request cannot be carried out; a sentence for the user
    QStringList foldersToCreate; // missing folders on the target's path, outermost first
    QList<Root> roots;           // one, or the entries of the pattern's folder that match it

    static CopyPlan make(const QString& source, const QString& target);
    // Walks the tree depth-first, entries in the order their folder lists them. False when the visitor
    // ended the walk.
    bool walk(Visitor& visitor) const;
    // Why the item cannot be copied as planned (onto itself, a folder into itself, a file and a folder in
    // each other's place), or empty when it can.
    static QString conflictOf(const Item& item);
    // The journal name of a database file.
    static QString journalOf(const QString& file) { return file + QStringLiteral("-journal"); }
};
