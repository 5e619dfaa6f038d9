#pragma once
// The SHA-1 of bytes already written to a store file, read back at their offset: how an
// asset's bytes are checked once they are in place.
#include <cstdint>

namespace ZEL {

class WadFile;

// False when the bytes cannot all be read.
bool DigestStoreRegion(const WadFile& file, uint64_t offset, uint32_t length, uint8_t digest[20]);

}  // namespace ZEL
