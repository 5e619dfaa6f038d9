// The launcher-worker records from the other process: the options record, the result message and
// the progress message. The first byte picks the reader; the rest is the record. Options that
// read whole, written again, must read back to the same record (a flag byte other than 0 or 1
// is written as 1, and a text stops at a NUL, so the first writing may differ from the input).
#include <cstring>

#include "cinder/cinderui/protocol/PatchOptions.h"
#include "cinder/cinderui/protocol/WorkerMessages.h"
#include "cinder/cinderui/protocol/WorkerProtocol.h"
#include "ipc/MessageReader.h"
#include "ipc/MessageWriter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t* record = data + 1;
    const uint32_t length = static_cast<uint32_t>(size - 1);
    ZEL::MessageReader reader(record, length);
    switch (data[0] % 3) {
    case 0: {
        ZEL::PatchOptions options;
        if (ZEL::ReadPatchOptions(reader, options)) {
            ZEL::MessageWriter first;
            ZEL::WritePatchOptions(options, first);
            ZEL::MessageReader again(first.GetData(), first.GetSize());
            ZEL::PatchOptions reread;
            if (!ZEL::ReadPatchOptions(again, reread) || again.GetRemaining() != 0)
                __builtin_trap();
            ZEL::MessageWriter second;
            ZEL::WritePatchOptions(reread, second);
            if (second.GetSize() != first.GetSize() ||
                std::memcmp(second.GetData(), first.GetData(), first.GetSize()) != 0)
                __builtin_trap();
        }
        break;
    }
    case 1: {
        PatchResultInfo result;
        if (ZEL::ReadResultMessage(reader, result)) {
            ZEL::MessageWriter writer;
            ZEL::WriteResultMessage(result, writer);
            if (writer.GetSize() > ZEL::kWorkerMessageCapacity)
                __builtin_trap();
        }
        break;
    }
    default: {
        ProgressInfo info;
        ZEL::ReadProgressMessage(reader, info);
        break;
    }
    }
    return 0;
}
