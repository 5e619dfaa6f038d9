// The game-client records as bytes: literal records of every type, both directions, and how a
// short or long payload reads.
#include "cinder/cinderui/streaming/GameClientMessages.h"

#include <gtest/gtest.h>

#include <vector>

namespace ZEL {
namespace {

// Copies only the record's first size bytes, so the comparisons cover exactly what the record
// uses.
std::vector<uint8_t> Bytes(const GameClientRecord& record)
{
    return std::vector<uint8_t>(record.bytes, record.bytes + record.size);
}

TEST(GameClientMessagesTest, RecordsFromTheClientHaveTheirLiteralBytes)
{
    // Each record starts with its type as a four-byte little-endian number, followed by its fields
    // little-endian in order. Here that is type 1, the id, priority −2 as FE FF FF FF in two's
    // complement, and the last field as DD CC BB AA.
    EXPECT_EQ(
        Bytes(GameClientMessages::Write(DownloadAssetMessage{0x0807060504030201ull, -2, 0xAABBCCDD})),
        (std::vector<uint8_t>{1, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 0xFE, 0xFF, 0xFF, 0xFF, 0xDD, 0xCC, 0xBB, 0xAA}));
    EXPECT_EQ(Bytes(GameClientMessages::Write(CancelAssetDownloadMessage{0x1122334455667788ull})),
              (std::vector<uint8_t>{2, 0, 0, 0, 0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11}));
    // After the eight-byte id, each field takes four bytes: 0x100 is 00 01 00 00 and priority 300
    // is 2C 01 00 00, for 28 bytes in all.
    EXPECT_EQ(
        Bytes(GameClientMessages::Write(StreamAssetMessage{0x0102030405060708ull, 0x100, 0, 7, 300})),
        (std::vector<uint8_t>{3, 0, 0, 0, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 0, 0, 0, 0, 0, 0, 7, 0, 0, 0, 0x2C, 1, 0, 0}));
    // Type 5 carries an eight-byte field and then two four-byte fields, 20 bytes in all.
    EXPECT_EQ(Bytes(GameClientMessages::Write(CancelAssetStreamMessage{0, 9, 0})),
              (std::vector<uint8_t>{5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0}));
    // A group id and both priorities take four bytes each.
    EXPECT_EQ(Bytes(GameClientMessages::Write(DownloadAssetGroupMessage{0xDEADBEEF, 10, 20})),
              (std::vector<uint8_t>{6, 0, 0, 0, 0xEF, 0xBE, 0xAD, 0xDE, 10, 0, 0, 0, 20, 0, 0, 0}));
    EXPECT_EQ(Bytes(GameClientMessages::Write(CancelAssetGroupMessage{0x01020304})),
              (std::vector<uint8_t>{7, 0, 0, 0, 4, 3, 2, 1}));
}

TEST(GameClientMessagesTest, RecordsToTheClientHaveTheirLiteralBytes)
{
    // Type 4 carries the id and then 4096 and 8192 as four bytes each.
    EXPECT_EQ(Bytes(GameClientMessages::Write(AssetDataReadyMessage{0x0807060504030201ull, 4096, 8192})),
              (std::vector<uint8_t>{4, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 0, 0x10, 0, 0, 0, 0x20, 0, 0}));
    // The finished record is the type followed by a single result byte.
    EXPECT_EQ(Bytes(GameClientMessages::WriteStreamingFinished(kStreamingCancelled)),
              (std::vector<uint8_t>{8, 0, 0, 0, 2}));

    GameClientStatus status;
    status.coreBytesDone = 1;
    status.totalCoreSize = 0x0200;
    status.nonCoreBytesDone = 0x030000;
    status.totalNonCoreSize = 0x04000000;
    status.directBytesReceived = 0x0500000000ull;
    status.directBytesRequested = 0x060000000000ull;
    status.pakRate = 0x07;
    status.directRate = 0x08000000;
    // Each field is set so its one nonzero byte lands one position further along, which shows both
    // where the field sits and how wide it is.
    const std::vector<uint8_t> expected = {9, 0, 0, 0,              // type
                                           1, 0, 0, 0, 0, 0, 0, 0,  // core bytes done
                                           0, 2, 0, 0, 0, 0, 0, 0,  // total core size
                                           0, 0, 3, 0, 0, 0, 0, 0,  // non-core bytes done
                                           0, 0, 0, 4, 0, 0, 0, 0,  // total non-core size
                                           0, 0, 0, 0, 5, 0, 0, 0,  // direct bytes received
                                           0, 0, 0, 0, 0, 6, 0, 0,  // direct bytes requested
                                           7, 0, 0, 0,              // PAK rate
                                           0, 0, 0, 8};             // direct rate
    EXPECT_EQ(Bytes(GameClientMessages::Write(status)), expected);
    // The 56 payload bytes are six eight-byte counters plus two four-byte rates.
    EXPECT_EQ(expected.size(), 4u + GameClientMessages::kStatusSize);
}

TEST(GameClientMessagesTest, EveryRecordReadsBackWhatWasWritten)
{
    // This round trip covers a negative priority and every field of the request.
    const DownloadAssetMessage download{0xFEDCBA9876543210ull, -7, 3};
    GameClientRecord r = GameClientMessages::Write(download);
    const DownloadAssetMessage d = GameClientMessages::ReadDownloadAsset(r.bytes, r.size);
    EXPECT_EQ(d.assetId, download.assetId);
    EXPECT_EQ(d.priority, -7);
    EXPECT_EQ(d.reserved, 3u);

    const StreamAssetMessage stream{42, 100, 65536, 5, -1};
    r = GameClientMessages::Write(stream);
    const StreamAssetMessage s = GameClientMessages::ReadStreamAsset(r.bytes, r.size);
    EXPECT_EQ(s.assetId, 42u);
    EXPECT_EQ(s.startOffset, 100u);
    EXPECT_EQ(s.chunkSize, 65536u);
    EXPECT_EQ(s.streamId, 5u);
    EXPECT_EQ(s.priority, -1);

    const GameClientStatus status{1, 2, 3, 4, 5, 6, 7, 8};
    r = GameClientMessages::Write(status);
    const GameClientStatus back = GameClientMessages::ReadStatus(r.bytes, r.size);
    EXPECT_EQ(back.coreBytesDone, 1u);
    EXPECT_EQ(back.directBytesRequested, 6u);
    EXPECT_EQ(back.directRate, 8u);

    // Both group priorities are signed and come back unchanged.
    r = GameClientMessages::Write(DownloadAssetGroupMessage{77, -3, 9});
    const DownloadAssetGroupMessage g = GameClientMessages::ReadDownloadAssetGroup(r.bytes, r.size);
    EXPECT_EQ(g.groupId, 77u);
    EXPECT_EQ(g.lowestPriority, -3);
    EXPECT_EQ(g.highestPriority, 9);

    uint32_t type = 0;
    // ReadType reads only the leading four bytes, whatever follows them.
    ASSERT_TRUE(GameClientMessages::ReadType(r.bytes, r.size, type));
    EXPECT_EQ(type, kGameDownloadAssetGroup);
}

TEST(GameClientMessagesTest, AShortPayloadReadsAsZerosAndExtraBytesAreIgnored)
{
    // A stream request cut after the asset id and half of the start offset.
    const std::vector<uint8_t> cut = {3, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
    // Missing bytes read as zero. The two FF bytes become the low half of startOffset, giving
    // 0xFFFF, and every later field is 0.
    const StreamAssetMessage s = GameClientMessages::ReadStreamAsset(cut.data(), static_cast<uint32_t>(cut.size()));
    EXPECT_EQ(s.assetId, 1u);
    EXPECT_EQ(s.startOffset, 0xFFFFu);
    EXPECT_EQ(s.chunkSize, 0u);
    EXPECT_EQ(s.streamId, 0u);
    EXPECT_EQ(s.priority, 0);

    // The type alone.
    const std::vector<uint8_t> bare = {1, 0, 0, 0};
    // A record with only its type reads as all fields zero.
    const DownloadAssetMessage d = GameClientMessages::ReadDownloadAsset(bare.data(), 4);
    EXPECT_EQ(d.assetId, 0u);
    EXPECT_EQ(d.priority, 0);

    // A group cancel with bytes after its record.
    const std::vector<uint8_t> longer = {7, 0, 0, 0, 9, 0, 0, 0, 0xAA, 0xBB, 0xCC};
    // Bytes after the record's own fields are ignored.
    EXPECT_EQ(GameClientMessages::ReadCancelAssetGroup(longer.data(), static_cast<uint32_t>(longer.size())).groupId,
              9u);

    uint32_t type = 0;
    // With fewer than four bytes, ReadType fails instead of returning a partial type.
    EXPECT_FALSE(GameClientMessages::ReadType(bare.data(), 3, type));
    // The missing result byte reads as 0.
    EXPECT_EQ(GameClientMessages::ReadStreamingFinished(bare.data(), 4), 0);
}

}  // namespace
}  // namespace ZEL
