// Reads a delta instruction list in its binary form (up to the byte 'f').
#include "cinder/codec/BinaryReadWrite.h"
#include "cinder/patch/DeltaInstructionList.h"

#include "FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FILE* file = fuzz::OpenBytes(data, size);
    if (file == nullptr)
        return 0;
    ZEL::BinaryReadWrite stream(file);  // closes the file
    ZEL::DeltaInstructionList list;
    list.ReadBinary(stream);
    list.GetStatistics();
    if (!list.Empty()) {
        const ZEL::DeltaInstruction& last = list[list.Size() - 1];
        list.CoversExactly(last.targetOffset + last.length);
        list.FindTarget(last.targetOffset);
    }
    return 0;
}
