#pragma once

#include "common/ErrorReport.h"
#include "common/ForwardingPrompts.h"

#include <functional>

// The window's prompts for a join: every question goes to the window's own prompts,
// and the window hears first when the end-of-work message is about to be shown, so
// it looks finished (its button reads "Start Joining" again) behind the message.
// A file's failure is reported in a box that offers to report the other files at the
// end only; once ticked, the rest of the join's file failures wait for the account at
// its end.
class WorkDonePrompts : public ForwardingPrompts {
public:
    WorkDonePrompts(Prompts& prompts, std::function<void()> beforeWorkDone)
        : ForwardingPrompts(prompts), m_beforeWorkDone(std::move(beforeWorkDone)) {}

    // A new join: its file failures are reported again.
    void joinStarts() { m_endOnly = false; }

    void reportStepFailure(const StepFailure& failure) override {
        // A step that found the office gone is not shown: the join says at once, in its
        // own words, what went with it.
        if (failure.officeLost)
            return;
        if (failure.subject.isEmpty()) {
            ForwardingPrompts::reportStepFailure(failure);
            return;
        }
        if (!m_endOnly)
            m_endOnly = showFileErrorReport(failure.reportText());
    }

    void showWorkDone(const QString& text) override {
        m_beforeWorkDone();
        ForwardingPrompts::showWorkDone(text);
    }

private:
    std::function<void()> m_beforeWorkDone;
    bool m_endOnly = false;
};
