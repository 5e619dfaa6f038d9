/*
 * Converts game-channel records to and from their message structs. Each Read copies the payload
 * after the 4-byte type into a zero-filled Payload, cut to the record's size, then picks fields at
 * fixed little-endian offsets, so a short or long record never reads out of bounds. Each Write
 * starts a RecordWriter with the type and payload size and appends fields in wire order, which
 * must match the Read offsets of the same type. The functions keep no state and can be called in
 * any order.
 */
#include "cinder/cinderui/streaming/GameClientMessages.h"

#include <algorithm>
#include <cstring>

#include "os/LittleEndian.h"

namespace ZEL {
namespace {

using os::LoadLittleEndian;
using os::StoreLittleEndian;

// The payload after the type, cut or padded with zeros to the record's size.
struct Payload {
    // Sized for the largest payload, message 9; every record size passed in is at most this, so
    // the copy below stays inside.
    uint8_t bytes[GameClientMessages::kStatusSize] = {};

    Payload(const void* data, uint32_t length, uint32_t recordSize)
    {
        // A record of 4 bytes or fewer has no payload and leaves every field zero. Example: a
        // type-3 record of 14 bytes copies min(10, 24) = 10 bytes, the asset id and the low two
        // bytes of startOffset; the rest reads as zero.
        if (length > 4) {
            const uint32_t count = std::min(length - 4, recordSize);
            std::memcpy(bytes, static_cast<const uint8_t*>(data) + 4, count);
        }
    }
    uint64_t U64(uint32_t at) const { return LoadLittleEndian<uint64_t>(bytes + at); }
    uint32_t U32(uint32_t at) const { return LoadLittleEndian<uint32_t>(bytes + at); }
    int32_t I32(uint32_t at) const { return static_cast<int32_t>(U32(at)); }
};

// Fills a record field by field after its type.
class RecordWriter {
public:
    RecordWriter(uint32_t type, uint32_t payloadSize)
    {
        // The size counts the type, and the field calls must add up to payloadSize, for example 6
        // x 8 + 2 x 4 = 56 for the status.
        m_record.size = 4 + payloadSize;
        StoreLittleEndian<uint32_t>(m_record.bytes, type);
    }
    RecordWriter& U64(uint64_t value) { return Put(value); }
    RecordWriter& U32(uint32_t value) { return Put(value); }
    RecordWriter& I32(int32_t value) { return Put(static_cast<uint32_t>(value)); }
    RecordWriter& U8(uint8_t value) { return Put(value); }
    GameClientRecord Done() const { return m_record; }

private:
    template <typename T>
    RecordWriter& Put(T value)
    {
        // Each field goes at the running offset, which then moves by the field's width, so the
        // order of the calls is the wire order.
        StoreLittleEndian<T>(m_record.bytes + m_at, value);
        m_at += sizeof(T);
        return *this;
    }

