// Checks the directory region of a store file ("ZEAD") read-only and writable, then works on
// what the writable check kept. Input: the file's size (u32, little-endian), then the first
// bytes of the region (the rest is zero). Looks for reads outside the region, a read-only check
// that changes bytes, and repairs that leave a directory the next check refuses.
#include "cinder/cinderui/streaming/WadDirectory.h"

#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    const uint64_t fileSize = static_cast<uint64_t>(data[0]) | static_cast<uint64_t>(data[1]) << 8 |
                              static_cast<uint64_t>(data[2]) << 16 | static_cast<uint64_t>(data[3]) << 24;
    data += 4;
    size -= 4;
    // Exactly the mapped region, aligned like a view, so that a read past it is caught.
    std::vector<uint64_t> words(ZEL::WadDirectory::kRegionSize / 8, 0);
    std::memcpy(words.data(), data, size < ZEL::WadDirectory::kRegionSize ? size : ZEL::WadDirectory::kRegionSize);
    uint8_t* region = reinterpret_cast<uint8_t*>(words.data());

    const std::vector<uint64_t> before = words;
    ZEL::WadDirectory directory(region);
    const bool readOnlyValid = directory.Check("f", fileSize, false).valid;
    if (words != before)
        __builtin_trap();
    const bool writableValid = directory.Check("f", fileSize, true).valid;
    if (readOnlyValid && !writableValid)
        __builtin_trap();
    if (!writableValid)
        return 0;
    // Repaired: the next check passes without changing anything.
    const std::vector<uint64_t> repaired = words;
    if (!directory.Check("f", fileSize, false).valid || words != repaired)
        __builtin_trap();
    // Free space lies after the directory region and inside the file.
    directory.ForEachGap(static_cast<uint32_t>(fileSize > 0xFFFFFFFFu ? 0xFFFFFFFFu : fileSize),
                         [&](uint32_t offset, uint32_t gap) {
                             if (offset < ZEL::WadDirectory::kRegionSize || uint64_t{offset} + gap > fileSize)
                                 __builtin_trap();
                         });
    // Clearing the first used entry keeps a list the check accepts as it is.
    const auto used = directory.SortedUsedEntries();
    if (!used.empty()) {
        directory.Clear(used[0]);
        const std::vector<uint64_t> cleared = words;
        if (!directory.Check("f", fileSize, false).valid || words != cleared)
            __builtin_trap();
    }
    return 0;
}
