/*
 * Lays out the ELF header, then the section-name table, then each section's bytes, padded to 8
 * bytes, then the section header table. The header fields are filled in with a little-endian
 * writer. Header entry 0 stays zero as the null section, and entry 1 describes the name table.
 */
#include "support/ElfWriter.h"

namespace ZEL::test {

std::string MakeElfFile(const ElfWriterOptions& options)
{
    const bool is64 = options.is64;
    struct Section {
        std::string name;
        std::string bytes;
        uint32_t type;
        uint32_t nameOffset = 0;
        size_t dataOffset = 0;
    };
    std::vector<Section> sections = {{options.sectionName, options.sectionBytes, options.sectionType}};
    for (const auto& [name, bytes] : options.moreSections)
        sections.push_back({name, bytes, 1});
    // The empty name sits at offset 0 and ".shstrtab" at offset 1, which section(1, 1, ...) uses.
    // The first added name therefore starts at 11.
    std::string names = std::string("\0.shstrtab\0", 11);
    for (Section& section : sections) {
        section.nameOffset = static_cast<uint32_t>(names.size());
        names += section.name + '\0';
    }
    const size_t entrySize = ElfSectionHeaderSize(is64);
    // Zero-filled, so e_type, e_machine, the entry point and the program headers all stay 0.
    std::string out(is64 ? 64 : 52, '\0');
    out.replace(0, 4,
                "\x7F"
                "ELF");
    // EI_CLASS: 2 is 64-bit, 1 is 32-bit.
    out[4] = is64 ? 2 : 1;
    out[5] = 1;  // little-endian
    out[6] = 1;  // version
    const size_t namesOffset = out.size();
    out += names;
    for (Section& section : sections) {
        section.dataOffset = out.size();
        out += section.bytes;
    }
    // The header table starts on an 8-byte boundary.
    while (out.size() % 8)
        out += '\0';
    const size_t shoff = out.size();
    // The null section and the name table come before the given sections.
    const size_t count = 2 + sections.size();
    auto put = [&](size_t at, uint64_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out[at + i] = static_cast<char>(v >> (8 * i));
    };
    // e_shoff, e_ehsize, e_shentsize, e_shnum and e_shstrndx sit at class-dependent offsets.
    put(is64 ? 40 : 32, shoff, is64 ? 8 : 4);
    put(is64 ? 52 : 40, is64 ? 64 : 52, 2);
    put(is64 ? 58 : 46, entrySize, 2);
    put(is64 ? 60 : 48, count, 2);  // sections
    put(is64 ? 62 : 50, 1, 2);      // index of the name table
    out.append(count * entrySize, '\0');
    // Only the name, type, offset and size are written; flags, address and alignment stay zero.
    // Bytes of a type-8 section are still placed in the file.
    auto section = [&](size_t index, uint32_t name, uint32_t type, uint64_t offset, uint64_t size) {
        const size_t at = shoff + index * entrySize;
        put(at, name, 4);
        put(at + 4, type, 4);
        put(at + (is64 ? 24 : 16), offset, is64 ? 8 : 4);
        put(at + (is64 ? 32 : 20), size, is64 ? 8 : 4);
    };
    // Type 3 is a string table.
    section(1, 1, 3, namesOffset, names.size());
    for (size_t i = 0; i < sections.size(); ++i)
        section(2 + i, sections[i].nameOffset, sections[i].type, sections[i].dataOffset, sections[i].bytes.size());
    return out;
}

}  // namespace ZEL::test
