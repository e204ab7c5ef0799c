#pragma once

#include "common/Prompts.h"

class QTextStream;

// The prompts of the command line: reports and messages go to standard error and
// nothing asks anything. An input that cannot be joined gets one line in plain
// words; after a file's first failed step, the reports of the steps that then fail
// for the same file are folded into a count (all shown with verbose).
class ConsolePrompts : public Prompts {
public:
    ConsolePrompts(QTextStream& err, bool verbose) : m_err(err), m_verbose(verbose) {}

    void reportStepFailure(const StepFailure& failure) override;
    // A file's steps are over: the count of its folded reports is told.
    void endOfFile();

    void showErrorReport(const QString& text) override;
    void showMessage(const QString& text) override;
    // The exit status tells that the work is over.
    void showWorkDone(const QString&) override {}

private:
    QTextStream& m_err;
    bool m_verbose;
    QString m_subject;
    int m_folded = 0;
    bool m_unusable = false;
};
