#pragma once

#include "common/Prompts.h"

#include <functional>
#include <type_traits>

// Prompts that hand every question and message to other prompts: the base of those
// that watch or add to one kind of prompt and leave the rest as they are, and of those
// that hand them over another way (see relay()).
class ForwardingPrompts : public Prompts {
public:
    explicit ForwardingPrompts(Prompts& prompts) : m_prompts(prompts) {}

    void showErrorReport(const QString& text) override { forward(&Prompts::showErrorReport, text); }
    void reportStepFailure(const StepFailure& failure) override {
        forward(&Prompts::reportStepFailure, failure);
    }
    bool showFileErrorReport(const QString& text) override {
        return forward(&Prompts::showFileErrorReport, text);
    }
    void showMessage(const QString& text) override { forward(&Prompts::showMessage, text); }
    void showWorkDone(const QString& text) override { forward(&Prompts::showWorkDone, text); }
    void showWorkDoneWithDetails(const QString& text, const WorkDetails& details) override {
        forward(&Prompts::showWorkDoneWithDetails, text, details);
    }
    bool askYesNo(const QString& text) override { return forward(&Prompts::askYesNo, text); }
    QString askText(const QString& prompt, const QString& initial) override {
        return forward(&Prompts::askText, prompt, initial);
    }
    QStringList askOpenFileNames(const QString& title, const QStringList& filters) override {
        return forward(&Prompts::askOpenFileNames, title, filters);
    }
    QString askSaveFileName(const QString& title, const QStringList& filters) override {
        return forward(&Prompts::askSaveFileName, title, filters);
    }
    QString askFolder(const QString& title) override { return forward(&Prompts::askFolder, title); }
    void openUrl(const QUrl& url) override { forward(&Prompts::openUrl, url); }

protected:
    // Hands one prompt to the other prompts: at once, here. One that is never handed
    // over leaves the answer a cancelled dialog gives.
    virtual void relay(const std::function<void(Prompts&)>& prompt) { prompt(m_prompts); }
    Prompts& prompts() { return m_prompts; }

private:
    // One prompt, relayed; its answer, or a cancelled dialog's when it was not shown.
    template <typename Answer, typename... Params, typename... Args>
    Answer forward(Answer (Prompts::*prompt)(Params...), const Args&... args) {
        if constexpr (std::is_void_v<Answer>) {
            relay([&](Prompts& p) { (p.*prompt)(args...); });
        } else {
            Answer answer{};
            relay([&](Prompts& p) { answer = (p.*prompt)(args...); });
            return answer;
        }
    }

    Prompts& m_prompts;
};
