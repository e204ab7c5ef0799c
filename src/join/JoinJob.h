#pragma once

#include <atomic>
#include <thread>

#include "common/JobPrompts.h"
#include "common/StopFlag.h"
#include "join/JoinTypes.h"

#include <QElapsedTimer>
#include <QList>
#include <QMutex>
#include <QObject>

// How many reader offices a join of paths asks for (see ReadAhead), so that a caller
// can start them beside the join's own office instead of after it.
int ReaderOfficesFor(const QStringList& paths);

// Adds progress to the progress waiting to be delivered. Of a file whose rows are being
// written, the last waiting is told by what comes next of the same file (the bar shows
// the later one, and a log has no line for it): a join of many small files does not
// deliver two for each.
void QueueProgress(QList<JoinProgress>& waiting, const JoinProgress& progress);

// A join run as a job on a worker thread of its own, so the thread that starts it
// (the window's) stays free. Progress and the end arrive as queued signals on the
// starting thread; the join's reports and messages are shown there too (through
// JobPrompts) while the job waits for them.
class JoinJob : public QObject {
    Q_OBJECT
public:
    // prompts and office outlive the job. The office is called from the job's thread.
    JoinJob(Calc::Office& office, Prompts& prompts, QObject* parent = nullptr);
    // A join still running is stopped and waited for.
    ~JoinJob() override;

    // Starts the join asked for; false (nothing started) when one is running.
    bool start(const JoinRequest& request);
    bool isRunning() const;
    // Asks the running join to stop: it ends after the office call under way. A stop
    // asked before the join's thread got going is kept.
    void requestStop();
    // For the program's end: stops the join, answers its prompts without showing
    // them, and waits until it has ended.
    void stopAndWait();

signals:
    void progressed(const JoinProgress& progress);
    // The join has ended and its thread with it.
    void finished(const JoinResult& result);

private:
    // The join's progress waits to be delivered together: a join of many small files
    // reaches thousands of files a second, and waking this thread for each costs the
    // join more than its reading. It comes at most every DeliveryMs, in order, and
    // before every prompt of the join and its end.
    void queueProgress(const JoinProgress& progress);
    void deliverProgress(bool now);
    static constexpr int DeliveryMs = 20;

    Calc::Office& m_office;
    JobPrompts m_prompts;
    StopFlag m_stop;
    // The join's thread. A std::thread, since joining it waits until the thread has
    // ended wholly, the libraries' per-thread state freed too (OpenSSL's, which libzip
    // makes when it names the result's temporary file): a QThread's wait() returns
    // before that, and a program ending at once then freed that state twice.
    std::thread m_thread;
    std::atomic_bool m_running = false;
    JoinResult m_result;
    QMutex m_progressMutex;
    QList<JoinProgress> m_progress; // reported by the join, not delivered yet
    bool m_deliveryAsked = false;   // a delivery is on its way to this thread
    QElapsedTimer m_sinceDelivery;
};

Q_DECLARE_METATYPE(JoinProgress)
Q_DECLARE_METATYPE(JoinResult)
