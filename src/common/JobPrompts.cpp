#include "common/JobPrompts.h"

#include "common/ErrorReport.h"
#include "common/Logging.h"

#include <QThread>
#include <memory>

JobPrompts::JobPrompts(Prompts& target) : m_target(target) {}

void JobPrompts::abandon() {
    const QMutexLocker lock(&m_mutex);
    m_abandoned = true;
    m_answered.wakeAll();
}

template <typename Answer>
Answer JobPrompts::onTargetThread(const std::function<Answer(Prompts&)>& call, Answer fallback) {
    if (QThread::currentThread() == m_targetThread.thread()) {
        {
            const QMutexLocker lock(&m_mutex);
            if (m_abandoned)
                return fallback;
        }
        return call(m_target);
    }
    struct Pending {
        Answer answer;
        bool started = false; // shown: it uses the asker's arguments until it is done
        bool done = false;
    };
    auto pending = std::make_shared<Pending>(Pending{fallback, false, false});
    QMetaObject::invokeMethod(
        &m_targetThread,
        [this, pending, call] {
            {
                const QMutexLocker lock(&m_mutex);
                if (m_abandoned)
                    return;
                pending->started = true;
            }
            Answer answer = call(m_target); // a dialog may run its own event loop here
            const QMutexLocker lock(&m_mutex);
            pending->answer = std::move(answer);
            pending->done = true;
            m_answered.wakeAll();
        },
        Qt::QueuedConnection);
    QMutexLocker lock(&m_mutex);
    while (!pending->done && (!m_abandoned || pending->started))
        m_answered.wait(&m_mutex);
    if (!pending->done)
        qCInfo(lcJoin) << "a prompt of a job was left unanswered: the program is ending";
    return pending->done ? pending->answer : fallback;
}

void JobPrompts::onTargetThread(const std::function<void(Prompts&)>& call) {
    onTargetThread<bool>(
        [&call](Prompts& prompts) {
            call(prompts);
            return true;
        },
        false);
}

void JobPrompts::showErrorReport(const QString& text) {
    onTargetThread([&text](Prompts& p) { p.showErrorReport(text); });
}

void JobPrompts::reportStepFailure(const StepFailure& failure) {
    onTargetThread([&failure](Prompts& p) { p.reportStepFailure(failure); });
}

bool JobPrompts::showFileErrorReport(const QString& text) {
    return onTargetThread<bool>([&text](Prompts& p) { return p.showFileErrorReport(text); }, false);
}

void JobPrompts::showMessage(const QString& text) {
    onTargetThread([&text](Prompts& p) { p.showMessage(text); });
}

void JobPrompts::showWorkDone(const QString& text) {
    onTargetThread([&text](Prompts& p) { p.showWorkDone(text); });
}

bool JobPrompts::askYesNo(const QString& text) {
    return onTargetThread<bool>([&text](Prompts& p) { return p.askYesNo(text); }, false);
}

QString JobPrompts::askText(const QString& prompt, const QString& initial) {
    return onTargetThread<QString>([&](Prompts& p) { return p.askText(prompt, initial); }, {});
}

QStringList JobPrompts::askOpenFileNames(const QString& title, const QStringList& filters) {
    return onTargetThread<QStringList>(
        [&](Prompts& p) { return p.askOpenFileNames(title, filters); }, {});
}

QString JobPrompts::askFolder(const QString& title) {
    return onTargetThread<QString>([&title](Prompts& p) { return p.askFolder(title); }, {});
}

void JobPrompts::openUrl(const QUrl& url) {
    onTargetThread([&url](Prompts& p) { p.openUrl(url); });
}
