/*
 * Checks the binary message format shared by MessageWriter and MessageReader: fixed-width
 * little-endian integers, one byte for a bool, and strings as a 32-bit unit count followed by
 * their units with no terminator. Raw bytes are written with no count. The writer's growth policy
 * and the reader's behaviour on short, overlong and NUL-bearing fields are pinned down byte by
 * byte.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ipc/MessageReader.h"
#include "ipc/MessageWriter.h"
#include "platform/zelstl/counting_allocator.h"

namespace ZEL {
namespace {

std::vector<uint8_t> Bytes(const MessageWriter& writer)
{
    return std::vector<uint8_t>(writer.GetData(), writer.GetData() + writer.GetSize());
}

TEST(MessageWriter, EncodesFieldsLittleEndianAndStringsWithoutTerminator)
{
    MessageWriter writer(4096);
    writer.AppendU32(7);
    writer.AppendBool(true);
    writer.AppendU8(0xab);
    writer.AppendU32(0x01020304);
    writer.AppendU64(0x1122334455667788ull);
    // A narrow string writes its count and then one byte per char; a wide one counts UTF-16 units,
    // so the three-unit wide string gives count 3 followed by six bytes.
    writer.AppendString("hi");
    writer.AppendString(u"\u00e9xz");
    writer.AppendString(zel::string("a\0b", 3));  // taken up to its first NUL
    const uint8_t payload[3] = {9, 8, 7};
    // AppendBytes writes the bytes alone, with no count in front.
    writer.AppendBytes(payload, sizeof(payload));
    // clang-format off
    const std::vector<uint8_t> expected = {
        7, 0, 0, 0,
        1,
        0xab,
        4, 3, 2, 1,
        0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11,
        2, 0, 0, 0, 'h', 'i',
        3, 0, 0, 0, 0xe9, 0x00, 'x', 0, 'z', 0,
        1, 0, 0, 0, 'a',
        9, 8, 7,
    };
    // clang-format on
    EXPECT_EQ(expected, Bytes(writer));
}

TEST(MessageWriter, GrowsToTwiceTheCapacityOrWhatIsNeeded)
{
    MessageWriter writer(4);
    EXPECT_EQ(4u, writer.GetCapacity());
    // Four bytes fill the capacity of 4, and the extra byte needs 5, so the capacity doubles to 8.
    // The 100-byte append then needs 105, more than twice 8, so the capacity becomes exactly 105.
    writer.AppendU32(1);
    writer.AppendU8(2);
    EXPECT_EQ(8u, writer.GetCapacity());
    const std::vector<uint8_t> big(100, 0x42);
    writer.AppendBytes(big.data(), static_cast<uint32_t>(big.size()));
    EXPECT_EQ(105u, writer.GetCapacity());
    EXPECT_EQ(105u, writer.GetSize());
    EXPECT_EQ(0x42, writer.GetData()[104]);
    EXPECT_EQ(1, writer.GetData()[0]);
}

TEST(MessageReader, ReadsWhatTheWriterWrote)
{
    MessageWriter writer(16);
    writer.AppendU8(5);
    writer.AppendU32(0xdeadbeef);
    writer.AppendU64(1ull << 40);
    writer.AppendString("narrow");
    writer.AppendString(u"wide\u4e2d");
    MessageReader reader(writer.GetData(), writer.GetSize());
    uint8_t u8 = 0;
    uint32_t u32 = 0;
    uint64_t u64 = 0;
    zel::string narrow;
    zel::wstring wide;
    ASSERT_TRUE(reader.ReadU8(u8));
    ASSERT_TRUE(reader.ReadU32(u32));
    ASSERT_TRUE(reader.ReadU64(u64));
    ASSERT_TRUE(reader.ReadString(narrow));
    ASSERT_TRUE(reader.ReadString(wide));
    EXPECT_EQ(5, u8);
    EXPECT_EQ(0xdeadbeefu, u32);
    EXPECT_EQ(1ull << 40, u64);
    EXPECT_STREQ("narrow", narrow.c_str());
    EXPECT_EQ(std::u16string_view(u"wide\u4e2d"), wide.view());
    // Once every field is read nothing remains, and any further read fails.
    EXPECT_EQ(0u, reader.GetRemaining());
    EXPECT_FALSE(reader.ReadU8(u8));
}

// The count of a string comes from the peer: a long wide string is read in one step, with one
// allocation, not a character at a time (which grows an exactly-sized string once per character).
TEST(MessageReader, LongWideStringIsReadWithOneAllocation)
{
    std::u16string text(32768, u'x');
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char16_t>(u'a' + i % 26 + (i % 7 == 0 ? 0x4e00 : 0));
    MessageWriter writer(4096);
    writer.AppendString(text.c_str());
    MessageReader reader(writer.GetData(), writer.GetSize());
    // The allocation log is reset just before the read, so only the string's own allocations
    // count. The inner scope frees the string before the log is checked for live blocks.
    zeltest::log().reset();
    {
        zel::basic_string<char16_t, zeltest::counting_allocator> read;
        ASSERT_TRUE(reader.ReadString(read));
        EXPECT_EQ(std::u16string_view(text), read.view());
        EXPECT_EQ(1u, zeltest::log().allocations());
    }
    EXPECT_TRUE(zeltest::log().live.empty());
    EXPECT_EQ(0u, reader.GetRemaining());
}

TEST(MessageReader, ShortFieldsFailWithoutMoving)
{
    const uint8_t data[3] = {1, 2, 3};
    MessageReader reader(data, sizeof(data));
    uint32_t u32 = 0;
    uint64_t u64 = 0;
    uint8_t record[4];
    // Each read that needs more than the 3 bytes fails and leaves the position at 0; a read of
    // exactly 3 still succeeds.
    EXPECT_FALSE(reader.ReadU32(u32));
    EXPECT_FALSE(reader.ReadU64(u64));
    EXPECT_FALSE(reader.ReadBytes(record, 4));
    EXPECT_EQ(0u, reader.GetPosition());
    EXPECT_TRUE(reader.ReadBytes(record, 3));
    EXPECT_EQ(3, record[2]);
}

TEST(MessageReader, StringAnnouncingMoreThanRemainsTakesTheRestAndFails)
{
    const uint8_t data[] = {10, 0, 0, 0, 'a', 'b', 'c', 'd', 'e', 'f'};
    MessageReader reader(data, sizeof(data));
    zel::string text;
    // The count of 10 asks for more than the 6 bytes left: the reader keeps those 6 bytes,
    // consumes them and reports failure.
    EXPECT_FALSE(reader.ReadString(text));
    EXPECT_STREQ("abcdef", text.c_str());
    EXPECT_EQ(0u, reader.GetRemaining());

    const uint8_t wide[] = {3, 0, 0, 0, 'a', 0, 'b', 0, 'c'};
    MessageReader wideReader(wide, sizeof(wide));
    zel::wstring wtext;
    // Three wide units need 6 bytes but only 5 remain, so two whole units are kept and the odd
    // byte stays unread.
    EXPECT_FALSE(wideReader.ReadString(wtext));
    EXPECT_EQ(std::u16string_view(u"ab"), wtext.view());
    EXPECT_EQ(1u, wideReader.GetRemaining());
}

TEST(MessageReader, NulInsideAStringEndsTheTextButNotTheField)
{
    const uint8_t data[] = {3, 0, 0, 0, 'a', 0, 'b', 7, 0, 0, 0};
    MessageReader reader(data, sizeof(data));
    zel::string text;
    uint32_t after = 0;
    // The count of 3 covers 'a', NUL and 'b': the text ends at the NUL, but all 3 bytes are
    // consumed, so the next u32 reads 7.
    EXPECT_TRUE(reader.ReadString(text));
    EXPECT_STREQ("a", text.c_str());
    ASSERT_TRUE(reader.ReadU32(after));
    EXPECT_EQ(7u, after);
}

TEST(MessageReader, MissingCountFails)
{
    const uint8_t data[] = {1, 0};
    MessageReader reader(data, sizeof(data));
    zel::string text("keep");
    // Two bytes cannot hold the 4-byte count, so the read fails before moving.
    EXPECT_FALSE(reader.ReadString(text));
    EXPECT_EQ(0u, reader.GetPosition());
}

}  // namespace
}  // namespace ZEL
