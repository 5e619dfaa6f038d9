// Reads the version resource of a Windows module, as the crash reporter does with a faulting
// module: the input both as a version block alone and as a whole PE file.
#include "os/MemoryByteSource.h"
#include "os/PeVersionInfo.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace {

void LookUp(const ZEL::os::PeVersionInfo& info)
{
    std::u16string value;
    for (const ZEL::os::PeVersionTranslation& translation : info.Translations()) {
        const std::u16string table = ZEL::os::PeVersionInfo::TableName(translation);
        (void)info.FindString(table, u"ProductName", value);
        (void)info.FindString(table, u"FileDescription", value);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ZEL::os::PeVersionInfo block;
    if (block.Read(data, size) == ZEL::os::PeVersionResult::kFound) {
        LookUp(block);
    }
    const ZEL::os::MemoryByteSource file(std::string_view(reinterpret_cast<const char*>(data), size));
    ZEL::os::PeVersionInfo module;
    if (ZEL::os::ReadPeVersionInfo(file, module) == ZEL::os::PeVersionResult::kFound) {
        LookUp(module);
    }
    return 0;
}
