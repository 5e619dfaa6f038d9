#pragma once
// How the streaming run writes digests and asset ids in its log lines and messages.
#include <cstdint>
#include <string>

namespace ZEL {

// A 20-byte SHA-1 digest as 40 upper-case hexadecimal digits, two per byte in byte order.
std::string DigestToHex(const uint8_t* digest);
// The 8 bytes of an asset id as 16 upper-case hexadecimal digits in memory order, least
// significant byte first.
std::string AssetIdToHex(uint64_t assetId);
// Two 20-byte digests are equal byte for byte.
bool DigestEquals(const uint8_t* a, const uint8_t* b);

}  // namespace ZEL
