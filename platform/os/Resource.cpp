/*
 * Locates and reads raw-data resources stored in named ELF sections. FindResource and LoadResource
 * open the file, and Locate reads its section table and maps the table's errors. LocateResource
 * then checks the section named by ResourceSectionName against the file's size before its offset
 * and size are handed back.
 */
#include "os/Resource.h"

#include "os/ElfSectionTable.h"
#include "os/FileByteSource.h"
#include "os/Process.h"

namespace ZEL::os {

namespace {

ResourceError Locate(const FileByteSource& file, uint32_t id, ResourceLocation& location)
{
    ElfSectionTable table;
    switch (table.Read(file)) {
    case ElfError::kNone: break;
    case ElfError::kNotElf:
    // A non-ELF or unsupported file is reported as kNotElf, and a truncated or damaged table as
    // kMalformed.
    case ElfError::kUnsupported: return ResourceError::kNotElf;
    case ElfError::kTruncated:
    case ElfError::kMalformed: return ResourceError::kMalformed;
    }
    return LocateResource(table, file.Size(), id, location);
}

}  // namespace

ResourceError LocateResource(const ElfSectionTable& table, uint64_t fileSize, uint32_t id, ResourceLocation& location)
{
    const ElfSection* section = table.Find(ResourceSectionName(id));
    if (section == nullptr)
        return ResourceError::kNotFound;
    if (section->type == ElfSectionTable::kNoBits)
        return ResourceError::kMalformed;  // a section without file bytes holds no resource
    // Checking the offset first keeps fileSize - offset from wrapping; with fileSize 100, offset
    // 90 and size 20, 20 > 10 gives kMalformed.
    if (section->offset > fileSize || section->size > fileSize - section->offset)
        return ResourceError::kMalformed;
    location.offset = section->offset;
    location.size = section->size;
    return ResourceError::kNone;
}

std::string ResourceSectionName(uint32_t id)
{
    // Id 7 gives ".vesk.rsrc.7".
    return ".vesk.rsrc." + std::to_string(id);
}

ResourceError FindResource(const std::string& path, uint32_t id, ResourceLocation& location)
{
    FileByteSource file;
    if (file.Open(path) != 0)
        return ResourceError::kCannotOpen;
    return Locate(file, id, location);
}

ResourceError LoadResource(const std::string& path, uint32_t id, std::string& bytes)
{
    FileByteSource file;
    if (file.Open(path) != 0)
        return ResourceError::kCannotOpen;
    ResourceLocation location;
    if (ResourceError error = Locate(file, id, location); error != ResourceError::kNone)
        return error;
    std::string data(static_cast<size_t>(location.size), '\0');
    // A failed read reports kCannotOpen, and bytes is only replaced once the whole resource has
    // been read.
    if (!file.ReadAt(location.offset, data.data(), data.size()))
        return ResourceError::kCannotOpen;
    bytes = std::move(data);
    return ResourceError::kNone;
}

ResourceError LoadOwnResource(uint32_t id, std::string& bytes)
{
    const std::string self = GetOwnExecutablePath();
    // An empty path is reported as kCannotOpen without opening anything.
    if (self.empty())
        return ResourceError::kCannotOpen;
    return LoadResource(self, id, bytes);
}

}  // namespace ZEL::os
