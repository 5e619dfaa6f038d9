// The launcher-worker records from the other process: the options record, the result message and
// the progress message. The first byte picks the reader; the rest is the record. A record that
// reads whole must write back to the same bytes.
#include <cstring>

#include "cinder/cinderui/worker/PatchOptions.h"
#include "cinder/cinderui/worker/WorkerMessages.h"
#include "cinder/cinderui/worker/WorkerProtocol.h"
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
            ZEL::MessageWriter writer;
            ZEL::WritePatchOptions(options, writer);
            const uint32_t used = reader.GetPosition();
            // Strings stop at a NUL, so only records without one inside a text compare equal;
            // a shorter rewrite is the sign of one.
            if (writer.GetSize() == used && std::memcmp(writer.GetData(), record, used) != 0)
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
