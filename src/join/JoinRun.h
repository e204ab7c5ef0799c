#pragma once

#include "common/ErrorReport.h"
#include "common/RunState.h"
#include "join/JoinAccount.h"
#include "join/JoinLedger.h"
#include "join/JoinTypes.h"
#include "writing/SheetLayout.h"

#include <QTemporaryDir>
#include <memory>
#include <optional>

class IntermediateFiles;
class InputReader;
class JoinTarget;
class StopFlag;

// One join from its first file to its end, on the calling thread: each listed file is
// read, in order, and handed to the target, the kind of result the request asks for;
// what each file gave is counted for the account. The run goes on past every failed
// step, and ends when it is asked to stop, when its office is lost for good, or when
// its target can store nothing. Intermediate files live in a private folder made for
// the run and removed when it ends; no input file is ever written.
class JoinRun {
public:
    // stop: set from any thread to end the run after the office call under way, without
    // creating anything more: a wait for the office gives up, and rows stop between
    // blocks.
    JoinRun(Calc::Office& office, Prompts& prompts, JoinRequest request, const StopFlag& stop);
    ~JoinRun();
    JoinRun(const JoinRun&) = delete;
    JoinRun& operator=(const JoinRun&) = delete;

    JoinResult execute(const ProgressSink& progress = {});

private:
    int fileCount() const { return static_cast<int>(m_request.paths.size()); }
    ReportStep readStep() const;
    std::unique_ptr<JoinTarget> makeTarget();
    void joinInto(JoinTarget& target);
    bool carryOnAfterOfficeWent(JoinTarget& target, int index);
    bool officeBack(ReportStep step);
    QString checkName(ReportStep step, const QString& input);

    void fileDone(int index, bool gave);
    void stoppedInside(JoinTarget& target, int index);
    void resultLostWithOffice();
    void reportWriting(int index, double share);
    void report(const JoinProgress& progress);

    void endRun(JoinTarget* target);
    void markPartialResult(const QString& why);
    QString whatWasMade();

    Calc::Office& m_office;
    FailureRecorder m_prompts; // the join's prompts, whose failures make the account
    const JoinRequest m_request;
    const InputSheets m_sheets; // the request's, resolved for the mode
    RunState m_state;
    StepRunner m_steps;
    SheetLayout m_layout;
    JoinLedger m_ledger;
    ProgressSink m_progress;
    std::optional<QTemporaryDir> m_folder;
    std::unique_ptr<IntermediateFiles> m_files;
    std::unique_ptr<InputReader> m_reader; // ends before the folder its readers write in
    JoinResult m_result;
};
