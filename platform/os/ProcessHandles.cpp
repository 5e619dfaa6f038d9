#include "os/ProcessHandles.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <dirent.h>
#include <unistd.h>

namespace ZEL::os {

bool ListProcessHandles(uint32_t pid, std::vector<ProcessHandleEntry>& handles)
{
    handles.clear();
    char folderPath[48];
    std::snprintf(folderPath, sizeof(folderPath), "/proc/%u/fd", pid);
    DIR* folder = pid == 0 ? nullptr : ::opendir(folderPath);
    if (folder == nullptr) {
        return false;
    }
    while (const dirent* entry = ::readdir(folder)) {
        char* end = nullptr;
        const unsigned long number = std::strtoul(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0' || number > 0xffffffffUL) {
            continue;  // "." and ".."
        }
        char linkPath[80];
        std::snprintf(linkPath, sizeof(linkPath), "%s/%lu", folderPath, number);
        char target[4096];
        const ssize_t length = ::readlink(linkPath, target, sizeof(target));
        if (length < 0) {
            continue;
        }
        handles.push_back(
            ProcessHandleEntry{static_cast<uint32_t>(number), std::string(target, static_cast<size_t>(length))});
    }
    ::closedir(folder);
    std::sort(handles.begin(), handles.end(),
              [](const ProcessHandleEntry& a, const ProcessHandleEntry& b) { return a.handle < b.handle; });
    return true;
}

}  // namespace ZEL::os
