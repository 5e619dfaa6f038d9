// Reads the section table of an ELF file from memory and looks up a resource section, as the
// resource reader does with an executable and the installer with a Linux bootstrapper's archives.
#include "os/ElfSectionTable.h"
#include "os/MemoryByteSource.h"
#include "os/ProgramResources.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const ZEL::os::MemoryByteSource file(std::string_view(reinterpret_cast<const char*>(data), size));
    ZEL::os::ProgramResources resources;
    if (resources.Read(file)) {
        for (uint32_t id = 6; id < 9; ++id) {
            ZEL::os::ResourceLocation location;
            if (resources.Find(file, id, location) == ZEL::os::ResourceError::kNone &&
                (location.offset > size || size - location.offset < location.size)) {
                __builtin_trap();  // a found resource always lies inside the file
            }
        }
    }
    ZEL::os::ElfSectionTable table;
    if (table.Read(file) != ZEL::os::ElfError::kNone)
        return 0;
    if (const ZEL::os::ElfSection* section = table.Find(".vesk.rsrc.7")) {
        if (section->offset <= size && section->size <= size - section->offset) {
            volatile uint8_t sum = 0;
            for (uint64_t i = 0; i < section->size; ++i)
                sum = sum + data[section->offset + i];
        }
    }
    return 0;
}
