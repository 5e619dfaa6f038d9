#pragma once
// What a streaming run knows of one PAK file of the asset manifest. The download and extraction
// pipeline keeps its own progress of the PAK beside these fields.
#include <cstdint>
#include <string>

#include "cinder/cinderui/streaming/AssetManifest.h"

namespace ZEL {

struct PakState {
    const AssetManifest::PakEntry* entry = nullptr;
    uint16_t index = 0;
    std::string name;  // the PAK's path on the server, from the manifest
    // Cleared when the expansion budget leaves the PAK out: none of its rows enter the asset map.
    uint8_t shouldDownload = 1;

    // The size of the file the server sends: the compressed size when compressed.
    uint32_t GetFileSize() const { return entry->GetFileSize(); }
};

}  // namespace ZEL
