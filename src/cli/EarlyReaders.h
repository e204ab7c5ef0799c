#pragma once

#include "calc/Calc.h"
#include "join/JoinTypes.h"

#include <QMutex>
#include <QWaitCondition>
#include <memory>
#include <thread>
#include <vector>

// Reader offices started while the join's own office starts, so that they are ready
// when the join begins instead of starting after it: each takes seconds. The join asks
// factory() for its readers and is handed these first; an office not asked for ends
// with this object.
class EarlyReaders {
public:
    EarlyReaders(OfficeFactory makeOffice, int count);
    ~EarlyReaders();
    EarlyReaders(const EarlyReaders&) = delete;
    EarlyReaders& operator=(const EarlyReaders&) = delete;

    OfficeFactory factory();

private:
    OfficeFactory m_makeOffice;
    std::vector<std::thread> m_starting;
    QMutex m_mutex;
    QWaitCondition m_startEnded;
    std::vector<std::unique_ptr<Calc::Office>> m_started; // started, not yet handed out
    int m_pending = 0;                                    // starts not ended yet
};
