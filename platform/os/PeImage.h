#pragma once
// The headers of a Windows PE file (PE32 or PE32+) read as data: the places of the checksum and
// of the data directories, the directories themselves and the section table. A PE file that a
// program receives (an update package, an installer's module) is only ever read this way, never
// loaded. Pure code over a ByteSource.
#include <cstdint>
#include <string>
#include <vector>

#include "os/ByteSource.h"

namespace ZEL::os {

struct PeSection {
    std::string name;  // up to 8 bytes, trailing zeros removed
    uint32_t virtualSize = 0;
    uint32_t virtualAddress = 0;
    uint32_t rawSize = 0;
    uint32_t rawOffset = 0;
    uint32_t characteristics = 0;
};

struct PeDataDirectory {
    uint32_t address = 0;  // an RVA; for the certificate table a file offset
    uint32_t size = 0;
};

// Where a resource's bytes lie in the file.
struct PeResourceData {
    uint64_t offset = 0;
    uint32_t size = 0;
};

enum class PeResourceResult {
    kFound,
    kNotFound,   // no resource of that type and id (or no resource directory)
    kMalformed,  // the resource directory or the data lies outside the file or its sections
};

enum class PeError {
    kNone,
    kNotPe,      // no "MZ" header or no "PE\0\0" signature where it points
    kTruncated,  // a header or the section table lies past the end of the file
    kMalformed,  // an unknown optional-header magic or inconsistent header sizes
};

class PeImage {
public:
    static constexpr uint32_t kResourceDirectory = 2;
    static constexpr uint32_t kSecurityDirectory = 4;  // the certificate table
    static constexpr uint32_t kRcDataType = 10;        // RT_RCDATA
    static constexpr uint16_t kMagicPe32 = 0x10B;
    static constexpr uint16_t kMagicPe32Plus = 0x20B;

    [[nodiscard]] PeError Read(const ByteSource& file);

    bool Is64() const { return m_magic == kMagicPe32Plus; }
    uint16_t Machine() const { return m_machine; }
    uint32_t SizeOfHeaders() const { return m_sizeOfHeaders; }
    // File offset of the 4-byte checksum field of the optional header.
    uint64_t ChecksumOffset() const { return m_checksumOffset; }
    // Number of data directories the file declares (at most 16 are read).
    uint32_t DataDirectoryCount() const { return static_cast<uint32_t>(m_directories.size()); }
    // A directory; an index the file does not declare gives an empty one.
    PeDataDirectory DataDirectory(uint32_t index) const;
    // File offset of the 8-byte entry of a directory; 0 when the file does not declare it.
    uint64_t DataDirectoryEntryOffset(uint32_t index) const;
    const std::vector<PeSection>& Sections() const { return m_sections; }
    // The file offset of a relative virtual address inside a section's raw data (or the
    // headers); false when no section holds it.
    bool RvaToOffset(uint32_t rva, uint64_t& offset) const;
    // FindResource for an integer type and id: walks the resource directory (type, id, then the
    // first language) of the file these headers were read from. The data is never loaded: the
    // caller reads the range it gets.
    [[nodiscard]] PeResourceResult FindResource(const ByteSource& file, uint32_t type, uint16_t id,
                                                PeResourceData& data) const;

private:
    uint16_t m_machine = 0;
    uint16_t m_magic = 0;
    uint32_t m_sizeOfHeaders = 0;
    uint64_t m_checksumOffset = 0;
    uint64_t m_directoryOffset = 0;
    std::vector<PeDataDirectory> m_directories;
    std::vector<PeSection> m_sections;
};

}  // namespace ZEL::os
