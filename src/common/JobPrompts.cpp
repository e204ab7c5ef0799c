/*
 * Carries prompts asked on job threads over to the target thread's event loop, and blocks each
 * asker until its prompt is answered or the prompts are abandoned; abandon wakes every waiter so
 * an ending program does not hang.
 */
#include "common/JobPrompts.h"

#include "common/Logging.h"

#include <QThread>
#include <memory>

void JobPrompts::abandon() {
    const QMutexLocker lock(&m_mutex);
    m_abandoned = true;
    m_answered.wakeAll();
}

void JobPrompts::relay(const std::function<void(Prompts&)>& prompt) {
    // On the target thread itself the prompt runs here, since queueing it and waiting would block
    // the loop that must run it.
    if (QThread::currentThread() == m_targetThread.thread()) {
        {
            const QMutexLocker lock(&m_mutex);
            if (m_abandoned)
                return;
        }
        prompt(prompts());
        return;
    }
    struct Pending {
        bool started = false; // shown: it uses the asker's arguments until it is done
        bool done = false;
    };
    auto pending = std::make_shared<Pending>();
    QMetaObject::invokeMethod(
        &m_targetThread,
        [this, pending, &prompt] {
            {
                const QMutexLocker lock(&m_mutex);
                if (m_abandoned)
                    return;
                pending->started = true;
            }
            if (m_before)
                m_before();
            prompt(prompts()); // a dialog may run its own event loop here
            const QMutexLocker lock(&m_mutex);
            pending->done = true;
            m_answered.wakeAll();
        },
        Qt::QueuedConnection);
    QMutexLocker lock(&m_mutex);
    // A started prompt uses the asker's arguments by reference, so the asker keeps waiting until
    // it is done, even after abandon.
    while (!pending->done && (!m_abandoned || pending->started))
        m_answered.wait(&m_mutex);
    if (!pending->done)
        qCInfo(lcJoin) << "a prompt of a job was left unanswered: the program is ending";
}
