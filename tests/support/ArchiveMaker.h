#pragma once
// Makes 7z archives for the installer's tests at test time: with the 7z program from a folder
// (single, split into volumes, solid with filters), and with libarchive's writer where the
// entries must be exactly what an archive could hold (names with "..", absolute names, links).
#include <string>
#include <vector>

namespace ZEL::test {

// `7zz a -t7z <options...> <archive> <folder>/*`: everything below the folder, named relative
// to it. The program's output when it fails, else empty.
std::string Run7z(const std::string& archive, const std::string& folder, const std::vector<std::string>& options);

struct ArchiveEntry {
    enum Kind { kFile, kFolder, kLink, kDevice };
    std::string path;
    std::string content;  // a file's bytes, a link's target
    Kind kind = kFile;
    unsigned mode = 0644;
};

// A 7z archive (LZMA2) holding the entries as given, in order. False when libarchive refuses.
bool WriteArchive(const std::string& archive, const std::vector<ArchiveEntry>& entries);

}  // namespace ZEL::test
