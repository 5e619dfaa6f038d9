#pragma once
// Builds small, well-formed Windows PE files (PE32 for i386 or PE32+ for x86-64) as bytes: a DOS
// header, the PE headers with 16 data directories and one raw section per entry, file alignment
// 512. Enough for the PE reader's tests and for osslsigncode to sign.
#include <cstdint>
#include <string>
#include <vector>

namespace ZEL::test {

struct PeWriterSection {
    std::string name;                       // at most 8 bytes
    std::string bytes;                      // raw data, padded to 512 bytes in the file
    uint32_t characteristics = 0x60000020;  // code, executable, readable
};

// A resource with an integer id and type (RT_RCDATA unless said otherwise), language 0x409.
struct PeWriterResource {
    uint16_t id = 0;
    std::string bytes;
    uint32_t type = 10;
};

struct PeWriterOptions {
    bool pe32Plus = false;
    std::vector<PeWriterSection> sections = {{".text", std::string(16, '\xC3')}};
    // When not empty: a ".rsrc" section after the others holding these (one directory entry per
    // type, in the order the types first appear; ids ascending within a type), and the resource
    // data directory pointing at it.
    std::vector<PeWriterResource> resources;
};

// Offsets the tests check against the reader.
struct PeWriterLayout {
    uint32_t peOffset = 0x80;
    uint32_t optionalOffset = 0;   // peOffset + 24
    uint32_t checksumOffset = 0;   // optionalOffset + 64
    uint32_t directoryOffset = 0;  // first data directory entry
    uint32_t sectionTableOffset = 0;
    uint32_t sizeOfHeaders = 0x200;
    std::vector<uint32_t> resourceOffsets;  // file offset of each resource's bytes
};

std::string MakePeImage(const PeWriterOptions& options, PeWriterLayout* layout = nullptr);

}  // namespace ZEL::test
