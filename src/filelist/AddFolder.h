#pragma once

#include "common/FolderListing.h"

#include <QStringList>
#include <functional>

class Prompts;

// Folder walking shared by the folder scan, the drop and the samples. Folder
// paths in a folder list end in "/".

QString BrowseForFolder(Prompts& prompts, const QString& title);

// Appends to folders every subfolder of the folders already in it, level by level
// (breadth first, each level in listing order). Hidden folders and links to folders
// are not visited, and no folder is visited twice. A folder
// that cannot be read is skipped and named in unreadable; the walk goes on.
void CollectSubfolders(QStringList& folders, bool recurse, QStringList* unreadable = nullptr);

// Which files a walk keeps, told by each one's path and entry.
using FileFilter = std::function<bool(const QString& path, const FolderEntry& entry)>;

// Every file of a folder tree matching pattern, the folder's own first, then its
// subfolders' level by level; names starting with "~" are left out, and those keep
// (when given) refuses. Each folder is listed once; with readable, each file is looked
// at for whether it can be read as it is listed (see FolderEntry), which keep sees. The
// entries matching pattern whose names cannot be read as text go to undecodable, when
// given.
QStringList FolderTreeFiles(const QString& folder, const QString& pattern,
                            QStringList* unreadable = nullptr, QStringList* undecodable = nullptr,
                            const FileFilter& keep = {}, bool readable = false);

// Walks run away from the window's thread; closing the window asks every walk under
// way to stop. A stopped walk returns what it found so far.
void StopFolderWalks();
bool FolderWalksStopped();
// A new walk (a new window) starts unstopped.
void ResumeFolderWalks();
