// The game-client records from the other process: any bytes read as the record their type
// names, written again, must give the record's bytes as received, cut or padded with zeros to
// the record's size.
#include <algorithm>
#include <cstring>

#include "cinder/cinderui/streaming/GameClientMessages.h"

namespace {

using ZEL::GameClientMessages;
using ZEL::GameClientRecord;

// Checks a record read from the input and written again: its size must be at least 4 and at most
// kMaxSize, and its bytes must equal the input cut or zero-padded to that size.
void Check(const uint8_t* data, uint32_t size, const GameClientRecord& again)
{
    if (again.size < 4 || again.size > GameClientRecord::kMaxSize)
        __builtin_trap();
    // Starting from zeros gives the padding: for a 10-byte input and a 24-byte record, bytes 10 to
    // 23 of the rewritten record must be zero.
    uint8_t expected[GameClientRecord::kMaxSize] = {};
    std::memcpy(expected, data, std::min(size, again.size));
    if (std::memcmp(expected, again.bytes, again.size) != 0)
        __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Inputs beyond the game message capacity are dropped, which also keeps the cast to uint32_t
    // below from cutting the size.
    if (size > ZEL::kGameMessageCapacity)
        return 0;
    const uint32_t length = static_cast<uint32_t>(size);
    uint32_t type = 0;
    // Input whose type cannot be read is skipped rather than checked.
    if (!GameClientMessages::ReadType(data, length, type))
        return 0;
    switch (type) {
    case ZEL::kGameDownloadAsset:
        Check(data, length, GameClientMessages::Write(GameClientMessages::ReadDownloadAsset(data, length)));
        break;
    case ZEL::kGameCancelAssetDownload:
        Check(data, length, GameClientMessages::Write(GameClientMessages::ReadCancelAssetDownload(data, length)));
        break;
    case ZEL::kGameStreamAsset:
        Check(data, length, GameClientMessages::Write(GameClientMessages::ReadStreamAsset(data, length)));
        break;
    case ZEL::kGameAssetDataReady:
        Check(data, length, GameClientMessages::Write(GameClientMessages::ReadAssetDataReady(data, length)));
        break;
    case ZEL::kGameCancelAssetStream:
        Check(data, length, GameClientMessages::Write(GameClientMessages::ReadCancelAssetStream(data, length)));
        break;
    case ZEL::kGameDownloadAssetGroup:
        Check(data, length, GameClientMessages::Write(GameClientMessages::ReadDownloadAssetGroup(data, length)));
        break;
    case ZEL::kGameCancelAssetGroup:
        Check(data, length, GameClientMessages::Write(GameClientMessages::ReadCancelAssetGroup(data, length)));
        break;
    // Streaming-finished records have their own writer, so they are written again with
    // WriteStreamingFinished.
    case ZEL::kGameStreamingFinished:
        Check(data, length,
              GameClientMessages::WriteStreamingFinished(GameClientMessages::ReadStreamingFinished(data, length)));
        break;
    case ZEL::kGameStreamingStatus:
        Check(data, length, GameClientMessages::Write(GameClientMessages::ReadStatus(data, length)));
        break;
    // An unknown type is not a failure; only known types are written again and compared.
    default: break;
    }
    return 0;
}
