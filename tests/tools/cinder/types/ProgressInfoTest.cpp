// The progress record's bytes: the worker sends it as they are.
#include <gtest/gtest.h>

#include <cstring>

#include "cinder/types/ProgressInfo.h"

namespace ZEL::test {
namespace {

TEST(ProgressInfoTest, LayoutIsFixedAt56Bytes)
{
    ProgressInfo info;
    info.Clear();
    info.percent = 50.0;      // 0x4049000000000000
    info.averageRate = 2.0;   // 0x4000000000000000
    info.currentRate = -1.0;  // 0xBFF0000000000000
    info.secondsRemaining = -1;
    info.bytesDone = 0x0102030405060708ull;
    info.bytesTotal = 0x1122334455667788ull;
    info.cancel = true;
    const unsigned char expected[56] = {
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x49, 0x40,  // percent
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40,  // average rate
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0xBF,  // current rate
        0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00,  // seconds remaining, alignment
        0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01,  // bytes done
        0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11,  // bytes total
        0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // cancel, alignment
    };
    ASSERT_EQ(sizeof(ProgressInfo), sizeof expected);
    unsigned char bytes[56];
    std::memcpy(bytes, &info, sizeof bytes);
    EXPECT_EQ(0, std::memcmp(bytes, expected, sizeof expected));

    info.Clear();
    std::memcpy(bytes, &info, sizeof bytes);
    for (unsigned char b : bytes)
        EXPECT_EQ(0, b);
}

}  // namespace
}  // namespace ZEL::test
