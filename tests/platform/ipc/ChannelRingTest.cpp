#include "ipc/ChannelRing.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace ZEL {
namespace {

using Status = ChannelRing::Status;

// A 32-byte ring (capacity 24) in ordinary memory, with its bytes open to the test.
class SmallRing : public ::testing::Test {
protected:
    uint32_t words[8] = {};
    ChannelRing ring{words, sizeof(words)};

    std::vector<uint8_t> Bytes() const
    {
        const uint8_t* p = reinterpret_cast<const uint8_t*>(words);
        return std::vector<uint8_t>(p, p + sizeof(words));
    }
    void SetOffsets(uint32_t write, uint32_t read)
    {
        words[0] = write;
        words[1] = read;
    }
};

TEST_F(SmallRing, WritesLengthPayloadAndAlignedNextOffset)
{
    ASSERT_EQ(Status::kOk, ring.Write("abcde", 5));
    // clang-format off
    const std::vector<uint8_t> expected = {
        12, 0, 0, 0,   0, 0, 0, 0,                       // write offset 12, read offset 0
        5, 0, 0, 0,    'a', 'b', 'c', 'd',  'e', 0, 0, 0, // length, payload, padding untouched
        0, 0, 0, 0,    0, 0, 0, 0,          0, 0, 0, 0,
    };
    // clang-format on
    EXPECT_EQ(expected, Bytes());
}

TEST_F(SmallRing, SplitsPayloadAtTheEndAndWrapsTheNextOffset)
{
    std::memset(reinterpret_cast<uint8_t*>(words) + 8, 0xee, 24);
    SetOffsets(16, 16);
    ASSERT_EQ(Status::kOk, ring.Write("0123456789", 10));
    // clang-format off
    const std::vector<uint8_t> expected = {
        8, 0, 0, 0,          16, 0, 0, 0,
        '4', '5', '6', '7',  '8', '9', 0xee, 0xee,  0xee, 0xee, 0xee, 0xee,
        0xee, 0xee, 0xee, 0xee,  10, 0, 0, 0,  '0', '1', '2', '3',
    };
    // clang-format on
    EXPECT_EQ(expected, Bytes());

    char out[16] = {};
    uint32_t length = 0;
    ASSERT_EQ(Status::kOk, ring.Read(out, sizeof(out), length));
    EXPECT_EQ(10u, length);
    EXPECT_EQ(0, std::memcmp(out, "0123456789", 10));
    EXPECT_EQ(8u, words[1]);
}

TEST_F(SmallRing, LengthWordInTheLastFourBytesPutsThePayloadAtTheStart)
{
    SetOffsets(20, 20);
    ASSERT_EQ(Status::kOk, ring.Write("xyz", 3));
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(words);
    EXPECT_EQ(4u, words[0]);
    EXPECT_EQ(3u, words[7]);  // length at data offset 20
    EXPECT_EQ(0, std::memcmp(bytes + 8, "xyz", 3));
}

TEST_F(SmallRing, FreeSpaceBoundary)
{
    // Empty ring: C - 4 = 20 free, so the largest record is C - 8 = 16 bytes.
    uint32_t free = 0;
    ASSERT_TRUE(ring.GetFreeSpace(free));
    EXPECT_EQ(20u, free);
    const char payload[20] = "0123456789abcdefghi";
    EXPECT_EQ(Status::kNoRoom, ring.Write(payload, 17));
    EXPECT_EQ(0u, words[0]);
    EXPECT_EQ(Status::kOk, ring.Write(payload, 16));
    ASSERT_TRUE(ring.GetFreeSpace(free));
    EXPECT_EQ(0u, free);
    EXPECT_EQ(Status::kNoRoom, ring.Write(payload, 0));

    // Write offset behind the read offset: r - w - 4.
    SetOffsets(4, 16);
    ASSERT_TRUE(ring.GetFreeSpace(free));
    EXPECT_EQ(8u, free);
    EXPECT_EQ(Status::kNoRoom, ring.Write(payload, 5));
    EXPECT_EQ(Status::kOk, ring.Write(payload, 4));
}

TEST_F(SmallRing, RecordLongerThanTheBufferStaysInTheRing)
{
    ASSERT_EQ(Status::kOk, ring.Write("abcdefgh", 8));
    char out[4];
    uint32_t length = 99;
    EXPECT_EQ(Status::kTooLarge, ring.Read(out, sizeof(out), length));
    EXPECT_EQ(0u, words[1]);
    char big[8];
    ASSERT_EQ(Status::kOk, ring.Read(big, sizeof(big), length));
    EXPECT_EQ(8u, length);
}

TEST_F(SmallRing, EmptyRecordIsConsumed)
{
    ASSERT_EQ(Status::kOk, ring.Write(nullptr, 0));
    EXPECT_EQ(Status::kOk, ring.HasData());
    uint32_t length = 99;
    char out[4];
    ASSERT_EQ(Status::kOk, ring.Read(out, sizeof(out), length));
    EXPECT_EQ(0u, length);
    EXPECT_EQ(Status::kEmpty, ring.HasData());
}

// A producer sets the peer's event only for a record written into an empty ring: a consumer waits
// only after it found the ring empty and tests the offsets on every wake-up, so later records of
// a burst need no event of their own. Write reports that emptiness for each record.
TEST_F(SmallRing, WriteTellsWhetherTheConsumerHadTakenEveryEarlierRecord)
{
    char out[8];
    uint32_t length = 0;
    const struct Step {
        const char* action;  // "w": write a 1-byte record, "r": read one
        bool wasEmpty;       // for a write
    } steps[] = {
        {"w", true},                 // the first record finds the ring empty
        {"w", false},                // the first one is still there
        {"r", false},                // the consumer takes the first ...
        {"w", false},                // ... but the second still waits
        {"r", false}, {"r", false},  // now every record is taken
        {"w", true},  {"r", false}, {"w", true},
    };
    int i = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(i++);
        if (step.action[0] == 'r') {
            ASSERT_EQ(Status::kOk, ring.Read(out, sizeof(out), length));
            continue;
        }
        bool wasEmpty = !step.wasEmpty;
        ASSERT_EQ(Status::kOk, ring.Write("x", 1, &wasEmpty));
        EXPECT_EQ(step.wasEmpty, wasEmpty);
    }
}

