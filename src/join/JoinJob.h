#pragma once

#include "common/JobPrompts.h"
#include "join/JoinDriver.h"

#include <QObject>
#include <QStringList>

class QThread;

// A join run as a job on a worker thread of its own, so the thread that starts it
// (the window's) stays free. Progress, the pointer and the end arrive as queued
// signals on the starting thread; the join's reports and messages are shown there
// too (through JobPrompts) while the job waits for them.
class JoinJob : public QObject {
    Q_OBJECT
public:
    // prompts and office outlive the job. The office is called from the job's thread.
    JoinJob(Calc::Office& office, Prompts& prompts, QObject* parent = nullptr);
    // A join still running is stopped and waited for.
    ~JoinJob() override;

    // Reader offices for the joins to come (see JoinDriver::setReaderOffices).
    void setReaderOffices(JoinDriver::OfficeFactory makeReader) {
        m_driver.setReaderOffices(std::move(makeReader));
    }
    // For the joins to come (see JoinDriver::setOptions).
    void setOptions(const JoinOptions& options) { m_driver.setOptions(options); }
    // For the joins to come (see JoinDriver::setResultFile).
    void setResultFile(const QString& path) { m_driver.setResultFile(path); }
    // For the joins to come (see JoinDriver::setResultStoredOnly).
    void setResultStoredOnly(bool storedOnly) { m_driver.setResultStoredOnly(storedOnly); }
    // Starts a join of paths; false (nothing started) when one is running.
    bool start(const QStringList& paths, JoinMode mode);
    bool isRunning() const;
    // Asks the running join to stop: it ends after the office call under way.
    void requestStop();
    // For the program's end: stops the join, answers its prompts without showing
    // them, and waits until it has ended.
    void stopAndWait();

signals:
    void progressed(const JoinProgress& progress);
    void pointerChanged(int pointer);
    // The join has ended and its thread with it.
    void finished(const JoinDriver::Result& result);

private:
    JobPrompts m_prompts;
    JoinDriver m_driver;
    QThread* m_thread = nullptr;
    JoinDriver::Result m_result;
};

Q_DECLARE_METATYPE(JoinProgress)
Q_DECLARE_METATYPE(JoinDriver::Result)
