#include "common/ErrorReport.h"

#include "common/Errors.h"
#include "common/Prompts.h"

namespace {
// The location prefix is the project name and build date the reports have always carried;
// support staff recognise reports by it.
const QString LocationPrefix = QStringLiteral("in Tolvane11/7/2013.");
} // namespace

QString ErrorReportText(const QString& object, const QString& procedure, ReportStep step,
                        const QString& description, const std::optional<QString>& outfile) {
    QString text = description;
    text += QStringLiteral("\r\n");
    text += LocationPrefix + object + QLatin1Char('.') + procedure + QLatin1Char(' ');
    text += QStringLiteral("at line ") + QString::number(step.number);
    text += QStringLiteral("\r\r");
    text += QStringLiteral("Please email screenshot of this message to ") +
            QString::fromUtf16(SupportAddress);
    // A report names the file being written only once there is one: an empty field
    // tells nothing.
    if (outfile && !outfile->isEmpty())
        text += QStringLiteral("\r\noutfile: ") + *outfile;
    return text;
}

void ShowErrorReport(Prompts& prompts, const QString& object, const QString& procedure,
                     ReportStep step, const QString& description,
                     const std::optional<QString>& outfile) {
    prompts.showErrorReport(ErrorReportText(object, procedure, step, description, outfile));
}

StepRunner::StepRunner(Prompts& prompts, QString object, QString procedure)
    : m_prompts(prompts), m_object(std::move(object)), m_procedure(std::move(procedure)),
      m_state(m_ownState) {}

namespace {
// An origin's names are literals, which live as long as the program: a runner made for
// each file of a join copies none of them.
QString literal(const char16_t* text) {
    return QString::fromRawData(reinterpret_cast<const QChar*>(text),
                                static_cast<qsizetype>(std::char_traits<char16_t>::length(text)));
}
} // namespace

StepRunner::StepRunner(Prompts& prompts, const ReportOrigin& origin, RunState* state)
    : m_prompts(prompts), m_object(literal(origin.object)), m_procedure(literal(origin.routine)),
      m_state(state ? *state : m_ownState) {}

bool StepRunner::step(ReportStep step, const std::function<void()>& body) {
    if (m_state.isOfficeAway() || m_state.hasGivenUpWaiting())
        return false;
    StepFailure failure;
    failure.object = m_object;
    failure.procedure = m_procedure;
    failure.step = step;
    failure.outfile = m_outfile;
    failure.subject = m_subject;
    try {
        body();
        return true;
    } catch (const StopRequestedError&) {
        m_state.waitGivenUp();
        return false;
    } catch (const OfficeAwayError& e) {
        failure.description = e.description();
        failure.officeAway = true;
        m_state.officeAway();
    } catch (const GoingOnNotice& e) {
        failure.description = e.description();
        failure.goingOn = true;
    } catch (const UnusableInputError& e) {
        failure.description = e.description();
        failure.plainReason = e.reason();
    } catch (...) {
        failure.description = DescribeCurrentException();
    }
    ++m_failures;
    m_prompts.reportStepFailure(failure);
    return false;
}

void Prompts::reportStepFailure(const StepFailure& failure) {
    showErrorReport(failure.reportText());
}
