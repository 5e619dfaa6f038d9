#pragma once
// The decoder side of LZMA2 data stored as one property byte (the dictionary-size code) followed
// by a raw LZMA2 stream: LZMA2 files here, whole PAK files of asset streaming.
#include <lzma.h>

#include <cstdint>

namespace ZEL {

// The largest dictionary a decoder is set up for: 16 times what any encoder of the system
// writes (16 MiB).
inline constexpr uint32_t kMaxLzma2Dictionary = 256u << 20;

// Sets up `stream` (LZMA_STREAM_INIT, its allocator chosen by the caller) as a raw LZMA2
// decoder for the property byte. The decoder reserves its whole dictionary at once, so a
// property that asks for more than kMaxLzma2Dictionary (one damaged byte could ask for 4 GiB)
// is refused with LZMA_MEMLIMIT_ERROR, like a dictionary there is no memory for. A bad property
// gives LZMA_OPTIONS_ERROR. On success the caller ends the stream with lzma_end.
lzma_ret CreateLzma2Decoder(lzma_stream& stream, uint8_t property);

}  // namespace ZEL
