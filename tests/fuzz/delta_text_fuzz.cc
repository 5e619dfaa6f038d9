// Reads a delta instruction list in its text form and runs the checks a patch run relies on.
#include "cinder/patch/DeltaInstructionList.h"

#include "FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FILE* file = fuzz::OpenBytes(data, size);
    if (file == nullptr)
        return 0;
    ZEL::DeltaInstructionList list;
    list.ReadText(file);
    std::fclose(file);
    list.GetStatistics();
    list.CoversExactly(0);
    if (!list.Empty()) {
        const ZEL::DeltaInstruction& last = list[list.Size() - 1];
        list.CoversExactly(last.targetOffset + last.length);
        list.FindTarget(last.targetOffset);
    }
    return 0;
}
