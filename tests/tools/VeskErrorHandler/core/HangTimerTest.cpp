// The hang decision from successive heartbeat checks.
#include <gtest/gtest.h>

#include <iterator>
#include <vector>

#include "VeskErrorHandler/core/HangTimer.h"

namespace ZEL {
namespace {

// One call to Check: the tick in milliseconds, whether a heartbeat arrived since the previous
// check, and the verdict expected from it.
struct Check {
    uint32_t now;
    bool heartbeat;
    bool hung;
};

TEST(HangTimer, CountsFromTheFirstSilentCheck)
{
    // With 2 s: after the heartbeat, silence restarts at 3500, so 5000 is 1500 ms and 5500 is
    // exactly 2000 ms, which already counts as hung. Under 10 s there is no restart: 11499 − 1500
    // = 9999 ms. After the wrap only 0x600 fits as silence start: 0xd00 − 0x600 = 1792 ms stays
    // short, while 0xe00 − 0x600 = 2048 ms does not.
    const struct {
        const char* name;
        int32_t seconds;
        uint32_t start;
        std::vector<Check> checks;
    } rows[] = {
        {"a heartbeat starts the count again",
         2,
         1000,
         {{1500, false, false}, {3000, true, false}, {3500, false, false}, {5000, false, false}, {5500, false, true}}},
        {"a pause of 10 s between two checks starts the count again",
         2,
         1000,
         {{1500, false, false},
          {11500, false, false},
          {12000, false, false},
          {13000, false, false},
          {14000, false, true}}},
        {"a pause just under 10 s does not", 2, 1000, {{1500, false, false}, {11499, false, true}}},
        {"the tick counter wraps",
         2,
         0xfffff000u,
         {{0xfffff500u, false, false},
          {0x00000100u, false, false},
          {0x00000600u, false, false},
          {0x00000b00u, false, false},
          {0x00000d00u, false, false},
          {0x00000e00u, false, true}}},
        {"a hang time of 0 never hangs", 0, 1000, {{1500, false, false}, {2000, false, false}, {9000, false, false}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        HangTimer timer;
        timer.Start(row.seconds, row.start);
        for (size_t i = 0; i < row.checks.size(); ++i) {
            EXPECT_EQ(row.checks[i].hung, timer.Check(row.checks[i].now, row.checks[i].heartbeat)) << i;
        }
    }
}

TEST(HangTimer, HangsExactlyTheHangTimeAfterTheFirstSilentCheck)
{
    // Checks every 500 ms as the monitor makes them; the default hang time of 20 s.
    HangTimer timer;
    timer.Start(20, 1000);
    uint32_t now = 1500;
    // Forty silent checks from 1500 to 21000 stay under 20 s; the one at 21500 is 20000 ms after
    // the silence start at 1500.
    for (; now < 21500; now += 500) {
        ASSERT_FALSE(timer.Check(now, false)) << now;
    }
    EXPECT_EQ(1500u, timer.GetSilenceStart());
    EXPECT_TRUE(timer.Check(now, false));
}

}  // namespace
}  // namespace ZEL
