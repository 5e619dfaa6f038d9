#pragma once

#include <cstdint>
#include <string>

namespace ZEL {

// One entry of a folder enumeration.
struct DirectoryEntry {
    static constexpr uint32_t kAttributeDirectory = 0x10;
    static constexpr uint32_t kAttributeSymlink = 0x400;

    std::u16string name;
    uint32_t attributes = 0;  // kAttributeDirectory for a real folder (never for a link to one)
    uint64_t size = 0;

    bool IsDirectory() const { return (attributes & kAttributeDirectory) != 0; }
};

// Visitor of one folder level; see WalkDirectory.
class FileVisitor {
public:
    virtual ~FileVisitor() = default;
    virtual void Visit(const std::u16string& relativePath, const std::u16string& fullPath,
                       const DirectoryEntry& entry) = 0;
};

}  // namespace ZEL
