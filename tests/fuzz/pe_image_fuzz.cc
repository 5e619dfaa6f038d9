// Reads the headers of a PE file from memory and maps addresses through its sections, as the
// signature check and the installer do with a received Windows program.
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
    return 0;
}
