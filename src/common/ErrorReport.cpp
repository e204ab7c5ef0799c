#include "ErrorReport.h"

#include "Errors.h"
#include "Prompts.h"

namespace {
// The location prefix is the project name and build date the reports have always carried;
// support staff recognise reports by it.
const QString LocationPrefix = QStringLiteral("in Tolvane11/7/2013.");
} // namespace

QString ErrorReportText(const QString& object, const QString& procedure, int line,
                        const QString& description, const std::optional<QString>& outfile) {
    QString text = description;
    text += QStringLiteral("\r\n");
    text += LocationPrefix + object + QLatin1Char('.') + procedure + QLatin1Char(' ');
    text += QStringLiteral("at line ") + QString::number(line);
    text += QStringLiteral("\r\r");
    text += QStringLiteral("Please email screenshot of this message to ") +
            QString::fromUtf16(SupportAddress);
    if (outfile)
        text += QStringLiteral("\r\noutfile: ") + *outfile;
    return text;
}

void ShowErrorReport(Prompts& prompts, const QString& object, const QString& procedure, int line,
                     const QString& description, const std::optional<QString>& outfile) {
    prompts.showErrorReport(ErrorReportText(object, procedure, line, description, outfile));
}

StepRunner::StepRunner(Prompts& prompts, QString object, QString procedure)
    : m_prompts(prompts), m_object(std::move(object)), m_procedure(std::move(procedure)) {}

bool StepRunner::step(int line, const std::function<void()>& body) {
    try {
        body();
        return true;
    } catch (...) {
        ++m_failures;
        ShowErrorReport(m_prompts, m_object, m_procedure, line, DescribeCurrentException(),
                        m_outfile);
        return false;
    }
}
