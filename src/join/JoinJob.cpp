#include "join/JoinJob.h"

#include "join/JoinRun.h"
#include "reading/ReadAhead.h"

#include <QThread>

JoinJob::JoinJob(Calc::Office& office, Prompts& prompts, QObject* parent)
    : QObject(parent), m_office(office), m_prompts(prompts) {
    qRegisterMetaType<JoinProgress>();
    qRegisterMetaType<JoinResult>();
}

JoinJob::~JoinJob() {
    stopAndWait();
    delete m_thread;
}

bool JoinJob::isRunning() const {
    return m_thread && m_thread->isRunning();
}

bool JoinJob::start(const JoinRequest& request) {
    if (isRunning())
        return false;
    delete m_thread;
    m_thread = QThread::create([this, request] {
        {
            JoinRun run(m_office, m_prompts, request, m_stop);
            m_result =
                run.execute([this](const JoinProgress& progress) { emit progressed(progress); });
        }               // the private folder goes with the run, whatever failed
        m_stop.reset(); // for the next join; one asked before this one started counted here
    });
    connect(m_thread, &QThread::finished, this, [this] {
        JoinResult result = std::move(m_result);
        m_result = {};
        emit finished(result);
    });
    m_thread->start();
    return true;
}

void JoinJob::requestStop() {
    m_stop.request();
}

void JoinJob::stopAndWait() {
    if (!m_thread)
        return;
    m_stop.request();
    m_prompts.abandon();
    m_thread->wait();
}

int ReaderOfficesFor(const QStringList& paths) {
    return ReadAhead::ReadersForInputs(paths);
}
