/*
 * Checks the ELF identification and that the program header table lies inside the given bytes,
 * then walks the table once. PT_LOAD entries become segments rebased on the image's start, which
 * the first PT_LOAD fixes. The last PT_GNU_EH_FRAME entry seen is kept and rebased after the walk.
 * Both outputs are reset first, so a rejected image leaves no segments and an empty unwind index.
 */
#include "VeskErrorHandler/core/ElfImageHeaders.h"

#include <cstring>

namespace ZEL {
namespace {

constexpr size_t kElfHeaderSize = 64;
constexpr size_t kProgramHeaderSize = 56;
constexpr uint32_t kLoadSegment = 1;                  // PT_LOAD
constexpr uint32_t kUnwindIndexSegment = 0x6474e550;  // PT_GNU_EH_FRAME

// Fields are read byte by byte as little-endian, so the bytes need no alignment and the result
// does not depend on the host's byte order.
uint16_t Read16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

uint32_t Read32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

uint64_t Read64(const uint8_t* p)
{
    return static_cast<uint64_t>(Read32(p)) | static_cast<uint64_t>(Read32(p + 4)) << 32;
}

}  // namespace

bool ElfImageHeaders::Read(const void* bytes, size_t size, std::vector<ElfSegment>& segments, ElfSegment& unwindIndex)
{
    segments.clear();
    unwindIndex = ElfSegment{};
    const auto* image = static_cast<const uint8_t*>(bytes);
    if (size < kElfHeaderSize ||
        std::memcmp(image,
                    "\x7f"
                    "ELF",
                    4) != 0 ||
        image[4] != 2 || image[5] != 1) {
        return false;
    }
    const uint64_t tableOffset = Read64(image + 32);  // e_phoff
    const uint16_t entrySize = Read16(image + 54);    // e_phentsize
    const uint16_t count = Read16(image + 56);        // e_phnum
    // The product is formed in 64 bits and compared with the bytes left after the offset, so
    // neither side can wrap: e.g. 2 entries at offset 64 need 112 bytes beyond it, 176 in all.
    if (entrySize != kProgramHeaderSize || tableOffset > size ||
        static_cast<uint64_t>(count) * kProgramHeaderSize > size - tableOffset) {
        return false;
    }
    bool haveFirst = false;
    uint64_t imageStart = 0;
    const uint8_t* unwindEntry = nullptr;
    for (uint16_t i = 0; i < count; ++i) {
        const uint8_t* entry = image + tableOffset + static_cast<size_t>(i) * kProgramHeaderSize;
        if (Read32(entry) == kUnwindIndexSegment) {
            unwindEntry = entry;
        }
        if (Read32(entry) != kLoadSegment) {
            continue;
        }
        const uint32_t flags = Read32(entry + 4);
        const uint64_t fileOffset = Read64(entry + 8);
        const uint64_t address = Read64(entry + 16);
        const uint64_t memorySize = Read64(entry + 40);
        if (!haveFirst) {
            // Example: a first PT_LOAD at address 0x400000 with file offset 0 gives an image start
            // of 0x400000, so a later one at 0x401000 becomes segment start 0x1000; a file offset
            // above the address would put the start below zero.
            if (fileOffset > address) {
                return false;
            }
            imageStart = address - fileOffset;
            haveFirst = true;
        }
        if (address < imageStart) {
            segments.clear();  // segments come in ascending address order
            return false;
        }
        segments.push_back(ElfSegment{address - imageStart, memorySize, flags});
    }
    // Its place is known once the image's start is: the entry may come before the first PT_LOAD.
    if (haveFirst && unwindEntry != nullptr && Read64(unwindEntry + 16) >= imageStart) {
        unwindIndex =
            ElfSegment{Read64(unwindEntry + 16) - imageStart, Read64(unwindEntry + 40), Read32(unwindEntry + 4)};
    }
    // An image without any PT_LOAD is rejected even though its header was valid.
    return haveFirst;
}

}  // namespace ZEL
