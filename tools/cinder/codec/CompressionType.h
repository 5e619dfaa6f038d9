#pragma once

#include <cstdint>

namespace ZEL {

enum CompressionType : int32_t { kCompressionNone = 0, kCompressionLzma2 = 1 };

// "lzma2" for type 1; the empty text for every other type.
const char* CompressionTypeName(int32_t type);
// 1 for exactly "lzma2" (case-sensitive), 0 for every other name.
int32_t CompressionTypeFromName(const char* name);

}  // namespace ZEL
