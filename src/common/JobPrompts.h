#pragma once

#include "common/ForwardingPrompts.h"

#include <QMutex>
#include <QObject>
#include <QWaitCondition>
#include <functional>

// The prompts of work that runs on a thread of its own. Every report, message and
// question is handed to the prompts of the thread that made this object (the
// window's, or the command line's main thread) and shown there, one after the
// other, in the order asked, while the asking thread waits for the answer. Asked
// from that thread itself, the prompts are used directly.
class JobPrompts : public ForwardingPrompts {
public:
    explicit JobPrompts(Prompts& target) : ForwardingPrompts(target) {}

    // The program is ending: from now on every prompt is answered at once as if
    // cancelled (No, nothing chosen) and shows nothing, and a thread waiting for an
    // answer gets that one.
    void abandon();
    // Runs on the target's thread before each prompt relayed from another thread is
    // shown: what that thread still holds back for it is delivered first.
    void setBeforeEachPrompt(std::function<void()> before) { m_before = std::move(before); }

protected:
    // Runs the prompt on the target's thread and waits for it.
    void relay(const std::function<void(Prompts&)>& prompt) override;

private:
    QObject m_targetThread; // lives on the target's thread: prompts are queued to it
    QMutex m_mutex;
    QWaitCondition m_answered;
    bool m_abandoned = false;
    std::function<void()> m_before;
};
