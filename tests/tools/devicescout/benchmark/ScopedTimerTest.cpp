/*
 * Checks ScopedTimer with a clock that steps a quarter second per reading and with std::cout
 * redirected into a string. That keeps elapsed times exact and lets the printed report be compared
 * as text.
 */
#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <stdexcept>

#include "devicescout/benchmark/ScopedTimer.h"

namespace ZEL {
namespace {

// A clock that advances by a quarter second each time it is read.
class SteppingTimer : public Timer {
public:
    SteppingTimer() { m_secondsPerTick = 0.25; }
    // Mutable so that the const override can count its readings: ticks 0, 1, 2 and on, each worth
    // 0.25 seconds.
    int64_t GetTicks() const override { return m_ticks++; }

private:
    mutable int64_t m_ticks = 0;
};

class CapturedOutput {
public:
    // m_text is declared before m_old, so it already exists when the initializer hands its buffer
    // to std::cout; the destructor puts the old buffer back.
    CapturedOutput() : m_old(std::cout.rdbuf(m_text.rdbuf())) {}
    ~CapturedOutput() { std::cout.rdbuf(m_old); }
    std::string Text() const { return m_text.str(); }

private:
    std::ostringstream m_text;
    std::streambuf* m_old;
};

TEST(ScopedTimer, OnlyANamedTimerReports)
{
    SteppingTimer clock;
    CapturedOutput output;
    {
        ScopedTimer unnamed(clock);
        EXPECT_EQ(0.25, unnamed.Stop());
    }
    EXPECT_EQ("", output.Text());
    {
        ScopedTimer named(clock, "hash");
        EXPECT_EQ(0.25, named.Stop());
    }
    EXPECT_EQ("hash elapsed: 0.5\n", output.Text());
}

TEST(ScopedTimer, ReportsWhenAnExceptionLeavesItsScope)
{
    SteppingTimer clock;
    CapturedOutput output;
    try {
        ScopedTimer named(clock, "draw");
        throw std::runtime_error("lost device");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ("draw elapsed: 0.25\n", output.Text());
}

}  // namespace
}  // namespace ZEL
