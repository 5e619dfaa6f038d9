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

}  // namespace ZEL::test
