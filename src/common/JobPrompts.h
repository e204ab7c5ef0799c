#pragma once

#include "common/Prompts.h"

#include <QMutex>
#include <QObject>
#include <QWaitCondition>
#include <functional>

// The prompts of work that runs on a thread of its own. Every report, message and
// question is handed to the prompts of the thread that made this object (the
// window's, or the command line's main thread) and shown there, one after the
// other, in the order asked, while the asking thread waits for the answer. Asked
// from that thread itself, the prompts are used directly.
class JobPrompts : public Prompts {
public:
    explicit JobPrompts(Prompts& target);

    // The program is ending: from now on every prompt is answered at once as if
    // cancelled (No, nothing chosen) and shows nothing, and a thread waiting for an
    // answer gets that one.
    void abandon();

    void showErrorReport(const QString& text) override;
    void reportStepFailure(const StepFailure& failure) override;
    bool showFileErrorReport(const QString& text) override;
    void showMessage(const QString& text) override;
    void showWorkDone(const QString& text) override;
    bool askYesNo(const QString& text) override;
    QString askText(const QString& prompt, const QString& initial) override;
    QStringList askOpenFileNames(const QString& title, const QStringList& filters) override;
    QString askFolder(const QString& title) override;
    void openUrl(const QUrl& url) override;

private:
    // Runs call on the target's thread and waits for it; fallback when abandoned.
    template <typename Answer>
    Answer onTargetThread(const std::function<Answer(Prompts&)>& call, Answer fallback);
    void onTargetThread(const std::function<void(Prompts&)>& call);

    Prompts& m_target;
    QObject m_targetThread; // lives on the target's thread: calls are queued to it
    QMutex m_mutex;
    QWaitCondition m_answered;
    bool m_abandoned = false;
};
