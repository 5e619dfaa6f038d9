/*
 * Lists a process's descriptor numbers from /proc/<pid>/fd and reads each entry's symbolic link to
 * name what the descriptor refers to.
 */
#include "os/ProcessHandles.h"

#include <cstdio>

#include <unistd.h>

#include "os/ProcFolder.h"

namespace ZEL::os {

bool ListProcessHandles(uint32_t pid, std::vector<ProcessHandleEntry>& handles)
{
    handles.clear();
    const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
    std::vector<uint32_t> numbers;
    // pid 0 is refused before any listing because of the || order.
    if (pid == 0 || !ListNumberedEntries(folder, numbers)) {
        return false;
    }
    for (uint32_t number : numbers) {
        const std::string link = folder + "/" + std::to_string(number);
        char target[4096];
        // A target longer than 4096 bytes is kept cut to that length. A failed read, such as for a
        // descriptor closed after the listing, drops that entry.
        const ssize_t length = ::readlink(link.c_str(), target, sizeof(target));
        if (length >= 0) {
            handles.push_back(ProcessHandleEntry{number, std::string(target, static_cast<size_t>(length))});
        }
    }
    return true;
}

}  // namespace ZEL::os
