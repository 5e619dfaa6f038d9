// Reads a patch description in its binary form (the zigzag magic, then the body), then asks the
// questions a patch run asks of it.
#include "cinder/codec/BinaryReadWrite.h"
#include "cinder/patch/PatchSet.h"

#include "FuzzInput.h"
#include "PatchQuestions.h"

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
    if (patch.ReadBinaryBody(stream))
        fuzz::AskPatchQuestions(patch);
    return 0;
}
