#pragma once
// A free part of a store file's data region, and the order of the store's free-space set:
// size descending, then offset descending, then by file. Adjacent blocks are never merged.
#include <cstdint>

#include "cinder/cinderui/streaming/WadFile.h"

namespace ZEL {

struct FreeBlock {
    WadFile* file = nullptr;
    uint32_t offset = 0;
    uint32_t size = 0;

    struct Order {
        bool operator()(const FreeBlock& a, const FreeBlock& b) const
        {
            if (a.size != b.size)
                return a.size > b.size;
            if (a.offset != b.offset)
                return a.offset > b.offset;
            return a.file->order > b.file->order;
        }
    };
};

}  // namespace ZEL
