#pragma once
// Builds small ELF files (32- or 64-bit, little-endian) as bytes: a null section, the
// section-name table and one section with the given name and bytes, laid out as the linker and
// objcopy lay them out (contents first, section headers at the end).
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace ZEL::test {

struct ElfWriterOptions {
    bool is64 = true;
    std::string sectionName = ".vesk.rsrc.7";
    std::string sectionBytes = "abc";
    uint32_t sectionType = 1;  // program bits; 8 = no bits
    // Further sections (name, bytes; program bits) after the first.
    std::vector<std::pair<std::string, std::string>> moreSections;
};

// Size of one section header; the headers are the last 3 of them in the file (more with
// moreSections).
inline size_t ElfSectionHeaderSize(bool is64)
{
    return is64 ? 64 : 40;
}

std::string MakeElfFile(const ElfWriterOptions& options);

}  // namespace ZEL::test
