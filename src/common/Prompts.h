#pragma once

#include "common/WorkDetails.h"

#include <QString>
#include <QStringList>
#include <QUrl>

struct StepFailure;

// Our texts keep the classic CR / CR LF line ends (the error report's exact form);
// a label or a terminal wants LF.
inline QString PlainLineEnds(QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

// Every question and message the program puts to the user goes through this one
// interface: the window answers with real dialogs, the command line with its
// standard error, and tests with scripted answers, so nothing ever blocks a test.
class Prompts {
public:
    virtual ~Prompts() = default;

    // The "Application Error" box: warning icon, OK only.
    virtual void showErrorReport(const QString& text) = 0;
    // A step of an operation failed: by default its error report is shown. The
    // command line words and folds them its own way.
    virtual void reportStepFailure(const StepFailure& failure);
    // The error report of a step that failed for one input file of a join, offering
    // "Report the other files at the end only": true when the user ticked it. By
    // default the plain report, never ticked.
    virtual bool showFileErrorReport(const QString& text) {
        showErrorReport(text);
        return false;
    }
    // A plain message with OK only, no icon, titled with the program's name.
    virtual void showMessage(const QString& text) = 0;
    // The message that says a piece of work is over: by default a plain message. The
    // command line has its exit status for that.
    virtual void showWorkDone(const QString& text) { showMessage(text); }
    // The same message with the account of the work behind it, line by line: by default
    // the plain message. The window offers the table ("Show Details…") and saving it
    // ("Save Report…", see SaveWorkReport).
    virtual void showWorkDoneWithDetails(const QString& text, const WorkDetails& details) {
        Q_UNUSED(details);
        showWorkDone(text);
    }
    // The questions. Prompts that ask nothing answer each as its dialog, cancelled,
    // would: No, no text, no files, no folder.
    // A Yes/No question, no icon, titled with the program's name. True for Yes.
    virtual bool askYesNo(const QString& text) {
        Q_UNUSED(text);
        return false;
    }
    // A one-line text input; "" when cancelled.
    virtual QString askText(const QString& prompt, const QString& initial) {
        Q_UNUSED(prompt);
        Q_UNUSED(initial);
        return {};
    }
    // The open-files dialog; full paths in the dialog's order, empty when cancelled.
    virtual QStringList askOpenFileNames(const QString& title, const QStringList& filters) {
        Q_UNUSED(title);
        Q_UNUSED(filters);
        return {};
    }
    // The save-file dialog, offering these file types; the full path, "" when cancelled.
    // Replacing a file that exists is confirmed in the dialog.
    virtual QString askSaveFileName(const QString& title, const QStringList& filters) {
        Q_UNUSED(title);
        Q_UNUSED(filters);
        return {};
    }
    // The folder browser; "" when cancelled.
    virtual QString askFolder(const QString& title) {
        Q_UNUSED(title);
        return {};
    }
    // Hands an address (a web page, a folder) to the desktop; nothing where there is no
    // desktop to hand it to.
    virtual void openUrl(const QUrl& url) { Q_UNUSED(url); }
};
