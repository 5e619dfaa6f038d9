/*
 * Tests Stopwatch for elapsed time that starts near zero and never runs backwards, and
 * TransferRateMeter, which turns running byte counts into whole-second samples. The fixture
 * injects a clock lambda returning its own now field, so each test moves time by hand between
 * calls. A second's sample is stored once an update arrives in a later second. The current rate
 * comes from the last two samples, the average from the first and last, and seconds remaining from
 * the expected total and the average rate.
 */
#include "timing/Stopwatch.h"
#include "timing/TransferRateMeter.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace {

TEST(StopwatchTest, StartsNearZeroAndRunsForward)
{
    ZEL::Stopwatch watch;
    double first = watch.GetElapsedSeconds();
    EXPECT_GE(first, 0.0);
    EXPECT_LT(first, 1.0);
    double previous = first;
    for (int i = 0; i < 1000; ++i) {
        double now = watch.GetElapsedSeconds();
        EXPECT_GE(now, previous);
        previous = now;
    }
    watch.Reset();
    EXPECT_LE(watch.GetElapsedSeconds(), previous + 1.0);
    EXPECT_GE(watch.GetElapsedSeconds(), 0.0);
}

// A meter on a clock the test moves by hand.
class TransferRateMeterTest : public ::testing::Test {
protected:
    // A fixed starting second; tests only step it forward or back from here.
    static constexpr int64_t T = 1700000000;
    int64_t now = T;
    // The meter is declared after now, and the lambda reads now through this on every call, so
    // changing now moves the meter's clock.
    ZEL::TransferRateMeter meter{[this] { return now; }};

    // Copies the samples into a vector of pairs so EXPECT_EQ can compare them with a braced list.
    std::vector<std::pair<int64_t, uint64_t>> Samples() const
    {
        std::vector<std::pair<int64_t, uint64_t>> out;
        for (const auto& sample : meter.GetSamples())
            out.emplace_back(sample.first, sample.second);
        return out;
    }
};

TEST_F(TransferRateMeterTest, FreshMeterHasNoEstimate)
{
    EXPECT_EQ(meter.GetCurrentRate(), 0.0);
    EXPECT_EQ(meter.GetAverageRate(), 0.0);
    EXPECT_EQ(meter.GetSecondsRemaining(), -1);
    EXPECT_EQ(meter.GetBytesDone(), 0u);
    EXPECT_EQ(meter.GetLastProgressTime(), 0);
}

TEST_F(TransferRateMeterTest, OneSamplePerCompletedSecond)
{
    meter.Reset(10000);
    meter.Update(100);
    now = T + 1;
    meter.Update(300);
    now = T + 2;
    meter.Update(700);
    using Samples_t = std::vector<std::pair<int64_t, uint64_t>>;
    EXPECT_EQ(Samples(), (Samples_t{{T, 100}, {T + 1, 300}}));
    // The sample at T+2 is not stored yet, so the current rate is (300 - 100) / 1 = 200.
    EXPECT_EQ(meter.GetCurrentRate(), 200.0);
    EXPECT_EQ(meter.GetBytesDone(), 700u);

    now = T + 4;
    meter.Update(1100);  // T+2 stored with 700: average (700-100)/2
    EXPECT_EQ(meter.GetCurrentRate(), 400.0);
    EXPECT_EQ(meter.GetAverageRate(), 300.0);
    // The remaining 8900 bytes at 300 per second give 29.67, truncated to 29.
    EXPECT_EQ(meter.GetSecondsRemaining(), static_cast<int>((10000 - 1100) / 300.0));
}

TEST_F(TransferRateMeterTest, AddBytesWithinOneSecond)
{
    meter.Update(100);
    meter.AddBytes(10);
    meter.AddBytes(10);
    meter.AddBytes(10);
    EXPECT_EQ(meter.GetBytesDone(), 130u);
    // All updates fall in the same second, so nothing is stored yet even though the count grows.
    EXPECT_TRUE(meter.GetSamples().empty());
}

TEST_F(TransferRateMeterTest, CreditedBytesDoNotRaiseTheRate)
{
    meter.Update(100);
    now = T + 1;
    meter.Update(300);
    now = T + 2;
    meter.Update(500);
    double current = meter.GetCurrentRate();
    double average = meter.GetAverageRate();
    meter.CreditBytes(1000);
    using Samples_t = std::vector<std::pair<int64_t, uint64_t>>;
    // CreditBytes adds the credit to every stored sample as well as to the count, so differences
    // between samples, and so both rates, stay the same.
    EXPECT_EQ(Samples(), (Samples_t{{T, 1100}, {T + 1, 1300}}));
    EXPECT_EQ(meter.GetBytesDone(), 1500u);
    EXPECT_EQ(meter.GetCurrentRate(), current);
    EXPECT_EQ(meter.GetAverageRate(), average);
}

