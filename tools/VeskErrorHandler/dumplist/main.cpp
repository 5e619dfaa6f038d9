// veskdumplist <file>: lists what a minidump of the crash reporter holds.
// Exit codes: 0 listed, 1 the file cannot be read or is no minidump we can read, 2 usage.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "VeskErrorHandler/minidump/MinidumpListing.h"
#include "VeskErrorHandler/minidump/MinidumpReader.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: veskdumplist <minidump file>\n");
        return 2;
    }
    std::ifstream file(argv[1], std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ZEL::ProcessSnapshot snapshot;
    std::string error = "cannot be opened";
    if (!file.is_open() ||
        !ZEL::MinidumpReader::Read(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), snapshot, error)) {
        std::fprintf(stderr, "veskdumplist: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    std::printf("%s: %zu bytes\n%s", argv[1], bytes.size(), ZEL::ListMinidump(snapshot).c_str());
    return 0;
}
