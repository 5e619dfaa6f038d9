// Stands in for the crash reporter beside the crash-client test program: records its
// arguments and the values of the section named on its command line (once its parent has
// written "SettingsPath") into the file $ZEL_TEST_REPORT, one item a line:
//   the arguments, then "--", then "key=value" for every used record;
// and first, into "$ZEL_TEST_REPORT.streams", what its standard input, output and error are
// (the target of /proc/self/fd/<n>, one a line).
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include <unistd.h>

#include "ipc/DebugSectionFormat.h"
#include "os/SharedMemory.h"
#include "text/StringUtils.h"

int main(int argc, char** argv)
{
    const char* report = std::getenv("ZEL_TEST_REPORT");
    if (report == nullptr) {
        return 1;
    }
    std::string text;
    const char* section = nullptr;
    for (int i = 0; i < argc; ++i) {
        text += argv[i];
        text += '\n';
        if (std::strcmp(argv[i], "-section") == 0 && i + 1 < argc) {
            section = argv[i + 1];
        }
    }
    text += "--\n";
    if (section != nullptr) {
        size_t size = 0;
        ZEL::os::Handle handle = ZEL::os::OpenNamedSharedMemory(section, true, size);
        const void* view = ZEL::os::MapNamedSharedMemory(handle, size, true);
        zel::vector<ZEL::DebugSectionEntry> entries;
        for (int attempt = 0; view != nullptr && attempt < 1000; ++attempt) {
            ZEL::DebugSectionFormat::ReadEntries(view, size, entries);
            bool complete = false;
            for (const ZEL::DebugSectionEntry& entry : entries) {
                complete = complete || entry.key.view() == std::u16string_view(u"SettingsPath");
            }
            if (complete) {
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        for (const ZEL::DebugSectionEntry& entry : entries) {
            text += ZEL::ToUtf8(entry.key.c_str()) + "=" + ZEL::ToUtf8(entry.value.c_str()) + "\n";
        }
    }
    std::string streams;
    for (int stream = 0; stream < 3; ++stream) {
        char target[4096] = {};
        const std::string link = "/proc/self/fd/" + std::to_string(stream);
        const ssize_t length = ::readlink(link.c_str(), target, sizeof(target) - 1);
        streams += (length > 0 ? std::string(target, static_cast<size_t>(length)) : std::string("closed")) + "\n";
    }
    std::ofstream(std::string(report) + ".streams") << streams;
    const std::string temp = std::string(report) + ".tmp";
    std::ofstream(temp) << text;
    std::rename(temp.c_str(), report);
    return 0;
}
