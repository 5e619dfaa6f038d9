// Reads the loaded segments of an ELF image from its first bytes, as the crash reporter does
// with every module of a target.
#include "VeskErrorHandler/core/ElfImageHeaders.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<ZEL::ElfSegment> segments;
    ZEL::ElfSegment unwindIndex;
    if (ZEL::ElfImageHeaders::Read(data, size, segments, unwindIndex)) {
        // Every segment came from a table entry inside the bytes.
        if (segments.empty() || segments.size() * 56 > size)
            __builtin_trap();
    } else if (!segments.empty() || unwindIndex.size != 0) {
        __builtin_trap();
    }
    return 0;
}
