#pragma once
// The loaded segments of an ELF image, read from the first bytes of the image as it lies in a
// process's memory. Pure code over bytes.
//
// Read accepts a 64-bit little-endian ELF header (magic 7F "ELF", class 2, data 1) whose
// program header table (entries of 56 bytes) lies wholly inside the bytes given; a table
// outside them, or any other header, rejects the image. Each PT_LOAD entry becomes a segment
// whose start is relative to the image's first byte in memory (the first PT_LOAD's address
// minus its file offset). The PT_GNU_EH_FRAME entry, the index of the image's unwind table
// (.eh_frame_hdr), is given the same way; without one (or with one below the image's start) its
// size is 0.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace ZEL {

struct ElfSegment {
    uint64_t start = 0;  // relative to the image's first byte
    uint64_t size = 0;   // bytes in memory
    uint32_t flags = 0;  // PF_X 1, PF_W 2, PF_R 4

    static constexpr uint32_t kExecutable = 1;
};

class ElfImageHeaders {
public:
    // How much of an image the module list reads to find its headers.
    static constexpr size_t kHeaderBytes = 4096;

    static bool Read(const void* bytes, size_t size, std::vector<ElfSegment>& segments, ElfSegment& unwindIndex);
};

}  // namespace ZEL
