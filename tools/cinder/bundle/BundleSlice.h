#pragma once

#include <cstdint>

namespace ZEL {

// One range of a new file stored in a bundle.
struct BundleSlice {
    struct DataRange {
        uint64_t offset = 0;  // relative to the start of the bundle's data area
        uint64_t length = 0;
    };

    uint64_t fileOffset = 0;  // position of the range in the new file
    uint64_t length = 0;
    DataRange bundleData;
};

}  // namespace ZEL
