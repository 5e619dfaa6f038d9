#pragma once
// Raw-data resources of our own programs: each is a non-allocated ELF section named
// ".vesk.rsrc.<id>" (decimal id) that the build adds to the executable (zel_embed_resource in
// cmake/ZelTargets.cmake). They are read from the file through its section headers, never
// loaded with the program, so another program can read them as well and a test can swap one
// with objcopy --update-section.
#include <cstdint>
#include <string>

namespace ZEL::os {

class ElfSectionTable;

enum class ResourceError {
    kNone,
    kCannotOpen,  // the file cannot be opened or read
    kNotElf,      // not an ELF file we can read
    kMalformed,   // the section table or the resource's place in the file is inconsistent
    kNotFound,    // no section of that name
};

// Where a resource's bytes lie in its file, for readers that stream large resources.
struct ResourceLocation {
    uint64_t offset = 0;
    uint64_t size = 0;
};

std::string ResourceSectionName(uint32_t id);

[[nodiscard]] ResourceError FindResource(const std::string& file, uint32_t id, ResourceLocation& location);
// The same in a file whose section table was read already (fileSize: the file's size).
[[nodiscard]] ResourceError LocateResource(const ElfSectionTable& table, uint64_t fileSize, uint32_t id,
                                           ResourceLocation& location);
[[nodiscard]] ResourceError LoadResource(const std::string& file, uint32_t id, std::string& bytes);
// The same in the running program's own executable.
[[nodiscard]] ResourceError LoadOwnResource(uint32_t id, std::string& bytes);

}  // namespace ZEL::os
