#pragma once

// Where an error report says a failed step happened: "in <prefix><object>.<routine>
// at line <step>". Users quote these in the screenshots they send, and support staff
// find the step by them, so they never change. Every routine that reports has one
// table here; it reads as the routine's steps, in order.

struct ReportOrigin {
    const char16_t* object;
    const char16_t* routine;
};

// "Add Calc File(s)": the open-files dialog.
namespace AddFilesSteps {
inline constexpr ReportOrigin Origin{u"Form1", u"PushButton1_Click"};
enum : int {
    AskForFiles = 108,
    AddTheOneFile = 118,
    AddEachFile = 132,
};
} // namespace AddFilesSteps

// "Add All File(s) In Folder": an extension, a folder, its whole tree.
namespace AddFolderSteps {
inline constexpr ReportOrigin Origin{u"Form1", u"PushButton4_Click"};
enum : int {
    AskForExtension = 100,
    RememberExtension = 104,
    AskForFolder = 106,
    BusyPointer = 110,
    StartWithFolder = 112,
    WalkSubfolders = 114, // also each subfolder that cannot be read
    ListFiles = 120,
    AddFile = 128,
    DefaultPointer = 132,
};
} // namespace AddFolderSteps

// "Clear List".
namespace ClearListSteps {
inline constexpr ReportOrigin Origin{u"Form1", u"PushButton6_Click"};
enum : int {
    Clear = 100,
};
} // namespace ClearListSteps

// "Load Sample/Example Files".
namespace SampleFilesSteps {
inline constexpr ReportOrigin Origin{u"Form1", u"PushButton7_Click"};
enum : int {
    ListSamples = 100,
    AddSample = 104,
    AskToOpenFolder = 106,
    OpenFolder = 108,
};
} // namespace SampleFilesSteps

// The export of one input file, sheet by sheet, through the office's CSV filter.
namespace ExportSteps {
inline constexpr ReportOrigin Origin{u"Calc", u"SaveCalcToCSV"};
enum : int {
    ReachOffice = 100,
    CreateDesktop = 102,
    LoadInput = 104,
    CheckWholeInput = 105, // a damaged input, a CSV input's rows past the sheet's last
    CreateDispatcher = 106,
    GetController = 108,
    GetFrame = 110,
    CheckDocument = 112,
    ReadSheetNames = 114,
    // for each sheet:
    JumpArguments = 116,
    JumpToSheet = 118,
    FilterName = 120,
    FilterOptions = 122,
    SelectionOnly = 124,
    CheckInputName = 128, // an input name without extension is reported here
    StoreSheet = 130,
    ReadSheetText = 132,
    KeepSheetText = 134,
    // after the sheets:
    CloseInput = 140,
};
} // namespace ExportSteps

// The reading of one input file's cells as the office holds them, sheet by sheet, for
// a join that keeps the cells' types.
namespace TypedReadSteps {
inline constexpr ReportOrigin Origin{u"Calc", u"ReadCalcCells"};
enum : int {
    ReachOffice = 100,
    CreateDesktop = 102,
    LoadInput = 104,
    CheckWholeInput = 105, // a damaged input, a CSV input's rows past the sheet's last
    ReadSheetNames = 106,
    ReadSheet = 108, // for each sheet
    CloseInput = 110,
};
} // namespace TypedReadSteps

// "Start Joining": the join, in either mode.
namespace JoinSteps {
inline constexpr ReportOrigin Origin{u"Form1", u"PushButton2_Click"};

// The result document: reach the office, its desktop, a new spreadsheet.
struct ResultDocumentSteps {
    int reachOffice;
    int createDesktop;
    int createDocument;
};

enum : int {
    // Lines 100 and 106 (the busy pointer) and 286 and 288 (the pointer back, "No files
    // added.") were the join's until the window took them over: they stay unused, so no
    // report ever names another step by their number.
    MakePrivateFolder = 110,

    // One new sheet: the result document (OneSheetResult), then each file exported
    // and its rows written below the previous file's. Lines 140, 146 and 160 were the
    // steps of a staging file the rows no longer pass through: they stay unused, so no
    // report ever names another step by their number.
    OneSheetExport = 122, // also reaching the office again after it went away
    OneSheetCheckName = 124,
    OneSheetFirstSheet = 158,
    OneSheetWriteRows = 176,    // and writing a CSV result
    OneSheetWriteHeader = 178,  // keeping one header row
    OneSheetColumnWidths = 180, // keeping the cells' types
    OneSheetRemoveSecondDefault = 184,
    OneSheetRemoveOtherDefaults = 186,

    // One new workbook, a sheet per file. Lines 218, 224 and 242 stay unused, as above.
    WorkbookExport = 204, // also reaching the office again, and the new document then
    WorkbookCheckName = 206,
    WorkbookFreeSheetName = 232,
    WorkbookInsertSheet = 236,
    WorkbookFindSheet = 238,
    WorkbookCopySheet = 246, // keeping the cells' types
    WorkbookWriteRows = 256,

    Done = 282,
    ResetProgress = 284,
};

inline constexpr ResultDocumentSteps OneSheetResult{152, 154, 156};
inline constexpr ResultDocumentSteps WorkbookResult{192, 194, 196};
// The default sheets of the new workbook are removed at the end, first, second, others.
inline constexpr int WorkbookRemoveDefault[] = {272, 274, 276};
} // namespace JoinSteps
