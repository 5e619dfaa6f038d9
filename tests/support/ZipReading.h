#pragma once
// Reading back ZIP archives in tests with readers that are not ours: libarchive for the
// entries, and `unzip -t` for the archive's own consistency check.
#include <cstdint>
#include <string>
#include <vector>

namespace ZEL::test {

struct ZipEntryRead {
    std::string name;
    std::string data;
    bool isFolder = false;
};

// Every entry in archive order; false (with the reader's message in `error`) when libarchive
// refuses the archive or an entry's data.
bool ReadZipEntries(const std::string& bytes, std::vector<ZipEntryRead>& entries, std::string* error = nullptr);
bool ReadZipFile(const std::string& path, std::vector<ZipEntryRead>& entries, std::string* error = nullptr);

// The exit code of "unzip -tq <path>" (0: every entry tested good), -1 when it did not run.
int UnzipTest(const std::string& path);

// The little-endian field of an archive's bytes at `at`.
inline uint16_t Le16(const std::string& b, size_t at)
{
    return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8);
}
inline uint32_t Le32(const std::string& b, size_t at)
{
    return static_cast<uint32_t>(Le16(b, at)) | static_cast<uint32_t>(Le16(b, at + 2)) << 16;
}

}  // namespace ZEL::test
