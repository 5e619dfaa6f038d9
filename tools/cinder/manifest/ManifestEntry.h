#pragma once

#include "cinder/codec/HexDigits.h"

#include <cstdint>
#include <string>

namespace ZEL {

// One file of a manifest.
struct ManifestEntry {
    std::string path;         // relative, '\'-separated as listings build it; never holds ':'
    int32_t compression = 0;  // 0 none, 1 LZMA2 file
    uint64_t size = 0;        // size of the file as stored
    FileDigest digest{};      // engine digest of the stored bytes; all zero when not computed

    bool operator==(const ManifestEntry& other) const
    {
        return size == other.size && path == other.path && compression == other.compression && digest == other.digest;
    }
    bool operator!=(const ManifestEntry& other) const { return !(*this == other); }
};

}  // namespace ZEL
