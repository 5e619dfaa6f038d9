// Reads a patch description in its text form, then asks the questions a patch run asks of it.
#include "cinder/manifest/Manifest.h"
#include "cinder/patch/PatchSet.h"

#include "FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FILE* file = fuzz::OpenBytes(data, size);
    if (file == nullptr)
        return 0;
    ZEL::PatchSet patch;
    const bool ok = patch.ReadText(file);
    std::fclose(file);
    if (ok) {
        ZEL::Manifest manifest;
        patch.OldFilesManifest(manifest);
        patch.NewFilesManifest(manifest);
        patch.TotalNewSize();
        patch.TotalOldSize();
        for (const ZEL::PatchInstruction& instruction : patch.Instructions())
            instruction.IsSound();
    }
    return 0;
}