struct DamagedRing {
    const char* name;
    uint32_t write;
    uint32_t read;
    uint32_t lengthAtRead;
};

void PrintTo(const DamagedRing& c, std::ostream* out)
{
    *out << c.name;
}

class DamagedRingTest : public ::testing::TestWithParam<DamagedRing> {};

TEST_P(DamagedRingTest, IsReportedWithoutTouchingMemory)
{
    const DamagedRing& c = GetParam();
    uint32_t words[8] = {c.write, c.read};
    if (c.read < 24 && c.read % 4 == 0) {
        words[2 + c.read / 4] = c.lengthAtRead;
    }
    const std::vector<uint32_t> before(words, words + 8);
    ChannelRing ring(words, sizeof(words));
    char out[64];
    uint32_t length = 0;
    uint32_t free = 0;
    EXPECT_EQ(Status::kCorrupt, ring.Read(out, sizeof(out), length));
    if (c.lengthAtRead == 0) {
        // Offsets alone are damaged: the producer refuses as well.
        EXPECT_FALSE(ring.GetFreeSpace(free));
        EXPECT_EQ(Status::kCorrupt, ring.Write("x", 1));
        EXPECT_EQ(Status::kCorrupt, ring.HasData());
    }
    EXPECT_EQ(before, std::vector<uint32_t>(words, words + 8));
}

INSTANTIATE_TEST_SUITE_P(
    Offsets, DamagedRingTest,
    ::testing::Values(DamagedRing{"WritePastEnd", 24, 0, 0}, DamagedRing{"WriteFarPastEnd", 0xfffffff0u, 0, 0},
                      DamagedRing{"WriteUnaligned", 6, 0, 0}, DamagedRing{"ReadPastEnd", 8, 28, 0},
                      DamagedRing{"ReadUnaligned", 8, 2, 0}, DamagedRing{"LengthOverCapacity", 12, 0, 17},
                      DamagedRing{"LengthOverUsedSpace", 8, 0, 5}, DamagedRing{"LengthHuge", 8, 0, 0xffffffffu}),
    [](const ::testing::TestParamInfo<DamagedRing>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ZEL
