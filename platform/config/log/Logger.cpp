#include "config/log/Logger.h"

#include <cstdio>

namespace ZEL::cfg {
namespace {

// Set at start-up before the threads that log exist; read without a lock afterwards.
Logger* g_logger = nullptr;

// Days since 1970-01-01 to a proleptic Gregorian date.
void CivilFromDays(int64_t days, int& year, unsigned& month, unsigned& day)
{
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const unsigned dayOfEra = static_cast<unsigned>(days - era * 146097);
    const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned mp = (5 * dayOfYear + 2) / 153;
    day = dayOfYear - (153 * mp + 2) / 5 + 1;
    month = mp < 10 ? mp + 3 : mp - 9;
    year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
}

}  // namespace

Logger::~Logger()
{
    if (g_logger == this)
        g_logger = nullptr;
}

void SetLogger(Logger* logger)
{
    g_logger = logger;
}

Logger* GetLogger()
{
    return g_logger;
}

void Log(int32_t level, const char* text)
{
    if (Logger* logger = g_logger)
        logger->Write(level, text);
}

const char* GetLogLevelName(int32_t level)
{
    static const char* const kNames[] = {"DBG", "INF", "NOT", "WRN", "ASR", "ERR", "CRI"};
    if (level >= LogLevelDebug && level <= LogLevelCritical)
        return kNames[level - LogLevelDebug];
    return "UNK";
}

void FormatLogTimestamp(char* buffer, size_t size)
{
    TimeValue now;
    GetCurrentTimeValue(now);
    FormatLogTimestamp(now, buffer, size);
}

void FormatLogTimestamp(const TimeValue& time, char* buffer, size_t size)
{
    if (buffer == nullptr || size == 0)
        return;
    buffer[0] = 0;
    // Times before 1970 do not occur in a log; the microseconds of a normalised positive
    // time are never negative.
    const int64_t seconds = time.Seconds();
    int64_t days = seconds / 86400;
    int64_t secondOfDay = seconds % 86400;
    if (secondOfDay < 0) {
        secondOfDay += 86400;
        days -= 1;
    }
    int year;
    unsigned month, day;
    CivilFromDays(days, year, month, day);
    const int micro = time.Microseconds() < 0 ? 0 : time.Microseconds();
    // The text is cut to fit in size - 1 bytes, its terminator included.
    std::snprintf(buffer, size - 1 == 0 ? 1 : size - 1, "%02d/%02d/%02d %02d:%02d:%02d.%03u", year,
                  static_cast<int>(month), static_cast<int>(day), static_cast<int>(secondOfDay / 3600),
                  static_cast<int>(secondOfDay / 60 % 60), static_cast<int>(secondOfDay % 60),
                  static_cast<unsigned>(micro / 1000));
}

}  // namespace ZEL::cfg
