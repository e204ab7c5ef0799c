#include "join/JoinJob.h"

#include "join/JoinRun.h"
#include "reading/ReadAhead.h"

#include <QTimer>

JoinJob::JoinJob(Calc::Office& office, Prompts& prompts, QObject* parent)
    : QObject(parent), m_office(office), m_prompts(prompts) {
    qRegisterMetaType<JoinProgress>();
    qRegisterMetaType<JoinResult>();
    // A prompt of the join comes after the progress reported before it.
    m_prompts.setBeforeEachPrompt([this] { deliverProgress(true); });
}

JoinJob::~JoinJob() {
    stopAndWait();
}

bool JoinJob::isRunning() const {
    return m_running;
}

bool JoinJob::start(const JoinRequest& request) {
    // A join whose end has not been delivered yet is still this job's.
    if (isRunning() || m_thread.joinable())
        return false;
    m_running = true;
    m_thread = std::thread([this, request] {
        {
            JoinRun run(m_office, m_prompts, request, m_stop);
            m_result =
                run.execute([this](const JoinProgress& progress) { queueProgress(progress); });
        }               // the private folder goes with the run, whatever failed
        m_stop.reset(); // for the next join; one asked before this one started counted here
        m_running = false;
        QMetaObject::invokeMethod(
            this,
            [this, ended = std::this_thread::get_id()] {
                if (m_thread.get_id() == ended)
                    m_thread.join(); // at once: the thread has nothing left to do
                deliverProgress(true);
                JoinResult result = std::move(m_result);
                m_result = {};
                emit finished(result);
            },
            Qt::QueuedConnection);
    });
    return true;
}

void JoinJob::requestStop() {
    m_stop.request();
}

void JoinJob::stopAndWait() {
    if (!m_thread.joinable())
        return;
    m_stop.request();
    m_prompts.abandon();
    m_thread.join();
}

int ReaderOfficesFor(const QStringList& paths) {
    return ReadAhead::ReadersForInputs(paths);
}

void QueueProgress(QList<JoinProgress>& waiting, const JoinProgress& progress) {
    if (!waiting.isEmpty() && waiting.last().writing &&
        waiting.last().fileIndex == progress.fileIndex)
        waiting.last() = progress;
    else
        waiting.append(progress);
}

void JoinJob::queueProgress(const JoinProgress& progress) {
    bool ask = false;
    {
        const QMutexLocker lock(&m_progressMutex);
        QueueProgress(m_progress, progress);
        ask = !m_deliveryAsked;
        m_deliveryAsked = true;
    }
    if (ask)
        QMetaObject::invokeMethod(
            this, [this] { deliverProgress(false); }, Qt::QueuedConnection);
}

void JoinJob::deliverProgress(bool now) {
    if (!now && m_sinceDelivery.isValid() && !m_sinceDelivery.hasExpired(DeliveryMs)) {
        // Delivered a moment ago: what comes meanwhile waits for the rest of the moment.
        QTimer::singleShot(DeliveryMs - m_sinceDelivery.elapsed(), Qt::PreciseTimer, this,
                           [this] { deliverProgress(true); });
        return;
    }
    QList<JoinProgress> ready;
    {
        const QMutexLocker lock(&m_progressMutex);
        ready.swap(m_progress);
        m_deliveryAsked = false;
    }
    m_sinceDelivery.start();
    for (const JoinProgress& progress : std::as_const(ready))
        emit progressed(progress);
}
