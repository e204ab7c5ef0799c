#pragma once

#include <QList>
#include <QObject>
#include <QThread>
#include <functional>
#include <memory>

// Work that would stall the window (a folder tree, a wait for the office) runs on a
// thread of its own; its result is handed to done on this object's thread. The work
// must end soon once asked to (by its own stop flag): the owner waits for every
// thread still running when it goes.
class BackgroundTasks : public QObject {
public:
    using QObject::QObject;
    ~BackgroundTasks() override {
        for (QThread* thread : std::as_const(m_threads))
            thread->wait();
        qDeleteAll(m_threads);
    }

    template <typename Result>
    void run(std::function<Result()> work, std::function<void(const Result&)> done) {
        auto result = std::make_shared<Result>();
        QThread* thread = QThread::create([work = std::move(work), result] { *result = work(); });
        m_threads.append(thread);
        connect(thread, &QThread::finished, this, [this, thread, result, done = std::move(done)] {
            m_threads.removeOne(thread);
            thread->deleteLater();
            done(*result);
        });
        thread->start();
    }

    bool busy() const { return !m_threads.isEmpty(); }

private:
    QList<QThread*> m_threads;
};
