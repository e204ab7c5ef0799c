#pragma once

#include "common/MousePointer.h"

#include <QStringList>

class FileListModel;
class Prompts;

// The operations behind the list's buttons and its drop. Each runs its numbered
// steps under the error report of its button.

// "Add Calc File(s)": the open-files dialog; each chosen path is added unchanged.
void AddFilesWithDialog(FileListModel& list, Prompts& prompts);
// "Add All File(s) In Folder": asks for an extension and a folder, adds the tree.
void AddAllFilesInFolder(FileListModel& list, Prompts& prompts, const PointerSink& setPointer);
// "Clear List".
void ClearList(FileListModel& list, Prompts& prompts);
// "Load Sample/Example Files": adds every file of the program folder's Samples.
void LoadSampleFiles(FileListModel& list, Prompts& prompts);
// Files and folders dropped from the desktop, in the dropped order; a folder adds
// every file of its tree.
void AddDroppedPaths(FileListModel& list, Prompts& prompts, const QStringList& paths);

inline const char* const AddFilesDialogTitle =
    "Add File(s) - Use Ctrl & Shift to select multiple files";
QStringList AddFilesDialogFilters();
