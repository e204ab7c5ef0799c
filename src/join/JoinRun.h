#pragma once

#include "common/ErrorReport.h"
#include "common/ReportOrigins.h"
#include "reading/IntermediateFiles.h"
#include "join/JoinAccount.h"
#include "join/JoinDriver.h"
#include "reading/ReadAhead.h"
#include "writing/SheetLayout.h"
#include "writing/TypedWriter.h"

#include <QMap>
#include <QSet>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <optional>

// One join from start to end: its steps and the state they share. Its parts live in
// files of their own: the run and the reading of inputs (JoinRun.cpp), the result
// document (ResultDocument.cpp), the one-sheet joins (OneSheetJoin.cpp) and the
// workbook joins (WorkbookJoin.cpp).
class JoinRun {
public:
    JoinRun(Calc::Office& office, Prompts& prompts, StopFlag& stop, const JoinOptions& options,
            const QString& resultFile, bool keepHidden, const JoinDriver::OfficeFactory& makeReader,
            const QStringList& paths, const ProgressSink& progress, const PointerSink& pointer);

    JoinDriver::Result execute(JoinMode mode);

private:
    // The run: JoinRun.cpp
    int fileCount() const { return static_cast<int>(m_paths.size()); }
    JoinDriver::Result finish();
    QString whatWasMade(JoinMode mode);
    void markPartialResult(const QString& why);
    void report(const JoinProgress& progress);
    void reportFileDone(int index);
    void fileDone(int index, bool contributed);
    void reportWriting(int index, double share);
    void documentLost();
    void notJoinedBecause(int index, const QString& reason);
    // How the run ends: it runs until it is asked to stop (which always counts) or its
    // office is lost for good.
    enum class RunEnd { Running, Stopped, OfficeLost };
    void end(RunEnd how) {
        if (how == RunEnd::Stopped || m_end == RunEnd::Running)
            m_end = how;
    }
    bool stopped() const { return m_end == RunEnd::Stopped; }
    bool officeLostForGood() const { return m_end == RunEnd::OfficeLost; }
    bool stopNow();
    bool keepGoing() { return !stopNow() && m_end == RunEnd::Running; }
    bool officeGone() const { return m_officeGone || m_steps.officeLost(); }
    bool officeBack(int line);
    QString sheetNameSource(int line, const QString& input);

    // Reading the inputs, here or by reader offices: JoinRun.cpp
    void startReaders(JoinMode mode);
    std::optional<ReadAhead::ReadFile> readAhead(int index);
    template <typename Outcome>
    Outcome readInput(int line, int index, const std::function<Outcome()>& readHere);
    ExportOutcome exportFile(int line, int index, const QString& path);
    TypedReadOutcome readTyped(int line, int index, SheetChoice sheets,
                               const TypedBlockSink& sink = {});

    // The result document: ResultDocument.cpp
    void createResultDocument(const JoinSteps::ResultDocumentSteps& lines);
    void undoAgain();
    void presentResult();
    void removeDefaultSheet(int line, int index);
    void removeOtherDefaultSheets(); // of a one-sheet join: all but the first
    bool startNewDocument(int index, int line, const JoinSteps::ResultDocumentSteps& lines,
                          const char* written);
    std::shared_ptr<Calc::Sheet> firstSheet();
    QString freeSheetName(const QString& wanted);
    QString sheetNameFor(const QString& sheetSource, const QString& input);

    // The one-sheet joins: OneSheetJoin.cpp
    void joinIntoOneSheet();
    void joinIntoResultFile();
    void joinTypedIntoOneSheet();
    std::unique_ptr<TypedWriter> firstSheetWriter();

    // The workbook joins: WorkbookJoin.cpp
    void joinIntoWorkbook();
    void joinIntoWorkbookFile();
    void reportPastLastSheet();
    void joinFileIntoWorkbook(int index, const QString& input);
    std::shared_ptr<Calc::Sheet> newFileSheet(int index, const QString& sheetName);
    void removeDefaultSheets();
    void copyLastSheetIntoWorkbook(int index, const QString& input);

    Calc::Office& m_office;
    FailureRecorder m_prompts; // the join's prompts, whose failures make the account
    StopFlag& m_stop;
    const JoinDriver::OfficeFactory& m_makeReader;
    const QStringList m_paths;
    const ProgressSink& m_progress;
    const PointerSink& m_pointer;
    StepRunner m_steps;
    std::optional<QTemporaryDir> m_folder;
    std::optional<IntermediateFiles> m_files;
    std::optional<ReadAhead> m_readAhead; // ends before the folder its readers write in
    QStringList m_defaultSheets;
    int m_fileSheets = 0;           // the sheets made for files in the result document
    int m_sheetLimit = 0;           // how many sheets a workbook holds; 0 until asked
    QList<int> m_pastLastSheet;     // the files whose sheet a full workbook could not take
    QSet<QString> m_fileSheetNames; // the sheets of a workbook file, case folded
    const JoinOptions m_options;
    const QString m_resultFile;
    const bool m_keepHidden;
    SheetLayout m_layout;
    int m_exportFailures = 0;
    RunEnd m_end = RunEnd::Running;
    bool m_officeGone = false; // during the file being read; the office may come back
    JoinDriver::Result m_result;
    int m_documentsLost = 0;        // result documents that went with the office
    QList<int> m_inDocument;        // the files whose cells the result document holds
    QMap<int, NotJoined> m_account; // the files not joined, by their place in the list
};
