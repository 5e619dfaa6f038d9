#pragma once
// The section table of an ELF file (32- or 64-bit, little-endian), read from the section
// headers alone: nothing is loaded or mapped. Pure code over a ByteSource.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "os/ByteSource.h"

namespace ZEL::os {

struct ElfSection {
    std::string name;
    uint32_t type = 0;    // SHT_*: 1 program bits, 8 no bits (occupies no file bytes)
    uint64_t flags = 0;   // SHF_*: 2 allocated (loaded with the program)
    uint64_t offset = 0;  // file offset of the bytes
    uint64_t size = 0;
};

enum class ElfError {
    kNone,
    kNotElf,       // no ELF magic
    kUnsupported,  // big-endian, or a class other than 32/64-bit
    kTruncated,    // a header or table lies past the end of the file
    kMalformed,    // inconsistent sizes or indexes
};

class ElfSectionTable {
public:
    static constexpr uint32_t kNoBits = 8;
    static constexpr uint64_t kAllocated = 2;

    // Reads the ELF header, the section headers and the section-name table.
    [[nodiscard]] ElfError Read(const ByteSource& file);

    const std::vector<ElfSection>& Sections() const { return m_sections; }
    // The first section of that name, or nullptr.
    const ElfSection* Find(std::string_view name) const;

private:
    std::vector<ElfSection> m_sections;
};

}  // namespace ZEL::os
