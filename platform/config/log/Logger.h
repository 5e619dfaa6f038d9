#pragma once
// The logging base of the installer, the crash reporter and the benchmark: one process-wide
// logger slot, the forwarding function every log call ends in, and the front end that formats
// a message with FormatText. Levels run from 1 "DBG" to 7 "CRI"; there is no level filter.
//
// This family differs from the patcher's logger under the same names, so it lives in its own
// namespace; programs built on it take the names into ZEL with "config/LoggerNames.h".
#include <cstddef>
#include <cstdint>

#include "config/TimeValue.h"
#include "text/CutText.h"

namespace ZEL::cfg {

enum LogLevel : int32_t {
    LogLevelDebug = 1,     // "DBG"
    LogLevelInfo = 2,      // "INF"
    LogLevelNotice = 3,    // "NOT"
    LogLevelWarning = 4,   // "WRN"
    LogLevelAssert = 5,    // "ASR"
    LogLevelError = 6,     // "ERR"
    LogLevelCritical = 7,  // "CRI"
};

// Longest message, terminator included.
constexpr size_t kLogMessageCapacity = 4096;

class Logger {
public:
    Logger() = default;
    // Empties the process-wide slot when it holds this logger, so a destroyed logger is never
    // called.
    virtual ~Logger();
    Logger(const Logger&) = delete;
    Logger& operator=(const Logger&) = delete;

    // Writes one finished line of UTF-8 text, valid only during the call.
    virtual void Write(int32_t level, const char* text) = 0;
};

// The slot does not own the logger; replacing it deletes nothing.
void SetLogger(Logger* logger);
Logger* GetLogger();

// Hands the text to the installed logger; does nothing while the slot is empty.
void Log(int32_t level, const char* text);

// Formats the message and passes it to Log. A message longer than 4095 characters keeps its
// start and says that it was cut (CutText); no argument is left out.
template <class... Ts>
void LogFormat(int32_t level, const char* format, const Ts&... args)
{
    char buffer[kLogMessageCapacity];
    ZEL::FormatTextCut(buffer, sizeof buffer, format, args...);
    Log(level, buffer);
}

// "DBG" ... "CRI" for levels 1-7, "UNK" for any other.
const char* GetLogLevelName(int32_t level);

// The time now in UTC as "2013/06/12 18:52:55.042", cut to size - 2 characters and
// terminated. Log files use a 37-byte buffer.
void FormatLogTimestamp(char* buffer, size_t size);
// The same for a given time.
void FormatLogTimestamp(const TimeValue& time, char* buffer, size_t size);

}  // namespace ZEL::cfg
