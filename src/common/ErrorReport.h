#pragma once

#include <QString>
#include <functional>
#include <optional>

class Prompts;

// Where reports ask users to send their screenshot.
inline constexpr char16_t SupportAddress[] = u"support@velmora.example";

// The text of the "Application Error" box. outfile is given only by the sheet
// export, whose reports carry the file it was writing.
QString ErrorReportText(const QString& object, const QString& procedure, int line,
                        const QString& description,
                        const std::optional<QString>& outfile = std::nullopt);

void ShowErrorReport(Prompts& prompts, const QString& object, const QString& procedure, int line,
                     const QString& description,
                     const std::optional<QString>& outfile = std::nullopt);

// Runs an operation's numbered steps under one error trap: a step that throws is
// reported with its line number and the operation goes on with the next step.
class StepRunner {
public:
    StepRunner(Prompts& prompts, QString object, QString procedure);

    // The sheet export adds the URL it was writing to every report; set it once
    // the URL is known. Only runners that called this add the "outfile: " line.
    void setOutfile(const QString& outfile) { m_outfile = outfile; }

    // Runs one step; true when it finished without throwing.
    bool step(int line, const std::function<void()>& body);

    int failureCount() const { return m_failures; }

private:
    Prompts& m_prompts;
    QString m_object;
    QString m_procedure;
    std::optional<QString> m_outfile;
    int m_failures = 0;
};
