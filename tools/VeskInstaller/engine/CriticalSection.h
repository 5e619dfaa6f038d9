#pragma once
// The installer's lock: re-entrant, so a thread that holds it may take it again (the install
// task's send lock is taken again when handling a cancel logs a line from inside a send).
#include <mutex>

namespace ZEL {

class CriticalSection {
public:
    CriticalSection() = default;
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;

    void Enter() { m_mutex.lock(); }
    void Leave() { m_mutex.unlock(); }

private:
    std::recursive_mutex m_mutex;
};

}  // namespace ZEL
