#pragma once

#include <QFileInfoList>
#include <QRegularExpression>
#include <QStringList>
#include <functional>

// Listing one folder, shared by the folder walks, the samples and the splash's
// pictures. Folder paths in a folder list end in "/".

QString WithTrailingSlash(const QString& folder);
QString JoinPath(const QString& folder, const QString& name);

// The pattern of the files with any of these extensions, as a user types them:
// separated by spaces, commas or semicolons, each as "ods", ".ods" or "*.ods"; "*"
// (or nothing) for every file. "ods xlsx" gives "*.ods;*.xlsx".
QString ExtensionsPattern(const QString& extensions);

// Whether a name matches a pattern of "*" and "?" wildcards (or any of several,
// separated by ";"), in any letter case; "*.*" and "*" match every name.
class NamePattern {
public:
    explicit NamePattern(const QString& pattern);
    bool matches(const QString& name) const {
        return m_everyFile || m_matcher.match(name).hasMatch();
    }

private:
    bool m_everyFile;
    QRegularExpression m_matcher;
};

// An entry of a folder, as a walk needs to know it.
struct FolderEntry {
    QString name;
    bool folder = false; // a folder itself, not a link to one
    bool file = false;   // a regular file, or a link to one
    bool link = false;
    quint64 inode = 0; // the entry's own (a link's, not its target's); 0: not known
    // Asked of the listing: whether a file can be read, looked up in its folder (see
    // UnreadableReason, by its permissions); "" when it can.
    bool looked = false;
    QString unreadable;
};

// One folder's entries in listing order (by name, any letter case), and the names of
// those that are not valid in the file name encoding (see UndecodableNames), which are
// no entries. The folder is read once, and only links and entries of a file system that
// does not tell their kind are looked at one by one, so a folder of 100,000 files costs
// its listing. Through a listing set by SetFolderListing, the entries' inodes are not
// known. Throws OrrindaleError when the folder cannot be read.
struct FolderEntries {
    QList<FolderEntry> entries;
    QStringList undecodable;
};
// readable: each file is looked at for whether it can be read (see FolderEntry), in
// the folder the listing has open, so its path is not walked again for it; the files
// of a folder of thousands are looked at on two threads, half each.
FolderEntries ListFolderEntries(const QString& folder, bool readable = false);

// Names of the files of one folder that match pattern ("*" and "?" wildcards, any
// letter case; "*.*" is every file; several patterns separated by ";"), hidden files
// included, in listing order.
// Throws OrrindaleError when the folder cannot be read.
QStringList ListFolderFiles(const QString& folder, const QString& pattern);

// The entries of one folder matching pattern whose names are not valid in the file
// name encoding: the listings cannot show them (their names would not lead back to
// them), so they are named here, each as it shows with its unreadable bytes replaced.
QStringList UndecodableNames(const QString& folder, const QString& pattern);

// One folder's entries in listing order (by name, any letter case), through the
// listing in use. Throws OrrindaleError when the folder cannot be read.
QFileInfoList ListFolder(const QString& folder);

// The listing is replaceable so tests can make a folder unreadable even when they
// run as root; an empty function restores the default one.
using FolderListing = std::function<QFileInfoList(const QString& folder)>;
QFileInfoList DefaultFolderListing(const QString& folder);
void SetFolderListing(FolderListing listing);