    GameClientRecord m_record;
    uint32_t m_at = 4;
};

}  // namespace

// Only the length is checked; the type is not compared with the known message types.
bool GameClientMessages::ReadType(const void* data, uint32_t length, uint32_t& type)
{
    if (length < 4)
        return false;
    type = LoadLittleEndian<uint32_t>(static_cast<const uint8_t*>(data));
    return true;
}

DownloadAssetMessage GameClientMessages::ReadDownloadAsset(const void* data, uint32_t length)
{
    const Payload p(data, length, kDownloadAssetSize);
    return {p.U64(0), p.I32(8), p.U32(12)};
}

CancelAssetDownloadMessage GameClientMessages::ReadCancelAssetDownload(const void* data, uint32_t length)
{
    const Payload p(data, length, kCancelAssetDownloadSize);
    return {p.U64(0)};
}

StreamAssetMessage GameClientMessages::ReadStreamAsset(const void* data, uint32_t length)
{
    const Payload p(data, length, kStreamAssetSize);
    // The id sits at 0, then four 4-byte fields at 8, 12, 16 and 20; a chunk size of 0 is returned
    // as it is.
    return {p.U64(0), p.U32(8), p.U32(12), p.U32(16), p.I32(20)};
}

CancelAssetStreamMessage GameClientMessages::ReadCancelAssetStream(const void* data, uint32_t length)
{
    const Payload p(data, length, kCancelAssetStreamSize);
    return {p.U64(0), p.U32(8), p.U32(12)};
}

DownloadAssetGroupMessage GameClientMessages::ReadDownloadAssetGroup(const void* data, uint32_t length)
{
    const Payload p(data, length, kDownloadAssetGroupSize);
    return {p.U32(0), p.I32(4), p.I32(8)};
}

CancelAssetGroupMessage GameClientMessages::ReadCancelAssetGroup(const void* data, uint32_t length)
{
    const Payload p(data, length, kCancelAssetGroupSize);
    return {p.U32(0)};
}

AssetDataReadyMessage GameClientMessages::ReadAssetDataReady(const void* data, uint32_t length)
{
    const Payload p(data, length, kAssetDataReadySize);
    return {p.U64(0), p.U32(8), p.U32(12)};
}

uint8_t GameClientMessages::ReadStreamingFinished(const void* data, uint32_t length)
{
    const Payload p(data, length, kStreamingFinishedSize);
    // The byte is returned unchecked, so values other than the three StreamingFinishedResult codes
    // pass through.
    return p.bytes[0];
}

GameClientStatus GameClientMessages::ReadStatus(const void* data, uint32_t length)
{
    const Payload p(data, length, kStatusSize);
    // Six u64 counters at offsets 0 through 40, then the two rates at 48 and 52.
    return {p.U64(0), p.U64(8), p.U64(16), p.U64(24), p.U64(32), p.U64(40), p.U32(48), p.U32(52)};
}

GameClientRecord GameClientMessages::Write(const DownloadAssetMessage& m)
{
    // The reserved field is written as given, not forced to zero.
    return RecordWriter(kGameDownloadAsset, kDownloadAssetSize).U64(m.assetId).I32(m.priority).U32(m.reserved).Done();
}

GameClientRecord GameClientMessages::Write(const CancelAssetDownloadMessage& m)
{
    return RecordWriter(kGameCancelAssetDownload, kCancelAssetDownloadSize).U64(m.assetId).Done();
}

GameClientRecord GameClientMessages::Write(const StreamAssetMessage& m)
{
    return RecordWriter(kGameStreamAsset, kStreamAssetSize)
        .U64(m.assetId)
        .U32(m.startOffset)
        .U32(m.chunkSize)
        .U32(m.streamId)
        .I32(m.priority)
        .Done();
}

GameClientRecord GameClientMessages::Write(const CancelAssetStreamMessage& m)
{
    return RecordWriter(kGameCancelAssetStream, kCancelAssetStreamSize)
        .U64(m.assetId)
        .U32(m.streamId)
        .U32(m.reserved)
        .Done();
}

GameClientRecord GameClientMessages::Write(const DownloadAssetGroupMessage& m)
{
    return RecordWriter(kGameDownloadAssetGroup, kDownloadAssetGroupSize)
        .U32(m.groupId)
        .I32(m.lowestPriority)
        .I32(m.highestPriority)
        .Done();
}

GameClientRecord GameClientMessages::Write(const CancelAssetGroupMessage& m)
{
    return RecordWriter(kGameCancelAssetGroup, kCancelAssetGroupSize).U32(m.groupId).Done();
}

GameClientRecord GameClientMessages::Write(const AssetDataReadyMessage& m)
{
    return RecordWriter(kGameAssetDataReady, kAssetDataReadySize).U64(m.assetId).U32(m.offset).U32(m.length).Done();
}

GameClientRecord GameClientMessages::WriteStreamingFinished(uint8_t result)
{
    // A 5-byte record: the type and the one result byte.
    return RecordWriter(kGameStreamingFinished, kStreamingFinishedSize).U8(result).Done();
}

GameClientRecord GameClientMessages::Write(const GameClientStatus& s)
{
    return RecordWriter(kGameStreamingStatus, kStatusSize)
        .U64(s.coreBytesDone)
        .U64(s.totalCoreSize)
        .U64(s.nonCoreBytesDone)
        .U64(s.totalNonCoreSize)
        .U64(s.directBytesReceived)
        .U64(s.directBytesRequested)
        .U32(s.pakRate)
        .U32(s.directRate)
        .Done();
}

}  // namespace ZEL
