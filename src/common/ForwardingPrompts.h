#pragma once

#include "common/Prompts.h"

// Prompts that hand every question and message to other prompts: the base of those
// that watch or add to one kind of prompt and leave the rest as they are.
class ForwardingPrompts : public Prompts {
public:
    explicit ForwardingPrompts(Prompts& prompts) : m_prompts(prompts) {}

    void showErrorReport(const QString& text) override { m_prompts.showErrorReport(text); }
    void reportStepFailure(const StepFailure& failure) override {
        m_prompts.reportStepFailure(failure);
    }
    bool showFileErrorReport(const QString& text) override {
        return m_prompts.showFileErrorReport(text);
    }
    void showMessage(const QString& text) override { m_prompts.showMessage(text); }
    void showWorkDone(const QString& text) override { m_prompts.showWorkDone(text); }
    bool askYesNo(const QString& text) override { return m_prompts.askYesNo(text); }
    QString askText(const QString& prompt, const QString& initial) override {
        return m_prompts.askText(prompt, initial);
    }
    QStringList askOpenFileNames(const QString& title, const QStringList& filters) override {
        return m_prompts.askOpenFileNames(title, filters);
    }
    QString askFolder(const QString& title) override { return m_prompts.askFolder(title); }
    void openUrl(const QUrl& url) override { m_prompts.openUrl(url); }

private:
    Prompts& m_prompts;
};
