/*
 * Holds one process-wide logger, created on first request as a DefaultLogger and replaceable
 * through SetLogger, which deletes the logger it replaces; also names the levels and builds the
 * text that leads a log line.
 */
#include "text/Logger.h"

#include <new>

#include "text/DefaultLogger.h"

namespace ZEL {
namespace {

Logger* g_logger = nullptr;

}  // namespace

const char* GetLogLevelName(int32_t level)
{
    static const char* const kNames[] = {"DBG", "INF", "NOT", "WRN", "ASR", "ERR", "CRI"};
    // Levels outside the table get an empty name.
    if (level < 0 || level >= static_cast<int32_t>(sizeof kNames / sizeof kNames[0]))
        return "";
    return kNames[level];
}

void Logger::SetErrorContext(int32_t code, int32_t systemError)
{
    if (code == 0)
        return;
    m_lastErrorCode = code;
    m_lastSystemError = systemError;
}

std::string Logger::FormatPrefix(int32_t level, int32_t code, int32_t systemError)
{
    const char* name = GetLogLevelName(level);
    if (code == 0) {
        if (level == LogLevelInfo)
            return std::string();
        return FormatTextString("{0}: ", name);
    }
    std::string location;
    // Code 5 with system error 2 gives "5:2"; system error -1 falls outside 1-9999 and shows in
    // hex as FFFFFFFF.
    if (systemError == 0)
        location = FormatTextString("{0}", code);
    else if (systemError >= 1 && systemError <= 9999)
        location = FormatTextString("{0}:{1}", code, systemError);
    else
        location = FormatTextString("{0}:{1:X8}", code, static_cast<uint32_t>(systemError));
    return FormatTextString("{0} (#{1}): ", name, location);
}

Logger* GetLogger()
{
    // If allocation fails this returns null, and the next call tries again.
    if (g_logger == nullptr)
        g_logger = new (std::nothrow) DefaultLogger();
    return g_logger;
}

Logger* SetLogger(Logger* logger)
{
    if (logger == g_logger)
        return logger;  // replacing a logger with itself must not delete it
    delete g_logger;
    g_logger = logger;
    return logger;
}

}  // namespace ZEL
