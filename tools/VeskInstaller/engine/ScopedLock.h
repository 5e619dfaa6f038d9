#pragma once
// Holds a CriticalSection for the life of the guard; a null section is no lock.
#include "VeskInstaller/engine/CriticalSection.h"

namespace ZEL {

class ScopedLock {
public:
    explicit ScopedLock(CriticalSection* section) : m_section(section)
    {
        if (m_section != nullptr) {
            m_section->Enter();
        }
    }
    ~ScopedLock()
    {
        if (m_section != nullptr) {
            m_section->Leave();
        }
    }
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;

private:
    CriticalSection* m_section;
};

}  // namespace ZEL
