#pragma once

#include "common/ForwardingPrompts.h"

#include <functional>

// The window's prompts for a join: every question goes to the window's own prompts,
// and the window hears first when the end-of-work message is about to be shown, so
// it looks finished (its button reads "Start Joining" again) behind the message.
class WorkDonePrompts : public ForwardingPrompts {
public:
    WorkDonePrompts(Prompts& prompts, std::function<void()> beforeWorkDone)
        : ForwardingPrompts(prompts), m_beforeWorkDone(std::move(beforeWorkDone)) {}

    void showWorkDone(const QString& text) override {
        m_beforeWorkDone();
        ForwardingPrompts::showWorkDone(text);
    }

private:
    std::function<void()> m_beforeWorkDone;
};
