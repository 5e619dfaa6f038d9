#pragma once
// The open handles of another process (its file descriptors), for a crash dump's handle list.
#include <cstdint>
#include <string>
#include <vector>

namespace ZEL::os {

struct ProcessHandleEntry {
    uint32_t handle = 0;  // the descriptor number
    // What it refers to, as the system names it: a path, "socket:[<inode>]", "pipe:[<inode>]",
    // "anon_inode:[eventfd]", ...
    std::string target;
};

// Every open descriptor of the process in ascending order (/proc/<pid>/fd). False when the
// list cannot be read; a descriptor closed while the list is read is left out.
bool ListProcessHandles(uint32_t pid, std::vector<ProcessHandleEntry>& handles);

}  // namespace ZEL::os
