// Reads the depot list of a launcher configuration document given as text.
#include "cinder/depot/PatchDepotConfig.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);  // ends at a NUL, as a document does
    ZEL::PatchDepotConfigs depots;
    if (ZEL::LoadPatchConfigText(depots, text.c_str()) && !depots.empty())
        ZEL::FindPatchDepot(depots, depots.back().Name.c_str());
    return 0;
}
