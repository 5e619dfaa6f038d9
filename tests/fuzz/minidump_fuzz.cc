// Reads a minidump as the project's dump listing and tests do; what was read is written again
// and must read back the same.
#include <string>
#include <vector>

#include "VeskErrorHandler/minidump/MinidumpReader.h"
#include "VeskErrorHandler/minidump/MinidumpWriter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ZEL::ProcessSnapshot snapshot;
    std::string error;
    if (!ZEL::MinidumpReader::Read(data, size, snapshot, error)) {
        if (error.empty())
            __builtin_trap();
        return 0;
    }
    std::vector<uint8_t> bytes;
    if (ZEL::MinidumpWriter::Write(snapshot, bytes, error)) {
        ZEL::ProcessSnapshot again;
        if (!ZEL::MinidumpReader::Read(bytes.data(), bytes.size(), again, error) || !(again == snapshot))
            __builtin_trap();
    }
    return 0;
}
