#pragma once

#include "common/ErrorReport.h"
#include "common/ForwardingPrompts.h"

#include <functional>

// The window's prompts for a join: every question goes to the window's own prompts,
// and the window hears first when the end-of-work message is about to be shown, so
// it looks finished (its button reads "Start Joining" again) behind the message, and
// which file a report is about, so that its title names the file the report is up for.
// A file's failure is reported in a box that offers to report the other files at the
// end only; once ticked, the rest of the join's file failures wait for the account at
// its end.
// That LibreOffice ended during the join asks nothing of the user, and the join goes
// on as soon as the office answers again: it is said in the window without waiting,
// and again at the head of the join's last message.
class WorkDonePrompts : public ForwardingPrompts {
public:
    struct Watch {
        std::function<void()> beforeWorkDone;
        // The input file (its path as listed) whose report is about to be shown.
        std::function<void(const QString& path)> fileReported;
        // Said while the join goes on; shown until the join's last message.
        std::function<void(const QString& text)> notice;
    };
    WorkDonePrompts(Prompts& prompts, Watch watch)
        : ForwardingPrompts(prompts), m_watch(std::move(watch)) {}

    // A new join: its file failures are reported again.
    void joinStarts() {
        m_endOnly = false;
        m_notices.clear();
    }
    // What the join said while it went on, in order: the last message repeats it.
    const QStringList& notices() const { return m_notices; }
    // The join's last message, after what it said while it went on.
    QString withNotices(const QString& text) const {
        return m_notices.isEmpty()
                   ? text
                   : m_notices.join(QStringLiteral("\n\n")) + QStringLiteral("\n\n") + text;
    }

    void reportStepFailure(const StepFailure& failure) override {
        if (failure.goingOn) {
            m_notices.append(PlainLineEnds(failure.description));
            if (m_watch.notice)
                m_watch.notice(m_notices.last());
            return;
        }
        if (failure.subject.isEmpty()) {
            ForwardingPrompts::reportStepFailure(failure);
            return;
        }
        if (m_endOnly)
            return;
        if (m_watch.fileReported)
            m_watch.fileReported(failure.subject);
        m_endOnly = showFileErrorReport(failure.reportText());
    }

    void showWorkDone(const QString& text) override {
        if (m_watch.beforeWorkDone)
            m_watch.beforeWorkDone();
        ForwardingPrompts::showWorkDone(withNotices(text));
    }
    void showWorkDoneWithDetails(const QString& text, const WorkDetails& details) override {
        if (m_watch.beforeWorkDone)
            m_watch.beforeWorkDone();
        ForwardingPrompts::showWorkDoneWithDetails(withNotices(text), details);
    }

private:
    Watch m_watch;
    bool m_endOnly = false;
    QStringList m_notices;
};
