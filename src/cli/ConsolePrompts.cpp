#include "cli/ConsolePrompts.h"

#include "common/ErrorReport.h"

#include <QTextStream>

void ConsolePrompts::reportStepFailure(const StepFailure& failure) {
    if (!m_verbose && !failure.subject.isEmpty() && failure.subject == m_subject) {
        ++m_folded;
        return;
    }
    endOfFile();
    m_subject = failure.subject;
    if (!m_verbose && !failure.plainReason.isEmpty()) {
        // The input is unusable: its one line says all, nothing follows it.
        m_err << "orrindale: " << failure.subject << ": " << failure.plainReason << "\n";
        m_err.flush();
        m_unusable = true;
        return;
    }
    showErrorReport(failure.reportText());
}

void ConsolePrompts::endOfFile() {
    // Called at every file's end: the stream is flushed only when there is something to
    // say, so a join of many files is not a write for each.
    if (m_folded > 0 && !m_unusable) {
        m_err << "orrindale: " << m_folded << (m_folded == 1 ? " later step" : " later steps")
              << " for the same file failed as well (--verbose shows "
              << (m_folded == 1 ? "it" : "them") << ").\n";
        m_err.flush();
    }
    m_folded = 0;
    m_unusable = false;
    m_subject.clear();
}

void ConsolePrompts::showErrorReport(const QString& text) {
    m_err << PlainLineEnds(text) << "\n\n";
    m_err.flush();
}

void ConsolePrompts::showMessage(const QString& text) {
    m_err << text << "\n";
    m_err.flush();
}
