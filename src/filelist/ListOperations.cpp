/*
 * Carries out the list's buttons and drop. Each user-visible action runs as a numbered step of a
 * StepRunner tied to its button's origin, so a step that fails is reported under that button. The
 * folder scan is split into three parts that share a FolderScan: questions, a walk that touches
 * neither the list nor the prompts, then adding with reports. Dropped paths follow the same
 * pattern through DroppedFiles. Both adding parts return without doing anything once the folder
 * walks have been stopped.
 */
#include "filelist/ListOperations.h"

#include "common/AppSettings.h"
#include "common/ErrorReport.h"
#include "common/Errors.h"
#include "common/ProgramFolder.h"
#include "common/Prompts.h"
#include "filelist/AddFolder.h"
#include "filelist/FileListModel.h"

#include <QFileInfo>

namespace {
// Each unreadable folder becomes its own failing step under the given step number, so it is
// reported like any other step failure.
void reportUnreadable(StepRunner& steps, ReportStep step, const QStringList& unreadable) {
    for (const QString& folder : unreadable) {
        steps.step(step, [&] {
            throw OrrindaleError(
                QStringLiteral("The folder %1 cannot be read; its files were left out.")
                    .arg(folder));
        });
    }
}
} // namespace

QStringList AddFilesDialogFilters() {
    // Every spreadsheet the join opens first: Excel and text files too.
    return {QStringLiteral("All Spreadsheets (*.ods *.xlsx *.xls *.xlsm *.csv *.tsv *.txt *.fods "
                           "*.ots *.xltx *.xltm *.xlt *.xlsb *.sxc *.stc *.dif *.slk *.dbf *.uos "
                           "*.numbers)"),
            QStringLiteral("Calc Spreadsheets (*.ods;*.ots;*.sxc;*.stc) (*.ods *.ots *.sxc *.stc)"),
            QStringLiteral("All Files (*.*) (*)")};
}

void AddFilesWithDialog(FileListModel& list, Prompts& prompts) {
    StepRunner steps(prompts, AddFilesSteps::Origin);
    QStringList chosen;
    steps.step(AddFilesSteps::AskForFiles, [&] {
        chosen = prompts.askOpenFileNames(QString::fromUtf8(AddFilesDialogTitle),
                                          AddFilesDialogFilters());
    });
    // An empty list of chosen files is taken as the dialog being cancelled.
    if (chosen.isEmpty()) // cancelled
        return;
    if (chosen.size() == 1) {
        // A single chosen file is added under its own step number, distinct from the step used for
        // each file of a multi-selection.
        steps.step(AddFilesSteps::AddTheOneFile, [&] { list.AddEntry(chosen.first()); });
        return;
    }
    for (const QString& path : std::as_const(chosen))
        steps.step(AddFilesSteps::AddEachFile, [&] { list.AddEntry(path); });
}

std::optional<FolderScan> AskForFolderScan(Prompts& prompts, const PointerSink& setPointer) {
    StepRunner steps(prompts, AddFolderSteps::Origin);
    QString extension;
    steps.step(AddFolderSteps::AskForExtension, [&] {
        extension = prompts.askText(
            QStringLiteral("Enter file extension to load:\r\r(* for all files, ods for all ods "
                           "files, xlsx csv for all xlsx and csv files, etc.)"),
            QStringLiteral("ods"));
    });
    // An empty answer is taken as a cancel, before anything is remembered.
    if (extension.isEmpty()) // cancelled
        return std::nullopt;
    steps.step(AddFolderSteps::RememberExtension,
               [&] { WriteSetting(QStringLiteral("Extension"), extension); });
    QString folder;
    steps.step(AddFolderSteps::AskForFolder,
               [&] { folder = BrowseForFolder(prompts, QStringLiteral("Please select folder:")); });
    if (folder.isEmpty()) // cancelled
        return std::nullopt;
    steps.step(AddFolderSteps::BusyPointer, [&] { setPointer(PointerBusy); });
    FolderScan scan;
    scan.pattern = ExtensionsPattern(extension);
    // The folder gets a trailing "/", as every path in a folder list does.
    steps.step(AddFolderSteps::StartWithFolder,
               [&] { scan.folders.append(WithTrailingSlash(folder)); });
    return scan;
}

FolderScan WalkFolderScan(FolderScan scan) {
    // Subfolders are appended first, level by level, with unreadable ones noted in
    // scan.unreadable; then each folder is listed in that order.
    CollectSubfolders(scan.folders, true, &scan.unreadable);
    for (const QString& each : std::as_const(scan.folders)) {
        if (FolderWalksStopped())
            break;
        // A folder already noted as unreadable is not listed again, so it is reported only once.
        if (scan.unreadable.contains(each))
            continue;
        FolderScan::Listing listing{each, {}, {}};
        try {
            listing.names = ListFolderFiles(each, scan.pattern);
        } catch (const OrrindaleError& e) {
            listing.error = e.description();
        }
        scan.listings.append(listing);
    }
    return scan;
}

