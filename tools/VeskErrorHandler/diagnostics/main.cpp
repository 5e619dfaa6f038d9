// veskdiag /x <file>: writes the machine's system, processor, memory and display facts as XML
// into the file. Exit codes: 0 written, 1 wrong command line, 2 the file could not be written.
#include <cstdio>
#include <cstring>
#include <string>

#include "VeskErrorHandler/diagnostics/report/DiagnosticsReport.h"
#include "os/FileSystem.h"
#include "os/OwnedHandle.h"

int main(int argc, char** argv)
{
    if (argc != 3 || std::strcmp(argv[1], "/x") != 0) {
        std::fprintf(stderr, "usage: veskdiag /x <file>\n");
        return 1;
    }
    const std::string text = ZEL::DiagnosticsReport::Compose(ZEL::DiagnosticsReport::Gather());
    int error = 0;
    const ZEL::os::OwnedHandle file(ZEL::os::CreateFileForWriting(argv[2], &error));
    if (!file) {
        std::fprintf(stderr, "veskdiag: cannot create %s: %s\n", argv[2], std::strerror(error));
        return 2;
    }
    return ZEL::os::WriteToFile(file.get(), text.data(), text.size()) ? 0 : 2;
}
