#pragma once

#include "common/ReportOrigins.h"
#include "common/RunState.h"

#include <QString>
#include <functional>
#include <optional>

class Prompts;

// Where reports ask users to send their screenshot.
inline constexpr char16_t SupportAddress[] = u"support@velmora.example";

// The text of the "Application Error" box. outfile is given only by the sheet
// export, whose reports carry the file it was writing.
QString ErrorReportText(const QString& object, const QString& procedure, ReportStep step,
                        const QString& description,
                        const std::optional<QString>& outfile = std::nullopt);

// One failed step, as the runner hands it to the prompts.
struct StepFailure {
    QString object;
    QString procedure;
    ReportStep step;
    QString description;
    std::optional<QString> outfile;
    QString subject;         // the input file the step worked on, when there is one
    QString plainReason;     // a few plain words when the input itself cannot be joined
    bool officeAway = false; // the office went away in the step (see RunState)
    bool goingOn = false;    // a notice the work goes on after (see GoingOnNotice)

    QString reportText() const {
        return ErrorReportText(object, procedure, step, description, outfile);
    }
};

void ShowErrorReport(Prompts& prompts, const QString& object, const QString& procedure,
                     ReportStep step, const QString& description,
                     const std::optional<QString>& outfile = std::nullopt);

// Runs an operation's numbered steps under one error trap: a step that throws is
// reported with its line number and the operation goes on with the next step.
class StepRunner {
public:
    StepRunner(Prompts& prompts, QString object, QString procedure);
    // state: the work's own, which the steps write into; none given, the runner keeps
    // one of its own.
    StepRunner(Prompts& prompts, const ReportOrigin& origin, RunState* state = nullptr);
    StepRunner(const StepRunner&) = delete;
    StepRunner& operator=(const StepRunner&) = delete;

    // The sheet export adds the URL it was writing to every report; set it once
    // the URL is known. Only runners that called this add the "outfile: " line, and
    // only once it is not empty.
    void setOutfile(const QString& outfile) { m_outfile = outfile; }
    // The input file the following steps work on; "" for none.
    void setSubject(const QString& path) { m_subject = path; }

    // Once the office went away in a step, it is reported once and the later steps are
    // not tried (each would only fail the same way) until the office is reached again.
    bool officeAway() const { return m_state.isOfficeAway(); }
    void officeReached() { m_state.officeBack(); }
    // Once a step gave up a wait because the work was asked to stop, the later steps
    // are not tried either; nothing of it is reported.
    bool stopped() const { return m_state.hasGivenUpWaiting(); }

    // Runs one step; true when it finished without throwing.
    bool step(ReportStep step, const std::function<void()>& body);

    int failureCount() const { return m_failures; }

private:
    Prompts& m_prompts;
    QString m_object;
    QString m_procedure;
    std::optional<QString> m_outfile;
    QString m_subject;
    int m_failures = 0;
    RunState m_ownState;
    RunState& m_state;
};
