// The credential block's bytes: golden blocks under a fixed key, the block size, the records'
// order, what a block too small for its records gets, and the client's independent reader
// (tests/support) reading back what the writer wrote.
#include "cinder/cinderui/window/block/CredentialBlock.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/CredentialBlockReader.h"

namespace ZEL {
namespace {

// A fixed key for every test: the golden blocks depend on it, and it leads each block as its first
// eight bytes, so the records start at offset 8.
const CredentialBlock::Key kKey = {1, 2, 3, 4, 5, 6, 7, 8};

std::vector<uint8_t> WriteBlock(const CredentialBlockContents& contents, CredentialBlock::WriteResult* result = nullptr)
{
    // The buffer is sized by SizeFor from the first payload's length alone; result, when given,
    // receives the write's status and counts.
    std::vector<uint8_t> block(CredentialBlock::SizeFor(contents.firstPayload.size()));
    const CredentialBlock::WriteResult written =
        CredentialBlock::Write(block.data(), block.size(), kKey, contents.Records());
    if (result != nullptr)
        *result = written;
    return block;
}

TEST(CredentialBlock, TagsHaveTheirFirstCharacterInTheMostSignificantByteAndAreStoredLittleEndian)
{
    EXPECT_EQ(0x5645534Bu, kCredentialTagVesk);
    EXPECT_EQ(0x43524544u, kCredentialTagCred);
    CredentialBlockContents contents;
    const std::vector<uint8_t> block = WriteBlock(contents);
    // The first record's tag lies at bytes 12 to 16, after the 8-byte key and the record's 4-byte
    // length; RC4 under the key decrypts it, and little-endian storage puts the tag's last
    // character first.
    std::vector<uint8_t> tag(block.begin() + 12, block.begin() + 16);
    test::Rc4Crypt(kKey.data(), kKey.size(), tag.data(), tag.size());
    EXPECT_EQ((std::vector<uint8_t>{'K', 'S', 'E', 'V'}), tag);
}

TEST(CredentialBlock, SizeLeavesAtLeastOneGranuleAfterTheFirstPayload)
{
    // Sizes are whole granules of 65536, and 17 is the key (8), length (4), tag (4) and the
    // payload's zero byte (1). Worked: 65535 + 17 = 65552 leaves exactly 65520 in 131072, while
    // 65536 would leave 65519, so it moves to 196608.
    const std::pair<size_t, size_t> rows[] = {
        {0, 131072}, {1, 131072}, {65535, 131072}, {65536, 196608}, {131071, 196608}, {131072, 262144},
    };
    for (const auto& [length, size] : rows) {
        EXPECT_EQ(size, CredentialBlock::SizeFor(length)) << length;
        EXPECT_GE(size - (length + 17), 65520u) << length;
    }
}

// A launch without sign-in before the store was ever opened: an empty first payload, a store
// without name and with a key of zeros.
TEST(CredentialBlock, GoldenBlockOfAnEmptyPayloadAndANeverOpenedStore)
{
    const uint8_t expected[] = {
        0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x05, 0x00, 0x00, 0x00, 0xdc, 0xf8, 0xcf, 0x4d,
        0xf0, 0x25, 0x00, 0x00, 0x00, 0xd3, 0xee, 0xd8, 0x58, 0xf0, 0xaf, 0xb9, 0x61, 0x32, 0xf2, 0xf6,
        0x72, 0x58, 0xda, 0x15, 0xa8, 0x82, 0x63, 0xef, 0xdb, 0x45, 0xc4, 0xa1, 0x86, 0x84, 0xef, 0x87,
        0xe6, 0xb1, 0x9e, 0x5b, 0x09, 0xc6, 0xf0, 0xea, 0xac, 0x11, 0x00, 0x00, 0x00, 0x00,
    };
    CredentialBlock::WriteResult result;
    const std::vector<uint8_t> block = WriteBlock(CredentialBlockContents(), &result);
    // Even an empty payload gets two granules, as the size table above shows for length 0.
    ASSERT_EQ(131072u, block.size());
    EXPECT_EQ(CredentialBlock::Status::kComplete, result.status);
    EXPECT_EQ(2u, result.written);
    // 62 bytes used: key 8, first record 4 + 5 (tag and the empty payload's zero byte), store
    // record 4 + 37 (tag, the empty name's zero byte, 32 key bytes), terminator 4.
    EXPECT_EQ(sizeof(expected), result.used);
    EXPECT_EQ(std::vector<uint8_t>(expected, expected + sizeof(expected)),
              std::vector<uint8_t>(block.begin(), block.begin() + sizeof(expected)));
    EXPECT_EQ(std::vector<uint8_t>(block.size() - sizeof(expected), 0),
              std::vector<uint8_t>(block.begin() + sizeof(expected), block.end()));
}

// Token, store and two social sign-ins given out of order: Twitter (1) comes before Facebook (3).
TEST(CredentialBlock, GoldenBlockWithStoreAndSocialRecordsInNetworkOrder)
{
    const uint8_t expected[] = {
        0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x08, 0x00, 0x00, 0x00, 0xdc, 0xf8, 0xcf, 0x4d, 0x84, 0xc0,
        0xd2, 0x61, 0x28, 0x00, 0x00, 0x00, 0xd3, 0xee, 0xd8, 0x58, 0x91, 0xc1, 0xd7, 0x61, 0x32, 0xf3, 0xf4, 0x71,
        0x5c, 0xdf, 0x13, 0xaf, 0x8a, 0x6a, 0xe5, 0xd0, 0x49, 0xc9, 0xaf, 0x89, 0x94, 0xfe, 0x95, 0xf5, 0xa5, 0x8b,
        0x4d, 0x1e, 0xde, 0xe9, 0xf0, 0xb7, 0x0d, 0x19, 0x3b, 0xa2, 0x07, 0x00, 0x00, 0x00, 0xc5, 0xff, 0xdd, 0x4f,
        0x84, 0xd8, 0xb9, 0x07, 0x00, 0x00, 0x00, 0xdc, 0xe9, 0xc9, 0x5d, 0x96, 0xcd, 0xb9, 0x00, 0x00, 0x00, 0x00,
    };
    CredentialBlockContents contents;
    contents.firstPayload = "tok";
    contents.storeName = "ann";
    for (size_t i = 0; i < contents.storeKey.size(); ++i)
        contents.storeKey[i] = static_cast<uint8_t>(i);
    contents.social = {{3, CredentialTag("FCBK"), "fb"}, {1, CredentialTag("TWTR"), "tw"}};
    CredentialBlock::WriteResult result;
    const std::vector<uint8_t> block = WriteBlock(contents, &result);
    EXPECT_EQ(CredentialBlock::Status::kComplete, result.status);
    // Four records: the token, the store and the two social sign-ins.
    EXPECT_EQ(4u, result.written);
    EXPECT_EQ(std::vector<uint8_t>(expected, expected + sizeof(expected)),
              std::vector<uint8_t>(block.begin(), block.begin() + sizeof(expected)));
}

TEST(CredentialBlock, AFirstPayloadOfOneGranuleFillsItsLargerBlockAndReadsBack)
{
    CredentialBlockContents contents;
    contents.firstPayload.assign(65536, 'x');
    contents.firstPayload[0] = 'a';
    contents.firstPayload.back() = 'z';
    contents.storeName = "player@example.com";
    contents.storeKey.fill(0xab);
    const std::vector<uint8_t> block = WriteBlock(contents);
    // 65536 + 17 leaves less than 65520 in two granules, so the block takes three.
    ASSERT_EQ(196608u, block.size());
    // The first length, little-endian 0x00010005 = 65541, counts the tag (4), the payload (65536)
    // and its zero byte (1), but not the length field itself.
    EXPECT_EQ((std::vector<uint8_t>{0x05, 0x00, 0x01, 0x00}),
              std::vector<uint8_t>(block.begin() + 8, block.begin() + 12));

    test::ReadCredentialBlock read;
    ASSERT_EQ("", test::ReadCredentialBlockBytes(block.data(), block.size(), read));
    ASSERT_EQ(2u, read.records.size());
    EXPECT_EQ(kCredentialTagVesk, read.records[0].tag);
    EXPECT_EQ(contents.firstPayload + '\0', read.records[0].payload);
    EXPECT_EQ(kCredentialTagCred, read.records[1].tag);
    // The store record's payload is the name, its zero byte and the 32 key bytes.
    EXPECT_EQ("player@example.com" + std::string(1, '\0') + std::string(32, '\xab'), read.records[1].payload);
    // The reader's end lies just past the 4-byte terminator: key, first length and record, then
    // the store record's length, tag, 19-byte name with its zero byte, and 32 key bytes.
    EXPECT_EQ(8u + 4 + 65541 + 4 + 4 + 19 + 32 + 4, read.end);
}

TEST(CredentialBlock, TwoNewKeysDiffer)
{
    CredentialBlock::Key first;
    CredentialBlock::Key second;
    ASSERT_TRUE(CredentialBlock::NewKey(first));
    ASSERT_TRUE(CredentialBlock::NewKey(second));
    EXPECT_NE(first, second);
}

// Records that would reach past the block, or leave no room for the terminator, are not
// written; nothing is written past the block's end (guard bytes after it stay).
TEST(CredentialBlock, RecordsThatDoNotFitAreLeftOutAndNothingIsWrittenPastTheEnd)
{
    CredentialBlockContents contents;
    contents.firstPayload = "tok";                                         // record 1 ends at 8 + 4 + 8 = 20
    contents.storeName = "n";                                              // record 2: 4 + 38 bytes, ends at 62
    contents.social = {{1, CredentialTag("TWTR"), std::string(10, 't')}};  // 4 + 15, ends at 81
    struct Row {
        size_t size;
        CredentialBlock::Status status;
        size_t written;
        size_t used;
    };
    // Worked with the offsets above: a record is written only if its end plus the 4-byte
    // terminator fits, so record 1 needs 24, record 2 needs 66 and record 3 needs 85; used is
    // where the terminator ends.
    const Row rows[] = {
        {11, CredentialBlock::Status::kTooSmall, 0, 0},  // not even key and terminator
        {23, CredentialBlock::Status::kTooSmall, 0, 0},  // record 1 but no terminator
        {24, CredentialBlock::Status::kRecordsLeftOut, 1, 24},
        {65, CredentialBlock::Status::kRecordsLeftOut, 1, 24},  // record 2 one byte short
        {66, CredentialBlock::Status::kRecordsLeftOut, 2, 66},
        {84, CredentialBlock::Status::kRecordsLeftOut, 2, 66},
        {85, CredentialBlock::Status::kComplete, 3, 85},
    };
    for (const Row& row : rows) {
        // Sixteen guard bytes of 0xee lie past the size given to Write, and every row checks that
        // they are untouched.
        std::vector<uint8_t> buffer(row.size + 16, 0xee);
        const CredentialBlock::WriteResult result =
            CredentialBlock::Write(buffer.data(), row.size, kKey, contents.Records());
        EXPECT_EQ(row.status, result.status) << row.size;
        EXPECT_EQ(row.written, result.written) << row.size;
        EXPECT_EQ(row.used, result.used) << row.size;
        EXPECT_EQ(std::vector<uint8_t>(16, 0xee), std::vector<uint8_t>(buffer.begin() + row.size, buffer.end()))
            << row.size;
        // A too-small write leaves no block to read back.
        if (result.status == CredentialBlock::Status::kTooSmall)
            continue;
        test::ReadCredentialBlock read;
        // Whatever was written reads back whole, with as many records as Write reported.
        EXPECT_EQ("", test::ReadCredentialBlockBytes(buffer.data(), row.size, read)) << row.size;
        EXPECT_EQ(row.written, read.records.size()) << row.size;
    }
}

// The client's reader refuses what is not a whole block, without reading outside it.
TEST(CredentialBlockReader, RefusesCutAndBrokenBlocks)
{
    CredentialBlockContents contents;
    contents.firstPayload = "tok";
    std::vector<uint8_t> block = WriteBlock(contents);
    test::ReadCredentialBlock read;
    struct Row {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* error;
    };
    // Copies of the first 90 bytes with the first record's length byte changed: 3 is below the 4 a
    // tag takes, and 255 from offset 12 runs past byte 90.
    std::vector<uint8_t> shortLength(block.begin(), block.begin() + 90);
    shortLength[8] = 3;
    std::vector<uint8_t> longLength(block.begin(), block.begin() + 90);
    longLength[8] = 0xff;
    // Eleven bytes cannot hold the key and a terminator; 63 bytes cut the terminator, which starts
    // at 61 after record 1 (ending at 20) and the empty store record of 4 + 37 bytes.
    const Row rows[] = {
        {"too short", std::vector<uint8_t>(block.begin(), block.begin() + 11), "shorter than the key and a terminator"},
        {"no terminator", std::vector<uint8_t>(block.begin(), block.begin() + 63), "no terminator at offset 61"},
        {"length below 4", shortLength, "record length 3 at offset 8"},
        {"length past the end", longLength, "record of 255 bytes runs past the end at offset 8"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.error, test::ReadCredentialBlockBytes(row.bytes.data(), row.bytes.size(), read)) << row.name;
}

}  // namespace
}  // namespace ZEL
