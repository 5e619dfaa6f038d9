#pragma once
// The worker's messages to the launcher, built and read as bytes (no I/O). Every builder keeps
// its record within kWorkerMessageCapacity, the launcher's receive buffer: a longer text is cut
// at a character boundary and a result's texts and map are shortened, because a record longer
// than the receiver's buffer would close the channel and end a healthy run.
#include <cstdint>

#include "cinder/types/PatchResultInfo.h"
#include "cinder/types/ProgressInfo.h"

namespace ZEL {

class MessageReader;
class MessageWriter;

// Message 1 or 2: the type and the text, cut to what fits.
void WriteTextMessage(uint32_t type, const char* text, MessageWriter& writer);
// Message 3.
void WriteLowDiskSpaceMessage(uint64_t required, uint64_t available, MessageWriter& writer);
// Message 4: the 56 bytes of the record as they are in memory.
void WriteProgressMessage(const ProgressInfo& info, MessageWriter& writer);
// Message 5.
void WritePhaseMessage(int32_t phase, MessageWriter& writer);
// Message 6: code, error code, error message, error URL, progress time, total time, downloaded
// size, speed and latency (float bits), then the map's count and pairs in iteration order. The
// texts are cut to kMaxResultText bytes each, and map pairs that would not fit are left out.
void WriteResultMessage(const PatchResultInfo& result, MessageWriter& writer);
// Messages without payload (8, 10, 11) and the bare cancel command.
void WriteTypeOnly(uint32_t type, MessageWriter& writer);

// The payload of message 6 after its type; true when every field was there. The HTTP status is
// not carried and stays 0.
bool ReadResultMessage(MessageReader& reader, PatchResultInfo& result);
// The payload of message 4 after its type into a cleared record; false when fewer than 56 bytes
// remain.
bool ReadProgressMessage(MessageReader& reader, ProgressInfo& info);

// The record the launcher reports when a streaming depot's first result (held) is followed by
// the final one: the final's code, error code, texts and progress time; the sums of total time
// and downloaded size; the means of speed and latency; the held map with the final's entries
// set over it.
PatchResultInfo MergeHeldResult(const PatchResultInfo& held, const PatchResultInfo& final);

// Longest error message or error URL that a result message carries.
constexpr uint32_t kMaxResultText = 1024;

// The length of text's first `limit` bytes or less, not ending inside a UTF-8 sequence.
uint32_t CutUtf8(const char* text, uint32_t limit);

}  // namespace ZEL
