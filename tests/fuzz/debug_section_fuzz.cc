// Reads a crash-annotation section image as a crash reporter finds it in another process.
#include "ipc/DebugSectionFormat.h"

#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The input is the start of the section. Odd first bytes pad it with zeros to whole
    // records, as a section has them; even ones leave a cut last record.
    std::vector<uint8_t> section(data, data + size);
    if (size > 0 && data[0] & 1)
        section.resize((size + ZEL::DebugSectionFormat::kRecordSize - 1) / ZEL::DebugSectionFormat::kRecordSize *
                       ZEL::DebugSectionFormat::kRecordSize);
    zel::vector<ZEL::DebugSectionEntry> entries;
    ZEL::DebugSectionFormat::ReadEntries(section.data(), section.size(), entries);
    for (const ZEL::DebugSectionEntry& entry : entries) {
        // A record without terminators reads up to its last unit, never past it.
        if (entry.key.size() > 32 || entry.value.size() > 480)
            __builtin_trap();
        ZEL::DebugSectionFormat::HashKey(entry.key.c_str());
    }
    return 0;
}
