// Reads a manifest text ("version V", entry lines, "f") and one entry line on its own.
#include "cinder/manifest/Manifest.h"

#include "FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FILE* file = fuzz::OpenBytes(data, size);
    if (file == nullptr)
        return 0;
    ZEL::Manifest manifest;
    ZEL::ReadManifest(manifest, file);
    std::fclose(file);
    for (const auto& [path, entry] : manifest.GetEntries())
        if (path != entry.path)
            __builtin_trap();

    ZEL::ManifestEntry entry;
    const std::string text = fuzz::Text(data, size);
    ZEL::ReadManifestEntry(text.substr(0, text.find('\n')), entry);
    return 0;
}
