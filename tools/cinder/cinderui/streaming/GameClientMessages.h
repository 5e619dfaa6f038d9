#pragma once
// The records that the running game client and the streaming worker exchange on the game
// channel, as bytes (no I/O). Every record starts with a u32 type; integers are little-endian.
// The client asks for single assets (1, 2), asset streams (3, 5) and asset groups (6, 7); the
// worker answers with data-ready ranges (4), the end of the run (8) and its status (9).
//
// A payload shorter than its record reads as if the missing bytes were zeros, and bytes past
// the record are ignored, so a client of another build never stops the worker. No record is
// longer than kGameMessageCapacity, the receive buffer of both sides.
#include <cstdint>

namespace ZEL {

enum GameClientMessageType : uint32_t {
    kGameDownloadAsset = 1,
    kGameCancelAssetDownload = 2,
    kGameStreamAsset = 3,
    kGameAssetDataReady = 4,
    kGameCancelAssetStream = 5,
    kGameDownloadAssetGroup = 6,
    kGameCancelAssetGroup = 7,
    kGameStreamingFinished = 8,
    kGameStreamingStatus = 9,
};

// The one byte of message 8.
enum StreamingFinishedResult : uint8_t {
    kStreamingSucceeded = 0,
    kStreamingFailed = 1,
    kStreamingCancelled = 2,
};

// Both rings of the game channel.
constexpr uint32_t kGameChannelSize = 65536;
// The receive buffer of both sides: no record may be longer.
constexpr uint32_t kGameMessageCapacity = 4096;
// The chunk of a stream whose request says 0.
constexpr uint32_t kDefaultStreamChunk = 131072;

// 1: 16 bytes.
struct DownloadAssetMessage {
    uint64_t assetId = 0;
    int32_t priority = 0;
    uint32_t reserved = 0;
};
// 2: 8 bytes.
struct CancelAssetDownloadMessage {
    uint64_t assetId = 0;
};
// 3: 24 bytes.
struct StreamAssetMessage {
    uint64_t assetId = 0;
    uint32_t startOffset = 0;
    uint32_t chunkSize = 0;  // 0 = kDefaultStreamChunk
    uint32_t streamId = 0;
    int32_t priority = 0;
};
// 5: 16 bytes; 0 in either id means none.
struct CancelAssetStreamMessage {
    uint64_t assetId = 0;
    uint32_t streamId = 0;
    uint32_t reserved = 0;
};
// 6: 12 bytes.
struct DownloadAssetGroupMessage {
    uint32_t groupId = 0;
    int32_t lowestPriority = 0;
    int32_t highestPriority = 0;
};
// 7: 4 bytes.
struct CancelAssetGroupMessage {
    uint32_t groupId = 0;
};
// 4: 16 bytes: bytes [offset, offset + length) of the asset are in the store.
struct AssetDataReadyMessage {
    uint64_t assetId = 0;
    uint32_t offset = 0;
    uint32_t length = 0;
};
// 9: 56 bytes.
struct GameClientStatus {
    uint64_t coreBytesDone = 0;
    uint64_t totalCoreSize = 0;
    uint64_t nonCoreBytesDone = 0;
    uint64_t totalNonCoreSize = 0;
    uint64_t directBytesReceived = 0;
    uint64_t directBytesRequested = 0;
    uint32_t pakRate = 0;     // bytes per second
    uint32_t directRate = 0;  // bytes per second
};

// One record as it travels: at most 4 + 56 bytes.
struct GameClientRecord {
    static constexpr uint32_t kMaxSize = 60;
    uint8_t bytes[kMaxSize] = {};
    uint32_t size = 0;
};

class GameClientMessages {
public:
    static constexpr uint32_t kDownloadAssetSize = 16;
    static constexpr uint32_t kCancelAssetDownloadSize = 8;
    static constexpr uint32_t kStreamAssetSize = 24;
    static constexpr uint32_t kCancelAssetStreamSize = 16;
    static constexpr uint32_t kDownloadAssetGroupSize = 12;
    static constexpr uint32_t kCancelAssetGroupSize = 4;
    static constexpr uint32_t kAssetDataReadySize = 16;
    static constexpr uint32_t kStreamingFinishedSize = 1;
    static constexpr uint32_t kStatusSize = 56;

    // The type of a record; false when it holds fewer than 4 bytes.
    static bool ReadType(const void* data, uint32_t length, uint32_t& type);

    // The payload of a whole record (type included) of each type; missing bytes read as zeros.
    static DownloadAssetMessage ReadDownloadAsset(const void* data, uint32_t length);
    static CancelAssetDownloadMessage ReadCancelAssetDownload(const void* data, uint32_t length);
    static StreamAssetMessage ReadStreamAsset(const void* data, uint32_t length);
    static CancelAssetStreamMessage ReadCancelAssetStream(const void* data, uint32_t length);
    static DownloadAssetGroupMessage ReadDownloadAssetGroup(const void* data, uint32_t length);
    static CancelAssetGroupMessage ReadCancelAssetGroup(const void* data, uint32_t length);
    static AssetDataReadyMessage ReadAssetDataReady(const void* data, uint32_t length);
    static uint8_t ReadStreamingFinished(const void* data, uint32_t length);
    static GameClientStatus ReadStatus(const void* data, uint32_t length);

    // Whole records, type first.
    static GameClientRecord Write(const DownloadAssetMessage& message);
    static GameClientRecord Write(const CancelAssetDownloadMessage& message);
    static GameClientRecord Write(const StreamAssetMessage& message);
    static GameClientRecord Write(const CancelAssetStreamMessage& message);
    static GameClientRecord Write(const DownloadAssetGroupMessage& message);
    static GameClientRecord Write(const CancelAssetGroupMessage& message);
    static GameClientRecord Write(const AssetDataReadyMessage& message);
    static GameClientRecord WriteStreamingFinished(uint8_t result);
    static GameClientRecord Write(const GameClientStatus& status);
};

}  // namespace ZEL
