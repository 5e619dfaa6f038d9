#include "log/Logger.h"

#include <atomic>
#include <new>

#include "log/DefaultLogger.h"

namespace ZEL {
namespace {

// Atomic: the first log line may come from several threads at once, and each would otherwise
// make its own default logger (all but one leaked).
std::atomic<Logger*> g_logger{nullptr};

}  // namespace

const char* GetLogLevelName(int32_t level)
{
    static const char* const kNames[] = {"DBG", "INF", "NOT", "WRN", "ASR", "ERR", "CRI"};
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
    Logger* logger = g_logger.load();
    if (logger != nullptr)
        return logger;
    Logger* made = new (std::nothrow) DefaultLogger();
    if (g_logger.compare_exchange_strong(logger, made))
        return made;
    delete made;  // another thread made one first
    return logger;
}

Logger* SetLogger(Logger* logger)
{
    Logger* old = g_logger.exchange(logger);
    if (old != logger)
        delete old;  // replacing a logger with itself must not delete it
    return logger;
}

}  // namespace ZEL
