/*
 * Maps compression type codes to and from their text names; only LZMA2 has a name.
 */
#include "cinder/codec/CompressionType.h"

#include <cstring>

namespace ZEL {

const char* CompressionTypeName(int32_t type)
{
    return type == kCompressionLzma2 ? "lzma2" : "";
}

int32_t CompressionTypeFromName(const char* name)
{
    return name != nullptr && std::strcmp(name, "lzma2") == 0 ? kCompressionLzma2 : kCompressionNone;
}

}  // namespace ZEL