TEST_F(TransferRateMeterTest, SecondsRemaining)
{
    meter.Update(0);
    now = T + 1;
    meter.Update(100);
    now = T + 2;
    meter.Update(200);  // stored: (T,0) (T+1,100): 100 bytes per second
    EXPECT_EQ(meter.GetSecondsRemaining(), -1) << "expected total 0 gives no estimate";

    meter.AddToTotal(1200);
    // The average rate is 100 bytes per second, so (1200 - 200) / 100 = 10 seconds.
    EXPECT_EQ(meter.GetSecondsRemaining(), 10);

    // Resume credit takes the count past the total: nothing left, not a wrapped count.
    meter.CreditBytes(5000);
    EXPECT_EQ(meter.GetBytesDone(), 5200u);
    EXPECT_EQ(meter.GetSecondsRemaining(), 0);

    // A huge total at a slow rate stays within an int.
    meter.AddToTotal(uint64_t{1} << 62);
    // The estimate is clamped to INT_MAX instead of overflowing.
    EXPECT_EQ(meter.GetSecondsRemaining(), INT_MAX);
}

TEST_F(TransferRateMeterTest, ClockThatStandsStillOrGoesBackDividesByNothing)
{
    meter.Update(100);
    now = T + 1;
    meter.Update(200);
    now = T - 5;  // wall clock set back
    meter.Update(300);
    now = T - 5;
    meter.Update(400);
    now = T + 1;  // the same second as a stored sample again
    meter.Update(500);
    for (const auto& sample : Samples())
        EXPECT_NE(sample.first, 0);
    EXPECT_EQ(meter.GetCurrentRate(), 0.0);
    EXPECT_EQ(meter.GetAverageRate(), 0.0);
    meter.AddToTotal(1000);
    EXPECT_EQ(meter.GetSecondsRemaining(), -1);
}

TEST_F(TransferRateMeterTest, KeepsTheLastThirtyOneSeconds)
{
    for (int i = 0; i < 100; ++i) {
        now = T + i;
        meter.Update(static_cast<uint64_t>(i) * 10);
    }
    // Updates at T through T+99 store samples for T through T+98; keeping the last 31 leaves T+68
    // to T+98, at 10 bytes per second.
    EXPECT_EQ(meter.GetSamples().size(), 31u);
    EXPECT_EQ(meter.GetSamples().front().first, T + 68);
    EXPECT_EQ(meter.GetAverageRate(), 10.0);
}

TEST_F(TransferRateMeterTest, StallDetection)
{
    // HasStalled is false until the count has changed once, and true once at least the given
    // seconds pass without a change.
    EXPECT_FALSE(meter.HasStalled(1));
    meter.Update(0);
    EXPECT_FALSE(meter.HasStalled(1)) << "no change of the count yet";
    meter.Update(10);
    EXPECT_EQ(meter.GetLastProgressTime(), T);
    EXPECT_FALSE(meter.HasStalled(1));
    now = T + 1;
    EXPECT_TRUE(meter.HasStalled(1));
    meter.AddBytes(0);  // a second without data still becomes a sample
    EXPECT_TRUE(meter.HasStalled(1));
    // Any nonzero AddBytes updates the progress time and clears the stall; AddBytes(0) does not.
    meter.AddBytes(5);
    EXPECT_FALSE(meter.HasStalled(1));

    meter.Reset(0);
    // Reset clears the count, the samples and the progress time, so even a zero limit reports no
    // stall.
    EXPECT_FALSE(meter.HasStalled(0));
    EXPECT_EQ(meter.GetBytesDone(), 0u);
    EXPECT_TRUE(meter.GetSamples().empty());
}

TEST(TransferRateMeterClockTest, DefaultClockIsTheWallClock)
{
    ZEL::TransferRateMeter meter;
    meter.Update(1);
    // Without an injected clock the meter reads the system time, so the recorded progress time is
    // expected to be above a fixed threshold.
    EXPECT_GT(meter.GetLastProgressTime(), 1600000000);
}

}  // namespace
