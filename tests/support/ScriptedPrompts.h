#pragma once

#include "common/Prompts.h"

#include <QList>
#include <QUrl>
#include <functional>

// Answers every prompt from a script and records what was shown, in order, so
// tests never block on a dialog.
class ScriptedPrompts : public Prompts {
public:
    void showErrorReport(const QString& text) override {
        reports.append(text);
        shown.append(text);
    }
    // A file's report during a join: the check box is ticked at the report numbered
    // endOnlyAtReport (1 for the first), when one is set.
    bool showFileErrorReport(const QString& text) override {
        showErrorReport(text);
        ++fileReports;
        return fileReports == endOnlyAtReport;
    }
    void showMessage(const QString& text) override {
        if (onMessage)
            onMessage(text);
        messages.append(text);
        shown.append(text);
    }
    // The message as showWorkDone shows it; its account is kept (what "Show Details…"
    // shows), and with saveReport set "Save Report…" is pressed.
    void showWorkDoneWithDetails(const QString& text, const WorkDetails& details) override {
        workDetails.append(details);
        showWorkDone(text);
        if (saveReport)
            SaveWorkReport(*this, details);
    }
    bool askYesNo(const QString& text) override {
        questions.append(text);
        return nextYesNo;
    }
    QString askText(const QString& prompt, const QString& initial) override {
        questions.append(prompt);
        lastInitialText = initial;
        return nextText;
    }
    QStringList askOpenFileNames(const QString& title, const QStringList& filters) override {
        lastTitle = title;
        lastFilters = filters;
        return nextFileNames;
    }
    QString askSaveFileName(const QString& title, const QStringList& filters) override {
        lastTitle = title;
        lastFilters = filters;
        return nextSaveFileName;
    }
    QString askFolder(const QString& title) override {
        lastTitle = title;
        return nextFolder;
    }
    void openUrl(const QUrl& url) override { openedUrls.append(url); }

    // The line number of each report, in order ("at line N").
    QList<int> reportLines() const;

    bool nextYesNo = false;
    int endOnlyAtReport = 0;
    int fileReports = 0;
    QString nextText;
    QStringList nextFileNames;
    QString nextFolder;
    bool saveReport = false;
    QString nextSaveFileName;
    std::function<void(const QString&)> onMessage; // sees each message as it is shown

    QStringList reports;
    QStringList messages;
    QStringList shown; // reports and messages together, in order
    QStringList questions;
    QList<WorkDetails> workDetails; // each end message's account, in order
    QList<QUrl> openedUrls;
    QString lastTitle;
    QStringList lastFilters;
    QString lastInitialText;
};
