#pragma once

// The process logger. Every log call names a level, an error code of the caller's range
// (0 for none) and a system error (an errno value, or 0), and formats its message with
// FormatText. The logger remembers the code and system error of the latest call that
// carried a code, even when the call itself is dropped by the threshold, so a failed run
// can report why it failed.

#include <cstdint>
#include <string>

#include "text/CutText.h"

namespace ZEL {

enum LogLevel : int32_t {
    LogLevelDebug = 0,     // "DBG", dropped by the default threshold
    LogLevelInfo = 1,      // "INF"
    LogLevelNotice = 2,    // "NOT"
    LogLevelWarning = 3,   // "WRN"
    LogLevelAssert = 4,    // "ASR"
    LogLevelError = 5,     // "ERR"
    LogLevelCritical = 6,  // "CRI"
};

// The three-letter name of a level; "" for any other value.
const char* GetLogLevelName(int32_t level);

class Logger {
public:
    Logger() = default;
    virtual ~Logger() = default;
    Logger(const Logger&) = delete;
    Logger& operator=(const Logger&) = delete;

    // Receives one formatted message, terminated, valid only during the call.
    virtual void Write(int32_t level, int32_t code, int32_t systemError, const char* text) = 0;

    template <class... Ts>
    void Log(int32_t level, int32_t code, int32_t systemError, const char* format, const Ts&... args)
    {
        SetErrorContext(code, systemError);
        if (level < m_threshold)
            return;
        // A message longer than 4095 characters keeps its start and says that it was cut; no
        // argument is left out.
        char buffer[FormatTextDetails::kStringCapacity];
        FormatTextCut(buffer, sizeof buffer, format, args...);
        Write(level, code, systemError, buffer);
    }

    // Stores both values when code is not 0; a call without a code changes nothing.
    void SetErrorContext(int32_t code, int32_t systemError);
    int32_t GetLastErrorCode() const { return m_lastErrorCode; }
    int32_t GetLastSystemError() const { return m_lastSystemError; }

    int32_t GetThreshold() const { return m_threshold; }
    void SetThreshold(int32_t threshold) { m_threshold = threshold; }

    // "ERR (#3145:5): ", "ERR (#3145:8000FFFF): ", "ERR (#3145): ", "WRN: ", and nothing
    // for information lines without a code.
    static std::string FormatPrefix(int32_t level, int32_t code, int32_t systemError);

private:
    int32_t m_threshold = LogLevelInfo;
    int32_t m_lastErrorCode = 0;
    int32_t m_lastSystemError = 0;
};

// The installed logger; a DefaultLogger is created on first use when none was set.
// The logger is installed on the main thread before other threads log and is not
// replaced while they run, so neither call locks.
Logger* GetLogger();

// Deletes the installed logger and installs this one, taking ownership; null makes the
// next GetLogger create a fresh default logger. Returns the logger given.
Logger* SetLogger(Logger* logger);

}  // namespace ZEL
