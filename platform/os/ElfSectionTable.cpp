#include "os/ElfSectionTable.h"

#include <cstring>

#include "os/LittleEndian.h"

namespace ZEL::os {

namespace {

constexpr uint16_t kExtendedIndex = 0xFFFF;  // SHN_XINDEX: the real index is in section 0
// More headers than this is no file we make or read; it bounds the memory a hostile header
// can make us reserve.
constexpr uint64_t kMaxSections = 1u << 20;

struct Layout {
    bool is64;
    size_t headerSize;   // ELF header
    size_t sectionSize;  // minimum section header size
};

// A field that is 32 bits wide in 32-bit files and 64 bits wide in 64-bit files.
uint64_t Field(const uint8_t* p, bool is64, size_t offset32, size_t offset64)
{
    return is64 ? LoadLittleEndian<uint64_t>(p + offset64) : LoadLittleEndian<uint32_t>(p + offset32);
}

}  // namespace

ElfError ElfSectionTable::Read(const ByteSource& file)
{
    m_sections.clear();
    uint8_t ident[16];
    if (!file.ReadAt(0, ident, 4) || std::memcmp(ident,
                                                 "\x7F"
                                                 "ELF",
                                                 4) != 0)
        return ElfError::kNotElf;
    if (!file.ReadAt(0, ident, sizeof ident))
        return ElfError::kTruncated;
    if ((ident[4] != 1 && ident[4] != 2) || ident[5] != 1)
        return ElfError::kUnsupported;
    const Layout layout = ident[4] == 2 ? Layout{true, 64, 64} : Layout{false, 52, 40};

    uint8_t header[64];
    if (!file.ReadAt(0, header, layout.headerSize))
        return ElfError::kTruncated;
    const bool w = layout.is64;
    const uint64_t shoff = Field(header, w, 32, 40);
    const uint16_t shentsize = LoadLittleEndian<uint16_t>(header + (w ? 58 : 46));
    uint64_t shnum = LoadLittleEndian<uint16_t>(header + (w ? 60 : 48));
    uint32_t shstrndx = LoadLittleEndian<uint16_t>(header + (w ? 62 : 50));
    if (shoff == 0)
        return ElfError::kNone;  // no section table at all
    if (shentsize < layout.sectionSize)
        return ElfError::kMalformed;

    auto readHeader = [&](uint64_t index, uint8_t* out) -> ElfError {
        // index < shnum <= kMaxSections and shentsize < 65536: no overflow
        const uint64_t at = shoff + index * shentsize;
        if (at < shoff)
            return ElfError::kMalformed;
        return file.ReadAt(at, out, layout.sectionSize) ? ElfError::kNone : ElfError::kTruncated;
    };

    uint8_t raw[64];
    // Extended numbering: with more sections than a 16-bit field holds, section 0 carries the
    // count (its size) and the name-table index (its link).
    if (shnum == 0 || shstrndx == kExtendedIndex) {
        if (ElfError error = readHeader(0, raw); error != ElfError::kNone)
            return error;
        if (shnum == 0)
            shnum = Field(raw, w, 20, 32);
        if (shstrndx == kExtendedIndex)
            shstrndx = LoadLittleEndian<uint32_t>(raw + (w ? 40 : 24));
    }
    if (shnum == 0)
        return ElfError::kNone;
    if (shnum > kMaxSections)
        return ElfError::kMalformed;
    if (shoff > file.Size() || shnum * shentsize > file.Size() - shoff)
        return ElfError::kTruncated;
    if (shstrndx >= shnum)
        return ElfError::kMalformed;

    std::vector<ElfSection> sections(static_cast<size_t>(shnum));
    std::vector<uint32_t> nameOffsets(static_cast<size_t>(shnum));
    for (uint64_t i = 0; i < shnum; ++i) {
        if (ElfError error = readHeader(i, raw); error != ElfError::kNone)
            return error;
        ElfSection& s = sections[static_cast<size_t>(i)];
        nameOffsets[static_cast<size_t>(i)] = LoadLittleEndian<uint32_t>(raw);
        s.type = LoadLittleEndian<uint32_t>(raw + 4);
        s.flags = Field(raw, w, 8, 8);
        s.offset = Field(raw, w, 16, 24);
        s.size = Field(raw, w, 20, 32);
    }

    const ElfSection& names = sections[shstrndx];
    if (names.type == kNoBits || names.offset > file.Size() || names.size > file.Size() - names.offset)
        return ElfError::kMalformed;
    std::string table(static_cast<size_t>(names.size), '\0');
    if (!file.ReadAt(names.offset, table.data(), table.size()))
        return ElfError::kTruncated;
    for (size_t i = 0; i < sections.size(); ++i) {
        const uint32_t at = nameOffsets[i];
        if (at >= table.size()) {
            if (at == 0 && table.empty())
                continue;  // unnamed section in an empty name table
            return ElfError::kMalformed;
        }
        const size_t end = table.find('\0', at);
        if (end == std::string::npos)
            return ElfError::kMalformed;
        sections[i].name = table.substr(at, end - at);
    }
    m_sections = std::move(sections);
    return ElfError::kNone;
}

const ElfSection* ElfSectionTable::Find(std::string_view name) const
{
    for (const ElfSection& section : m_sections) {
        if (section.name == name)
            return &section;
    }
    return nullptr;
}

}  // namespace ZEL::os
