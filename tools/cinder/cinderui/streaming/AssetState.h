#pragma once
// What a streaming run knows of one asset id: its rows in the asset manifest (a copy of the
// asset in each PAK that holds it), whether the PAK selection gave it to a PAK, the game
// client's interest in it, and where the local store holds it.
#include <cstdint>

#include "cinder/cinderui/streaming/AssetManifest.h"
#include "zelstl/pair.h"
#include "zelstl/vector.h"

namespace ZEL {

class WadFile;
struct WadEntry;

struct AssetState {
    using Record = AssetManifest::AssetEntry;
    using Range = zel::pair<uint32_t, uint32_t>;  // offset, length within the store region

    // The first row of this id whose PAK offset is not 0; null when there is none.
    const Record* primaryRecord = nullptr;
    // The other rows of this id (copies in other PAKs), in manifest order.
    zel::vector<const Record*> otherRecords;
    uint8_t assigned = 0;   // the PAK selection gave the asset to a PAK
    uint8_t inserting = 0;  // being inserted from a PAK
    int32_t downloadRequests = 0;
    uint8_t streamed = 0;
    // The asset's bytes already in the store, merged.
    zel::vector<Range> receivedRanges;
    // The store place: the file and its directory entry; both null when not in the store.
    WadFile* storeFile = nullptr;
    WadEntry* storeEntry = nullptr;

    bool IsStored() const { return storeFile != nullptr; }
    void ClearStorePlace()
    {
        storeFile = nullptr;
        storeEntry = nullptr;
        receivedRanges.clear();
    }
};

}  // namespace ZEL
