// Reads the headers of a PE file from memory, maps addresses through its sections and looks up
// raw-data resources, as the signature check and the installer do with a received Windows
// program (a bootstrapper's archives).
#include "os/MemoryByteSource.h"
#include "os/PeImage.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const ZEL::os::MemoryByteSource file(std::string_view(reinterpret_cast<const char*>(data), size));
    ZEL::os::PeImage image;
    if (image.Read(file) != ZEL::os::PeError::kNone)
        return 0;
    for (uint32_t i = 0; i < 16; ++i) {
        const ZEL::os::PeDataDirectory directory = image.DataDirectory(i);
        uint64_t offset = 0;
        if (image.RvaToOffset(directory.address, offset) && offset > size)
            offset = 0;  // mapped outside the file: a caller checks before reading
        (void)image.DataDirectoryEntryOffset(i);
    }
    for (uint16_t id = 200; id < 204; ++id) {
        ZEL::os::PeResourceData resource;
        if (image.FindResource(file, ZEL::os::PeImage::kRcDataType, id, resource) ==
                ZEL::os::PeResourceResult::kFound &&
            (resource.offset > size || size - resource.offset < resource.size)) {
            __builtin_trap();  // a found resource always lies inside the file
        }
    }
    return 0;
}
