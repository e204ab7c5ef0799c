#pragma once

#include "common/FolderListing.h"
#include "join/JoinAccount.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>
#include <sys/types.h>

class QTextStream;

// A file as the system knows it: the same file has the same device and inode,
// whatever path, link or "." and ".." lead to it.
struct FileIdentity {
    explicit FileIdentity(const QString& path);
    bool sameAs(const FileIdentity& other) const;
    // Whether a folder's entry could be this file, from what the listing tells: its
    // inode, or (this file not being there yet) its name; a link could be any.
    bool couldBe(const FolderEntry& entry) const;

    QString path;
    QString canonicalPath; // of a file that is not there (yet)
    dev_t device = 0;
    ino_t inode = 0;
    bool exists = false;
};

struct CollectedFiles {
    QStringList files;
    QStringList named; // those the arguments name themselves, not found in a folder
    // Of each file, whether a folder scan looked whether it can be read (a file named
    // is looked at by ReadableInputs); of those, the ones that cannot, and why.
    QList<bool> looked;
    QHash<QString, QString> refused;
};

// The files the arguments name, in order: a file as given, a folder's whole tree
// (files matching extension, "" or "*" for every file, hidden ones left out), "-" for
// the paths of in: one per line, or separated by NUL characters (find -print0) when
// nullSeparated or when in holds any. Each folder that cannot be read, and each file in one whose
// name is not UTF-8, gets a line on err and counts as a failure. A file a folder scan
// finds that is one the join writes (the output, the report) is never an input.
CollectedFiles CollectInputFiles(const QStringList& arguments, const QString& extension,
                                 const QList<FileIdentity>& written, QTextStream& in,
                                 QTextStream& err, int& failures, bool nullSeparated = false);

// The inputs that can be read, regular files all (told by one look at each: a file
// that turns out unreadable all the same is told by the join); each one that cannot gets one line
// on err naming it with the system's reason (or "not a regular file"), and counts as a
// failure, and is added to unreadable.
QStringList ReadableInputs(const CollectedFiles& collected, QTextStream& err, int& failures,
                           QList<NotJoined>& unreadable);
