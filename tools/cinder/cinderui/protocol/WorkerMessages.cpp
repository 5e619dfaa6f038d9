/*
 * Builds and reads the worker's typed messages, each starting with its u32 type. Text fields are a
 * u32 count plus bytes, cut with CutUtf8 so that a record stays within kWorkerMessageCapacity and
 * never ends inside a UTF-8 character. The result builder tracks the space left while it writes
 * and drops map pairs that would not fit. The progress message carries the record's raw bytes, and
 * its reader rebuilds the cancel flag from its byte.
 */
#include "cinder/cinderui/protocol/WorkerMessages.h"

#include <bit>
#include <cstddef>
#include <cstring>

#include "cinder/cinderui/protocol/WorkerProtocol.h"
#include "ipc/MessageReader.h"
#include "ipc/MessageWriter.h"

namespace ZEL {
namespace {

// A string field of at most `limit` bytes: the u32 count and the bytes.
void AppendCutString(const char* text, uint32_t limit, MessageWriter& writer)
{
    const uint32_t length = CutUtf8(text, limit);
    writer.AppendU32(length);
    writer.AppendBytes(text, length);
}

}  // namespace

uint32_t CutUtf8(const char* text, uint32_t limit)
{
    uint32_t length = 0;
    while (length < limit && text[length] != '\0')
        ++length;
    // A text that ends exactly at limit is kept whole. Otherwise the scan steps back from the byte
    // just past the limit: with limit 4 and "ab" followed by E2 82 AC, text[4] (AC) and text[3]
    // (82) are continuation bytes and text[2] (E2) is not, so 2 is returned and the split
    // character is dropped entirely.
    if (length < limit || text[length] == '\0')
        return length;
    // Cut: step back over continuation bytes to the start of the sequence that did not fit.
    uint32_t end = length;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return end;
}

void WriteTextMessage(uint32_t type, const char* text, MessageWriter& writer)
{
    writer.AppendU32(type);
    // The limit leaves 8 bytes for the u32 type and the u32 count, so a text message never passes
    // kWorkerMessageCapacity; a null text is sent as an empty one.
    AppendCutString(text != nullptr ? text : "", kWorkerMessageCapacity - 8, writer);
}

void WriteLowDiskSpaceMessage(uint64_t required, uint64_t available, MessageWriter& writer)
{
    writer.AppendU32(kMessageLowDiskSpace);
    writer.AppendU64(required);
    writer.AppendU64(available);
}

void WriteProgressMessage(const ProgressInfo& info, MessageWriter& writer)
{
    writer.AppendU32(kMessageProgress);
    writer.AppendBytes(&info, sizeof info);
}

void WritePhaseMessage(int32_t phase, MessageWriter& writer)
{
    writer.AppendU32(kMessagePhase);
    writer.AppendU32(static_cast<uint32_t>(phase));
}

void WriteTypeOnly(uint32_t type, MessageWriter& writer)
{
    writer.AppendU32(type);
}

void WriteResultMessage(const PatchResultInfo& result, MessageWriter& writer)
{
    // GetSize() - start is what this record has used so far, even if the writer already held other
    // bytes.
    const uint32_t start = writer.GetSize();
    writer.AppendU32(kMessageResult);
    writer.AppendU32(static_cast<uint32_t>(result.resultCode));
    writer.AppendU32(static_cast<uint32_t>(result.errorCode));
    AppendCutString(result.errorMessage.c_str(), kMaxResultText, writer);
    AppendCutString(result.errorUrl.c_str(), kMaxResultText, writer);
    writer.AppendU64(result.progressTime);
    writer.AppendU32(static_cast<uint32_t>(result.totalTime));
    writer.AppendU64(result.downloadedSize);
    writer.AppendU32(std::bit_cast<uint32_t>(result.downloadSpeed));
    writer.AppendU32(std::bit_cast<uint32_t>(result.averageLatency));

    // The map's pairs in iteration order, as many as fit after the count.
    uint32_t room = kWorkerMessageCapacity - (writer.GetSize() - start) - 4;
    uint32_t count = 0;
    for (const auto& entry : result.values) {
        const uint32_t size = 8 + entry.first.size() + entry.second.size();
        if (size > room)
            continue;
        room -= size;
        ++count;
    }
    writer.AppendU32(count);
    // With the count written, the second pass starts from the same room as the first, so it makes
    // the same choices and writes exactly count pairs.
    room = kWorkerMessageCapacity - (writer.GetSize() - start);
    for (const auto& entry : result.values) {
        const uint32_t size = 8 + entry.first.size() + entry.second.size();
        if (size > room)
            continue;
        room -= size;
        writer.AppendString(entry.first);
        writer.AppendString(entry.second);
    }
}

bool ReadResultMessage(MessageReader& reader, PatchResultInfo& result)
{
    uint32_t code = 0;
    uint32_t errorCode = 0;
    uint32_t totalTime = 0;
    uint32_t speed = 0;
    uint32_t latency = 0;
    uint32_t count = 0;
    if (!reader.ReadU32(code) || !reader.ReadU32(errorCode) || !reader.ReadString(result.errorMessage) ||
        !reader.ReadString(result.errorUrl) || !reader.ReadU64(result.progressTime) || !reader.ReadU32(totalTime) ||
        !reader.ReadU64(result.downloadedSize) || !reader.ReadU32(speed) || !reader.ReadU32(latency) ||
        !reader.ReadU32(count))
        return false;
    result.resultCode = static_cast<int32_t>(code);
    result.errorCode = static_cast<int32_t>(errorCode);
    result.totalTime = static_cast<int32_t>(totalTime);
    result.downloadSpeed = std::bit_cast<float>(speed);
    result.averageLatency = std::bit_cast<float>(latency);
    for (uint32_t i = 0; i < count; ++i) {
        zel::string key;
        zel::string value;
        if (!reader.ReadString(key) || !reader.ReadString(value))
            return false;
        // A key sent twice ends with its later value.
        result.values[key] = value;
    }
    return true;
}

bool ReadProgressMessage(MessageReader& reader, ProgressInfo& info)
{
    // Clearing first means a short message leaves info cleared rather than half filled.
    info.Clear();
    uint8_t bytes[sizeof(ProgressInfo)];
    if (!reader.ReadBytes(bytes, sizeof bytes))
        return false;
    // The flag byte comes from another process: any value but 0 is true, never an invalid bool.
    const bool cancel = bytes[offsetof(ProgressInfo, cancel)] != 0;
    // The byte is zeroed before the copy so the bool member only ever holds 0 or 1; the decoded
    // flag is stored afterwards.
    bytes[offsetof(ProgressInfo, cancel)] = 0;
    std::memcpy(static_cast<void*>(&info), bytes, sizeof bytes);
    info.cancel = cancel;
    return true;
}

PatchResultInfo MergeHeldResult(const PatchResultInfo& held, const PatchResultInfo& final)
{
    PatchResultInfo merged = final;
    // Held total time 30 and final 45 give 75; speeds 2.0 and 4.0 give 3.0, a plain mean that does
    // not weigh how long each part ran.
    merged.totalTime = held.totalTime + final.totalTime;
    merged.downloadedSize = held.downloadedSize + final.downloadedSize;
    merged.downloadSpeed = (held.downloadSpeed + final.downloadSpeed) / 2;
    merged.averageLatency = (held.averageLatency + final.averageLatency) / 2;
    merged.values = held.values;
    // The final's entries overwrite the held ones with the same key; keys that only the held map
    // has remain.
    for (const auto& entry : final.values)
        merged.values[entry.first] = entry.second;
    return merged;
}

}  // namespace ZEL
