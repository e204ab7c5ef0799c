#pragma once

// Where an error report says a failed step happened: "in <prefix><object>.<routine>
// at line <step>". Users quote these in the screenshots they send, and support staff
// find the step by them, so they never change. Every routine that reports has one
// table here; it reads as the routine's steps, in order.

// Its names are string literals (a StepRunner keeps them without a copy).
struct ReportOrigin {
    const char16_t* object;
    const char16_t* routine;
};

// A step's number, as a report names it ("at line 122"): one of the tables below.
struct ReportStep {
    int number = 0;
    friend constexpr bool operator==(ReportStep, ReportStep) = default;
};

// "Add Calc File(s)": the open-files dialog.
namespace AddFilesSteps {
inline constexpr ReportOrigin Origin{u"Form1", u"PushButton1_Click"};
inline constexpr ReportStep AskForFiles{108};
inline constexpr ReportStep AddTheOneFile{118};
inline constexpr ReportStep AddEachFile{132};
} // namespace AddFilesSteps

// "Add All File(s) In Folder": an extension, a folder, its whole tree.
namespace AddFolderSteps {
inline constexpr ReportOrigin Origin{u"Form1", u"PushButton4_Click"};
inline constexpr ReportStep AskForExtension{100};
inline constexpr ReportStep RememberExtension{104};
inline constexpr ReportStep AskForFolder{106};
inline constexpr ReportStep BusyPointer{110};
inline constexpr ReportStep StartWithFolder{112};
inline constexpr ReportStep WalkSubfolders{114}; // also each subfolder that cannot be read
inline constexpr ReportStep ListFiles{120};
inline constexpr ReportStep AddFile{128};
inline constexpr ReportStep DefaultPointer{132};
} // namespace AddFolderSteps

// "Clear List".
namespace ClearListSteps {
inline constexpr ReportOrigin Origin{u"Form1", u"PushButton6_Click"};
inline constexpr ReportStep Clear{100};
} // namespace ClearListSteps

// "Load Sample/Example Files".
namespace SampleFilesSteps {
inline constexpr ReportOrigin Origin{u"Form1", u"PushButton7_Click"};
inline constexpr ReportStep ListSamples{100};
inline constexpr ReportStep AddSample{104};
inline constexpr ReportStep AskToOpenFolder{106};
inline constexpr ReportStep OpenFolder{108};
} // namespace SampleFilesSteps

// The export of one input file, sheet by sheet, through the office's CSV filter.
namespace ExportSteps {
inline constexpr ReportOrigin Origin{u"Calc", u"SaveCalcToCSV"};
inline constexpr ReportStep ReachOffice{100};
inline constexpr ReportStep CreateDesktop{102};
inline constexpr ReportStep LoadInput{104};
// A damaged input, a CSV input's rows past the sheet's last.
inline constexpr ReportStep CheckWholeInput{105};
inline constexpr ReportStep CreateDispatcher{106};
inline constexpr ReportStep GetController{108};
inline constexpr ReportStep GetFrame{110};
inline constexpr ReportStep CheckDocument{112};
inline constexpr ReportStep ReadSheetNames{114};
// for each sheet:
inline constexpr ReportStep JumpArguments{116};
inline constexpr ReportStep JumpToSheet{118};
inline constexpr ReportStep FilterName{120};
inline constexpr ReportStep FilterOptions{122};
inline constexpr ReportStep SelectionOnly{124};
inline constexpr ReportStep CheckInputName{128}; // an input name without extension is reported here
inline constexpr ReportStep StoreSheet{130};
inline constexpr ReportStep ReadSheetText{132};
inline constexpr ReportStep KeepSheetText{134};
// after the sheets:
inline constexpr ReportStep CloseInput{140};
} // namespace ExportSteps

// The reading of one input file's cells as the office holds them, sheet by sheet, for
// a join that keeps the cells' types.
namespace TypedReadSteps {
inline constexpr ReportOrigin Origin{u"Calc", u"ReadCalcCells"};
inline constexpr ReportStep ReachOffice{100};
inline constexpr ReportStep CreateDesktop{102};
inline constexpr ReportStep LoadInput{104};
// A damaged input, a CSV input's rows past the sheet's last.
inline constexpr ReportStep CheckWholeInput{105};
inline constexpr ReportStep ReadSheetNames{106};
inline constexpr ReportStep ReadSheet{108}; // for each sheet
inline constexpr ReportStep CloseInput{110};
} // namespace TypedReadSteps

// "Start Joining": the join, in either mode.
namespace JoinSteps {
inline constexpr ReportOrigin Origin{u"Form1", u"PushButton2_Click"};

// The result document: reach the office, its desktop, a new spreadsheet.
struct ResultDocumentSteps {
    ReportStep reachOffice;
    ReportStep createDesktop;
    ReportStep createDocument;
};

// Lines 100 and 106 (the busy pointer) and 286 and 288 (the pointer back, "No files
// added.") were the join's until the window took them over: they stay unused, so no
// report ever names another step by their number.
inline constexpr ReportStep MakePrivateFolder{110};

// One new sheet: the result document (OneSheetResult), then each file exported
// and its rows written below the previous file's. Lines 140, 146 and 160 were the
// steps of a staging file the rows no longer pass through: they stay unused, so no
// report ever names another step by their number.
// The export, also reaching the office again after it went away.
inline constexpr ReportStep OneSheetExport{122};
inline constexpr ReportStep OneSheetCheckName{124};
inline constexpr ReportStep OneSheetFirstSheet{158};
inline constexpr ReportStep OneSheetWriteRows{176};    // and writing a CSV result
inline constexpr ReportStep OneSheetWriteHeader{178};  // keeping one header row
inline constexpr ReportStep OneSheetColumnWidths{180}; // keeping the cells' types
inline constexpr ReportStep OneSheetRemoveSecondDefault{184};
inline constexpr ReportStep OneSheetRemoveOtherDefaults{186};

// One new workbook, a sheet per file. Lines 218, 224 and 242 stay unused, as above.
// The export, also reaching the office again, and the new document then.
inline constexpr ReportStep WorkbookExport{204};
inline constexpr ReportStep WorkbookCheckName{206};
inline constexpr ReportStep WorkbookFreeSheetName{232};
inline constexpr ReportStep WorkbookInsertSheet{236};
inline constexpr ReportStep WorkbookFindSheet{238};
inline constexpr ReportStep WorkbookCopySheet{246}; // keeping the cells' types
inline constexpr ReportStep WorkbookWriteRows{256};

inline constexpr ReportStep Done{282};
inline constexpr ReportStep ResetProgress{284};

inline constexpr ResultDocumentSteps OneSheetResult{{152}, {154}, {156}};
inline constexpr ResultDocumentSteps WorkbookResult{{192}, {194}, {196}};
// The default sheets of the new workbook are removed at the end, first, second, others.
inline constexpr ReportStep WorkbookRemoveDefault[] = {{272}, {274}, {276}};
} // namespace JoinSteps
