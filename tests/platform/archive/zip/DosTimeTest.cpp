/*
 * Checks DosDateTimeFromUnixTime against a table of Unix times and their packed DOS fields, one
 * parameterised test per row, named by its what string. The date packs years since 1980, month and
 * day as (y << 9) | (m << 5) | d; the time packs hours, minutes and halved seconds as (h << 11) |
 * (min << 5) | (s / 2). Times before 1980 or after 2107 clamp to the first or last value the
 * fields can hold.
 */
#include "archive/zip/DosTime.h"

#include <gtest/gtest.h>

namespace ZEL {
namespace {

// One case: the input Unix time in seconds and the packed date and time words expected from it.
struct DosTimeRow {
    const char* what;
    int64_t unixTime;
    uint16_t date;
    uint16_t time;
};

class DosTimeTest : public ::testing::TestWithParam<DosTimeRow> {};

TEST_P(DosTimeTest, UnixTimeBecomesUtcFields)
{
    const DosDateTime dos = DosDateTimeFromUnixTime(GetParam().unixTime);
    EXPECT_EQ(dos.date, GetParam().date);
    EXPECT_EQ(dos.time, GetParam().time);
}

INSTANTIATE_TEST_SUITE_P(Rows, DosTimeTest,
                         ::testing::Values(
                             // 1980-01-01 00:00:00, the first moment the fields hold.
                             DosTimeRow{"first", 315532800, (0 << 9) | (1 << 5) | 1, 0},
                             // 2024-02-29 13:45:59: the second 59 is stored halved, as 29.
                             DosTimeRow{"second59", 1709214359, (44 << 9) | (2 << 5) | 29, (13 << 11) | (45 << 5) | 29},
                             // 2021-12-31 23:59:58.
                             DosTimeRow{"yearEnd", 1640995198, (41 << 9) | (12 << 5) | 31, (23 << 11) | (59 << 5) | 29},
                             // Before 1980 (here 1970) the earliest value stands in.
                             DosTimeRow{"before1980", 0, (1 << 5) | 1, 0},
                             // After 2107 (here 2200-01-01) the latest.
                             DosTimeRow{"after2107", 7258118400, (127 << 9) | (12 << 5) | 31,
                                        (23 << 11) | (59 << 5) | 29}),
                         [](const ::testing::TestParamInfo<DosTimeRow>& info) { return info.param.what; });

}  // namespace
}  // namespace ZEL
