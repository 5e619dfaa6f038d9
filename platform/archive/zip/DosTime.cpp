/*
 * Packs calendar fields into DOS date and time words, clamping years the fields cannot hold. A
 * Unix time is first split into UTC calendar fields.
 */
#include "archive/zip/DosTime.h"

#include <chrono>

namespace ZEL {

DosDateTime MakeDosDateTime(int year, unsigned month, unsigned day, unsigned hour, unsigned minute, unsigned second)
{
    if (year < 1980) {
        return {static_cast<uint16_t>((1 << 5) | 1), 0};
    }
    if (year > 2107) {
        return {static_cast<uint16_t>((127 << 9) | (12 << 5) | 31), static_cast<uint16_t>((23 << 11) | (59 << 5) | 29)};
    }
    DosDateTime result;
    // Example: year 1990, month 6, day 15 packs as (10 << 9) | (6 << 5) | 15 = 5327. Month and day
    // are packed as given, without checks.
    result.date = static_cast<uint16_t>(((year - 1980) << 9) | (month << 5) | day);
    // Seconds lose their low bit: 13:45:59 packs as (13 << 11) | (45 << 5) | 29 = 28093, which
    // reads back as 13:45:58.
    result.time = static_cast<uint16_t>((hour << 11) | (minute << 5) | (second / 2));
    return result;
}

DosDateTime DosDateTimeFromUnixTime(int64_t seconds)
{
    using namespace std::chrono;
    const sys_seconds when{std::chrono::seconds(seconds)};
    // floor, not truncation, so a negative time such as -1 lands on the previous day at 23:59:59
    // rather than on a negative time of day.
    const sys_days day = floor<days>(when);
    const year_month_day date(day);
    const hh_mm_ss<std::chrono::seconds> clock(when - day);
    return MakeDosDateTime(static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                           static_cast<unsigned>(date.day()), static_cast<unsigned>(clock.hours().count()),
                           static_cast<unsigned>(clock.minutes().count()),
                           static_cast<unsigned>(clock.seconds().count()));
}

}  // namespace ZEL
