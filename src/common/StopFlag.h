#pragma once

#include <atomic>

// Asks long work on another thread to stop: set from any thread, read by the work
// between its steps, its blocks and its waits.
class StopFlag {
public:
    void request() { m_requested.store(true, std::memory_order_relaxed); }
    void reset() { m_requested.store(false, std::memory_order_relaxed); }
    bool requested() const { return m_requested.load(std::memory_order_relaxed); }

private:
    std::atomic_bool m_requested{false};
};
