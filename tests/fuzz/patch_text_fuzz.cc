// Reads a patch description in its text form, then asks the questions a patch run asks of it.
#include "cinder/patch/PatchSet.h"

#include "FuzzInput.h"
#include "PatchQuestions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FILE* file = fuzz::OpenBytes(data, size);
    if (file == nullptr)
        return 0;
    ZEL::PatchSet patch;
    const bool ok = patch.ReadText(file);
    std::fclose(file);
    if (ok)
        fuzz::AskPatchQuestions(patch);
    return 0;
}
