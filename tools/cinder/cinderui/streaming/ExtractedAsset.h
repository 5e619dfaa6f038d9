#pragma once
// One asset of a PAK file on its way into the store: the bytes in the form the store keeps
// (or none, when they are copied unchanged out of the local PAK file at insertion), their size
// and digest, and whether a store place was made for them.
#include <cstdint>
#include <vector>

#include "cinder/cinderui/streaming/AssetManifest.h"

namespace ZEL {

struct AssetState;

struct ExtractedAsset {
    const AssetManifest::AssetEntry* record = nullptr;
    AssetState* asset = nullptr;
    // True when the stored bytes are copied from the local PAK file at the record's offset;
    // `buffer` is then empty.
    bool copyFromPak = false;
    std::vector<uint8_t> buffer;
    uint32_t size = 0;
    uint8_t sha1[20] = {};
    bool placed = false;
};

}  // namespace ZEL
