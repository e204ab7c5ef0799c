#include "cli/EarlyReaders.h"

#include "common/Errors.h"
#include "common/Logging.h"

namespace {
// As long as a reader's own start may take (see ReadAhead).
constexpr int StartMs = 60000;
} // namespace

EarlyReaders::EarlyReaders(OfficeFactory makeOffice, int count)
    : m_makeOffice(std::move(makeOffice)) {
    if (!m_makeOffice)
        return;
    m_pending = count;
    for (int reader = 0; reader < count; ++reader)
        m_starting.emplace_back([this] {
            std::unique_ptr<Calc::Office> office;
            try {
                office = m_makeOffice();
                office->connect(StartMs);
            } catch (const OrrindaleError& e) {
                // The reader starts again when the join asks for it, or the join reads
                // its files itself.
                qCInfo(lcCli) << "a reader office did not start early:" << e.description();
                office.reset();
            }
            const QMutexLocker lock(&m_mutex);
            if (office)
                m_started.push_back(std::move(office));
            --m_pending;
            m_startEnded.wakeAll();
        });
}

EarlyReaders::~EarlyReaders() {
    for (std::thread& starting : m_starting)
        starting.join();
}

OfficeFactory EarlyReaders::factory() {
    if (!m_makeOffice)
        return {};
    return [this]() -> std::unique_ptr<Calc::Office> {
        {
            QMutexLocker lock(&m_mutex);
            while (m_started.empty() && m_pending > 0)
                m_startEnded.wait(&m_mutex);
            if (!m_started.empty()) {
                std::unique_ptr<Calc::Office> office = std::move(m_started.back());
                m_started.pop_back();
                return office;
            }
        }
        // An early start failed: a reader of its own, started now.
        return m_makeOffice();
    };
}