void FinishFolderScan(FileListModel& list, Prompts& prompts, const FolderScan& scan,
                      const PointerSink& setPointer) {
    // Returns before any report, added entry or pointer change.
    if (FolderWalksStopped())
        return; // the window is closing
    StepRunner steps(prompts, AddFolderSteps::Origin);
    // Unreadable folders are reported before any file is added.
    reportUnreadable(steps, AddFolderSteps::WalkSubfolders, scan.unreadable);
    for (const FolderScan::Listing& listing : scan.listings) {
        // Nothing is added for a folder that cannot be listed.
        if (!listing.error.isEmpty()) {
            steps.step(AddFolderSteps::ListFiles, [&] { throw OrrindaleError(listing.error); });
            continue;
        }
        for (const QString& name : listing.names) {
            if (name.startsWith(QLatin1Char('~'))) // the office's lock files
                continue;
            steps.step(AddFolderSteps::AddFile,
                       [&] { list.AddEntry(JoinPath(listing.folder, name)); });
        }
    }
    // The pointer goes back to normal as the last step, after every file has been added.
    steps.step(AddFolderSteps::DefaultPointer, [&] { setPointer(PointerDefault); });
}

void AddAllFilesInFolder(FileListModel& list, Prompts& prompts, const PointerSink& setPointer) {
    // All three parts run in turn on the caller's thread.
    if (const std::optional<FolderScan> scan = AskForFolderScan(prompts, setPointer))
        FinishFolderScan(list, prompts, WalkFolderScan(*scan), setPointer);
}

void ClearList(FileListModel& list, Prompts& prompts) {
    StepRunner steps(prompts, ClearListSteps::Origin);
    steps.step(ClearListSteps::Clear, [&] { list.clear(); });
}

void LoadSampleFiles(FileListModel& list, Prompts& prompts) {
    StepRunner steps(prompts, SampleFilesSteps::Origin);
    const QString samples = ProgramFolder() + QStringLiteral("/Samples");
    QStringList names;
    // A missing Samples folder adds nothing, silently; the question is still asked.
    if (QFileInfo(samples).isDir())
        steps.step(SampleFilesSteps::ListSamples,
                   [&] { names = ListFolderFiles(samples, QStringLiteral("*.*")); });
    // The listed names are joined to the Samples path; each is added as its own step.
    for (const QString& name : std::as_const(names))
        steps.step(SampleFilesSteps::AddSample,
                   [&] { list.AddEntry(samples + QLatin1Char('/') + name); });
    // open stays false when the question's step fails, so no folder is opened then.
    bool open = false;
    steps.step(SampleFilesSteps::AskToOpenFolder, [&] {
        open = prompts.askYesNo(QStringLiteral(
            "Would you like this software to open the folder where these sample files are stored "
            "(so that you can view them before working with them)?"));
    });
    if (open)
        steps.step(SampleFilesSteps::OpenFolder,
                   [&] { prompts.openUrl(QUrl::fromLocalFile(samples + QLatin1Char('/'))); });
}

DroppedFiles WalkDroppedPaths(const QStringList& paths) {
    DroppedFiles dropped;
    // Paths are handled in the dropped order, and the files of a folder's tree go in where that
    // folder stood.
    for (const QString& path : paths) {
        // A folder is never a join input: it is always scanned, hidden or not.
        if (!QFileInfo(path).isDir()) {
            // Any path that is not a folder, a missing one included, is added unchanged.
            dropped.files.append(path);
            continue;
        }
        // Unreadable folders from every dropped folder collect in one list.
        dropped.files += FolderTreeFiles(path, QStringLiteral("*.*"), &dropped.unreadable);
        // The stop is checked after each dropped folder; the files found so far are kept.
        if (FolderWalksStopped())
            break;
    }
    return dropped;
}

void AddDroppedFiles(FileListModel& list, Prompts& prompts, const DroppedFiles& dropped) {
    if (FolderWalksStopped())
        return; // the window is closing
    for (const QString& file : dropped.files)
        list.AddEntry(file);
    // One message names every unreadable folder, one per line.
    if (!dropped.unreadable.isEmpty()) {
        prompts.showMessage(QStringLiteral("These folders could not be read; their files were "
                                           "not added:\n") +
                            dropped.unreadable.join(QLatin1Char('\n')));
    }
}

void AddDroppedPaths(FileListModel& list, Prompts& prompts, const QStringList& paths) {
    AddDroppedFiles(list, prompts, WalkDroppedPaths(paths));
}
