#include "join/JoinJob.h"

#include <QThread>

JoinJob::JoinJob(Calc::Office& office, Prompts& prompts, QObject* parent)
    : QObject(parent), m_prompts(prompts), m_driver(office, m_prompts) {
    qRegisterMetaType<JoinProgress>();
    qRegisterMetaType<JoinDriver::Result>();
}

JoinJob::~JoinJob() {
    stopAndWait();
    delete m_thread;
}

bool JoinJob::isRunning() const {
    return m_thread && m_thread->isRunning();
}

bool JoinJob::start(const QStringList& paths, JoinMode mode) {
    if (isRunning())
        return false;
    delete m_thread;
    m_thread = QThread::create([this, paths, mode] {
        m_result = m_driver.run(
            paths, mode, [this](const JoinProgress& progress) { emit progressed(progress); },
            [this](int pointer) { emit pointerChanged(pointer); });
    });
    connect(m_thread, &QThread::finished, this, [this] {
        JoinDriver::Result result = std::move(m_result);
        m_result = {};
        emit finished(result);
    });
    m_thread->start();
    return true;
}

void JoinJob::requestStop() {
    m_driver.requestStop();
}

void JoinJob::stopAndWait() {
    if (!m_thread)
        return;
    m_driver.requestStop();
    m_prompts.abandon();
    m_thread->wait();
}
