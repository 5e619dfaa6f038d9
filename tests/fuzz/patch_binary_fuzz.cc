// Reads a patch description in its binary form: the zigzag magic, then the body.
#include "cinder/codec/BinaryReadWrite.h"
#include "cinder/manifest/Manifest.h"
#include "cinder/patch/PatchSet.h"

#include "FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FILE* file = fuzz::OpenBytes(data, size);
    if (file == nullptr)
        return 0;
    ZEL::BinaryReadWrite stream(file);  // closes the file
    int32_t magic = 0;
    if (!stream.ReadZigzag32(magic) || magic != ZEL::PatchSet::kBinaryMagic)
        return 0;
    ZEL::PatchSet patch;
    if (patch.ReadBinaryBody(stream)) {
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
