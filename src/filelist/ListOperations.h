#pragma once

#include "common/MousePointer.h"

#include <QList>
#include <QStringList>
#include <optional>

class FileListModel;
class Prompts;

// The operations behind the list's buttons and its drop. Each runs its numbered
// steps under the error report of its button.

// "Add Calc File(s)": the open-files dialog; each chosen path is added unchanged.
void AddFilesWithDialog(FileListModel& list, Prompts& prompts);
// "Add All File(s) In Folder": asks for an extension and a folder, adds the tree.
void AddAllFilesInFolder(FileListModel& list, Prompts& prompts, const PointerSink& setPointer);

// The same in three parts, so that the walk, which may take long, can run on a thread
// of its own while the window stays alive: the questions (on the window's thread;
// nothing when cancelled), the walk (any thread: it touches neither the list nor the
// prompts), and the adding with its reports (on the window's thread again).
struct FolderScan {
    QString pattern;
    QStringList folders;    // the chosen folder, then its subfolders level by level
    QStringList unreadable; // subfolders that could not be read
    struct Listing {
        QString folder;
        QStringList names; // its files matching the pattern, in listing order
        QString error;     // why it could not be listed, if it could not
    };
    QList<Listing> listings;
};
std::optional<FolderScan> AskForFolderScan(Prompts& prompts, const PointerSink& setPointer);
FolderScan WalkFolderScan(FolderScan scan);
void FinishFolderScan(FileListModel& list, Prompts& prompts, const FolderScan& scan,
                      const PointerSink& setPointer);
// "Clear List".
void ClearList(FileListModel& list, Prompts& prompts);
// "Load Sample/Example Files": adds every file of the program folder's Samples.
void LoadSampleFiles(FileListModel& list, Prompts& prompts);
// Files and folders dropped from the desktop, in the dropped order; a folder adds
// every file of its tree.
void AddDroppedPaths(FileListModel& list, Prompts& prompts, const QStringList& paths);

// The same in two parts: the walk (any thread), then the adding (the window's thread).
struct DroppedFiles {
    QStringList files;
    QStringList unreadable;
};
DroppedFiles WalkDroppedPaths(const QStringList& paths);
void AddDroppedFiles(FileListModel& list, Prompts& prompts, const DroppedFiles& dropped);

inline const char* const AddFilesDialogTitle =
    "Add File(s) - Use Ctrl & Shift to select multiple files";
QStringList AddFilesDialogFilters();
