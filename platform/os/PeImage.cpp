/*
 * Parses a PE file's headers through a ByteSource without loading it. Read goes from the DOS
 * header to the PE signature, the COFF header, the optional header with its data directories, and
 * then the section table, and keeps what later queries need. RvaToOffset maps addresses through
 * the header size and sections that Read stored, so it must follow a successful Read. FindResource
 * uses both to walk the three-level resource tree to one data entry and returns only a checked
 * file range.
 */
#include "os/PeImage.h"

#include <cstring>

#include "os/LittleEndian.h"

namespace ZEL::os {

namespace {

constexpr uint64_t kCoffHeaderSize = 20;
constexpr uint64_t kSectionHeaderSize = 40;
// At most this many directory entries are read, whatever count the file declares; the PE format
// defines 16.
constexpr uint32_t kMaxDirectories = 16;

}  // namespace

PeError PeImage::Read(const ByteSource& file)
{
    *this = PeImage();
    uint8_t dos[64];
    // Testing the two bytes first separates kNotPe from kTruncated: a file that starts with "MZ"
    // but is shorter than 64 bytes is reported as cut short.
    if (!file.ReadAt(0, dos, 2) || dos[0] != 'M' || dos[1] != 'Z')
        return PeError::kNotPe;
    if (!file.ReadAt(0, dos, sizeof dos))
        return PeError::kTruncated;
    // The field at 0x3C points at the signature; held in 64 bits so that peOffset + 4 + 20 cannot
    // wrap.
    const uint64_t peOffset = LoadLittleEndian<uint32_t>(dos + 0x3C);

    uint8_t signature[4];
    if (!file.ReadAt(peOffset, signature, 4) || std::memcmp(signature, "PE\0\0", 4) != 0)
        return PeError::kNotPe;
    uint8_t coff[kCoffHeaderSize];
    if (!file.ReadAt(peOffset + 4, coff, sizeof coff))
        return PeError::kTruncated;
    m_machine = LoadLittleEndian<uint16_t>(coff);
    const uint16_t sectionCount = LoadLittleEndian<uint16_t>(coff + 2);
    const uint16_t optionalSize = LoadLittleEndian<uint16_t>(coff + 16);

    const uint64_t optional = peOffset + 4 + kCoffHeaderSize;
    uint8_t magic[2];
    if (!file.ReadAt(optional, magic, 2))
        return PeError::kTruncated;
    m_magic = LoadLittleEndian<uint16_t>(magic);
    if (m_magic != kMagicPe32 && m_magic != kMagicPe32Plus)
        return PeError::kMalformed;
    // The fixed part of the optional header ends with the directory count; the directories
    // follow it.
    const uint64_t fixedSize = Is64() ? 112 : 96;
    // PE32+ widens the image base and the four stack and heap sizes but drops BaseOfData, so its
    // fixed part is 16 bytes longer; a declared size below it cannot hold the directory count.
    if (optionalSize < fixedSize)
        return PeError::kMalformed;
    uint8_t fixed[112];
    if (!file.ReadAt(optional, fixed, fixedSize))
        return PeError::kTruncated;
    // SizeOfHeaders (60) and CheckSum (64) lie at the same offsets in both forms, so one offset
    // serves both.
    m_sizeOfHeaders = LoadLittleEndian<uint32_t>(fixed + 60);
    m_checksumOffset = optional + 64;
    // The directory count is the fixed part's last field. Example: declared 0x20 on PE32+ gives 16
    // entries, and 112 + 16 * 8 = 240 must not exceed optionalSize.
    const uint32_t declared = LoadLittleEndian<uint32_t>(fixed + fixedSize - 4);
    const uint32_t directories = declared < kMaxDirectories ? declared : kMaxDirectories;
    if (fixedSize + uint64_t{directories} * 8 > optionalSize)
        return PeError::kMalformed;
    m_directoryOffset = optional + fixedSize;
    m_directories.resize(directories);
    for (uint32_t i = 0; i < directories; ++i) {
        uint8_t entry[8];
        if (!file.ReadAt(m_directoryOffset + i * 8, entry, sizeof entry))
            return PeError::kTruncated;
        m_directories[i].address = LoadLittleEndian<uint32_t>(entry);
        m_directories[i].size = LoadLittleEndian<uint32_t>(entry + 4);
    }

    // The section table starts after the optional header's declared size, not after the parts read
    // here. The whole table is checked against the file size before up to 65535 entries are
    // allocated.
    const uint64_t table = optional + optionalSize;
    if (table + sectionCount * kSectionHeaderSize > file.Size())
        return PeError::kTruncated;
    m_sections.resize(sectionCount);
    for (uint16_t i = 0; i < sectionCount; ++i) {
        uint8_t raw[kSectionHeaderSize];
        if (!file.ReadAt(table + i * kSectionHeaderSize, raw, sizeof raw))
            return PeError::kTruncated;
        PeSection& s = m_sections[i];
        // strnlen stops at 8, so a name that fills all 8 bytes with no NUL is still bounded.
        s.name.assign(reinterpret_cast<const char*>(raw), strnlen(reinterpret_cast<const char*>(raw), 8));
        s.virtualSize = LoadLittleEndian<uint32_t>(raw + 8);
        s.virtualAddress = LoadLittleEndian<uint32_t>(raw + 12);
        s.rawSize = LoadLittleEndian<uint32_t>(raw + 16);
        s.rawOffset = LoadLittleEndian<uint32_t>(raw + 20);
        s.characteristics = LoadLittleEndian<uint32_t>(raw + 36);
    }
    return PeError::kNone;
}

PeDataDirectory PeImage::DataDirectory(uint32_t index) const
{
    return index < m_directories.size() ? m_directories[index] : PeDataDirectory{};
}

uint64_t PeImage::DataDirectoryEntryOffset(uint32_t index) const
{
    return index < m_directories.size() ? m_directoryOffset + uint64_t{index} * 8 : 0;
}

bool PeImage::RvaToOffset(uint32_t rva, uint64_t& offset) const
{
    // Header RVAs are mapped one to one onto file offsets.
    if (rva < m_sizeOfHeaders) {
        offset = rva;
        return true;
    }
    for (const PeSection& s : m_sections) {
        // Only bytes that are both in the file and inside the section's virtual size map. Example:
        // virtualSize 0x1200 and rawSize 0x1400 give 0x1200; virtualSize 0 means rawSize.
        const uint32_t span = s.virtualSize != 0 && s.virtualSize < s.rawSize ? s.virtualSize : s.rawSize;
        // The subtraction runs only after the lower bound holds, so it cannot wrap.
        if (rva >= s.virtualAddress && rva - s.virtualAddress < span) {
            offset = uint64_t{s.rawOffset} + (rva - s.virtualAddress);
            return true;
        }
    }
    return false;
}

namespace {

constexpr uint32_t kSubdirectoryBit = 0x80000000u;
constexpr uint32_t kNamedEntryBit = 0x80000000u;

bool ReadU32At(const ByteSource& file, uint64_t offset, uint32_t& value)
{
    uint8_t bytes[4];
    if (!file.ReadAt(offset, bytes, sizeof(bytes))) {
        return false;
    }
    value = LoadLittleEndian<uint32_t>(bytes);
    return true;
}

}  // namespace

PeResourceResult PeImage::FindResource(const ByteSource& file, uint32_t type, uint16_t id, PeResourceData& data) const
{
    const PeDataDirectory directory = DataDirectory(kResourceDirectory);
    if (directory.address == 0 || directory.size == 0) {
        return PeResourceResult::kNotFound;
    }
    // Each level: a 16-byte header whose last two u16 count the named and the numbered entries,
    // then 8-byte entries (name or id, offset from the directory's start; the high bit of the
    // offset marks another level).
    uint32_t level = 0;  // offset of the current level from the directory's start
    // Depth 0 matches the type and depth 1 the id; depth 2 ignores this and takes the first
    // language.
    const uint32_t wanted[2] = {type, id};
    for (int depth = 0; depth < 3; ++depth) {
        uint64_t header = 0;
        if (!RvaToOffset(directory.address + level, header)) {
            return PeResourceResult::kMalformed;
        }
        uint32_t counts = 0;
        if (!ReadU32At(file, header + 12, counts)) {
            return PeResourceResult::kMalformed;
        }
        // Named entries come first and are counted so that the id entries after them are reached;
        // the high-bit test skips them.
        const uint32_t total = (counts & 0xFFFF) + (counts >> 16);
        bool found = false;
        uint32_t next = 0;
        for (uint32_t i = 0; i < total && !found; ++i) {
            uint32_t name = 0;
            uint32_t offset = 0;
            if (!ReadU32At(file, header + 16 + uint64_t{i} * 8, name) ||
                !ReadU32At(file, header + 20 + uint64_t{i} * 8, offset)) {
                return PeResourceResult::kMalformed;
            }
            // The last level holds the languages: the first one counts.
            if (depth == 2 || ((name & kNamedEntryBit) == 0 && name == wanted[depth])) {
                const bool subdirectory = (offset & kSubdirectoryBit) != 0;
                // Levels 0 and 1 must point to subdirectories and level 2 to a data entry; any
                // other shape is kMalformed.
                if (subdirectory != (depth < 2)) {
                    return PeResourceResult::kMalformed;
                }
                next = offset & ~kSubdirectoryBit;
                found = true;
            }
        }
        if (!found) {
            return PeResourceResult::kNotFound;
        }
        // A level that points back to itself or an earlier one would loop.
        if (depth < 2 && next <= level) {
            return PeResourceResult::kMalformed;
        }
        level = next;
    }
    // The data entry: the data's RVA and size.
    uint64_t entry = 0;
    uint32_t rva = 0;
    uint32_t size = 0;
    // A data entry starts with the data's RVA, then its size.
    if (!RvaToOffset(directory.address + level, entry) || !ReadU32At(file, entry, rva) ||
        !ReadU32At(file, entry + 4, size)) {
        return PeResourceResult::kMalformed;
    }
    uint64_t offset = 0;
    // Comparing offset with the file size before subtracting keeps the check from wrapping; the
    // whole range must lie in the file.
    if (!RvaToOffset(rva, offset) || offset > file.Size() || file.Size() - offset < size) {
        return PeResourceResult::kMalformed;
    }
    data.offset = offset;
    data.size = size;
    return PeResourceResult::kFound;
}

}  // namespace ZEL::os
