#pragma once
// The installer's logger base: the logging base's Logger plus the last error as a pair of an
// error location (5000-5999, naming the place of the failure; 0 = none) and a code (the system
// error or other number that goes with it). Each installer process installs one subclass as
// the global logger: the window process a VeskInstallFileLogger, the elevated copy a
// VeskInstallRemoteLogger.
#include <atomic>
#include <cstdint>

#include "config/log/LoggerNames.h"

namespace ZEL {

class VeskInstallErrorLogger : public Logger {
public:
    // Stores the pair, replacing the previous one.
    virtual void SetError(int32_t location, int32_t code);
    int32_t GetErrorLocation() const { return m_errorLocation.load(std::memory_order_relaxed); }
    int32_t GetErrorCode() const { return m_errorCode.load(std::memory_order_relaxed); }

    // The installed global logger as an installer logger; null when none is installed (or the
    // installed one is of another kind).
    static VeskInstallErrorLogger* Instance();

private:
    // Plain stores and loads: a reader racing a writer may pair one error's location with
    // another's code, which only the report would show.
    std::atomic<int32_t> m_errorLocation{0};
    std::atomic<int32_t> m_errorCode{0};
};

}  // namespace ZEL
