/*
 * Copies the name/value records of a named shared-memory section into the property map. The
 * section is opened, read into a local buffer, and its records are decoded by DebugSectionFormat.
 */
#include "VeskErrorHandler/core/DebugSectionReader.h"

#include <cerrno>
#include <vector>

#include "VeskErrorHandler/core/InternalErrors.h"
#include "VeskErrorHandler/core/PropertyMap.h"
#include "ipc/DebugSectionFormat.h"
#include "os/OwnedHandle.h"
#include "os/SharedMemory.h"
#include "text/StringUtils.h"

namespace ZEL {

bool DebugSectionReader::Read(PropertyMap& map, const std::u16string& sectionName)
{
    size_t size = 0;
    const os::OwnedHandle section(os::OpenNamedSharedMemory(ToUtf8(sectionName).c_str(), true, size));
    if (!section) {
        ReportInternalError(kErrorOpenSection, static_cast<uint32_t>(errno));
        return false;
    }
    // A copy instead of a view: the owner cannot fault the reader by cutting the section
    // short meanwhile; what was copied is used.
    std::vector<char> bytes(size);
    size_t copied = 0;
    const bool read = os::ReadNamedSharedMemory(section.get(), bytes.data(), bytes.size(), copied);
    // errno is saved right after the read, before anything else can change it.
    const int error = errno;
    if (!read) {
        ReportInternalError(kErrorReadSection, static_cast<uint32_t>(error));
        return false;
    }
    // Only the bytes actually copied are decoded, which may be fewer than the size reported when
    // the section was opened.
    CopyRecords(map, bytes.data(), copied);
    return true;
}

void DebugSectionReader::CopyRecords(PropertyMap& map, const void* view, size_t size)
{
    zel::vector<DebugSectionEntry> entries;
    DebugSectionFormat::ReadEntries(view, size, entries);
    for (const DebugSectionEntry& entry : entries) {
        // Keys and values are built from their stored lengths rather than read up to a terminator.
        map.Set(std::u16string(entry.key.c_str(), entry.key.size()),
                std::u16string(entry.value.c_str(), entry.value.size()));
    }
}

}  // namespace ZEL
