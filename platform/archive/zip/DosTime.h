#pragma once
// MS-DOS dates and times as archive entries carry them: date = (year - 1980) << 9 | month << 5
// | day, time = hour << 11 | minute << 5 | second / 2. Years before 1980 become 1 January 1980
// 00:00, years after 2107 the last second 2107 can hold: the fields cannot express them.
#include <cstdint>

namespace ZEL {

struct DosDateTime {
    uint16_t date = 0;
    uint16_t time = 0;
};

DosDateTime MakeDosDateTime(int year, unsigned month, unsigned day, unsigned hour, unsigned minute, unsigned second);

// A Unix time (seconds since 1970) as UTC calendar fields.
DosDateTime DosDateTimeFromUnixTime(int64_t seconds);

}  // namespace ZEL
