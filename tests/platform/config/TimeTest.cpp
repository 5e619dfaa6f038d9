// Time values and the high-resolution timer.
#include "config/HighResolutionTimer.h"
#include "config/TimeValue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

// The constructor carries whole seconds out of the microsecond field and gives both fields the
// same sign. For example, 2 s with -1 us becomes 1 s with 999999 us, and -1 s with 2500000 us
// becomes 1 s with 500000 us.
TEST(TimeValue, Normalises)
{
    struct Row {
        int32_t seconds, micro, wantSeconds, wantMicro;
    };
    const Row rows[] = {
        {0, 1500000, 1, 500000},    {2, -1, 1, 999999},       {-2, 1, -1, -999999},
        {0, -1500000, -1, -500000}, {5, 3000000, 8, 0},       {1, -1000000, 0, 0},
        {0, 999999, 0, 999999},     {0, -999999, 0, -999999}, {-1, 2500000, 1, 500000},
    };
    for (const Row& row : rows) {
        ZEL::TimeValue value(row.seconds, row.micro);
        EXPECT_EQ(value.Seconds(), row.wantSeconds) << row.seconds << " " << row.micro;
        EXPECT_EQ(value.Microseconds(), row.wantMicro) << row.seconds << " " << row.micro;
    }
    ZEL::TimeValue zero;
    EXPECT_EQ(zero.Seconds(), 0);
    EXPECT_EQ(zero.Microseconds(), 0);
}

TEST(TimeValue, FromFileTime)
{
    // 2013-06-12 18:52:55.0421234 UTC
    const uint64_t fileTime = 116444736000000000ULL + 1371063175ULL * 10000000ULL + 421234;
    // The sub-second part counts ticks of one ten-millionth of a second, as the 10000000
    // multiplier shows, and 421234 ticks becoming 42123 us shows they are divided by ten and
    // truncated.
    ZEL::TimeValue value(fileTime);
    EXPECT_EQ(value.Seconds(), 1371063175);
    EXPECT_EQ(value.Microseconds(), 42123);

    ZEL::TimeValue now;
    ZEL::GetCurrentTimeValue(now);
    const auto expected =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    // Two seconds of tolerance cover the gap between the two clock reads.
    EXPECT_NEAR(now.Seconds(), expected, 2);
    EXPECT_GE(now.Microseconds(), 0);
}

TEST(HighResolutionTimer, ProcessWideInstance)
{
    // The timer is a process-wide single instance: none exists before creation, a second Create
    // returns the same pointer, and Destroy empties the slot. The first check expects no earlier
    // test in the process to have left a timer behind.
    EXPECT_EQ(ZEL::GetHighResolutionTimer(), nullptr);
    ZEL::HighResolutionTimer* timer = ZEL::CreateHighResolutionTimer();
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(ZEL::GetHighResolutionTimer(), timer);
    EXPECT_EQ(ZEL::CreateHighResolutionTimer(), timer);

    const int64_t start = timer->GetTicks();
    EXPECT_EQ(timer->ElapsedSeconds(start, start), 0.0);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const double elapsed = timer->ElapsedSeconds(start, timer->GetTicks());
    EXPECT_GE(elapsed, 0.019);
    EXPECT_LT(elapsed, 5.0);
    // Swapping the arguments gives a negative result, so ElapsedSeconds is a signed difference.
    EXPECT_LT(timer->ElapsedSeconds(timer->GetTicks(), start), 0.0);

    ZEL::DestroyHighResolutionTimer();
    EXPECT_EQ(ZEL::GetHighResolutionTimer(), nullptr);
}

}  // namespace
