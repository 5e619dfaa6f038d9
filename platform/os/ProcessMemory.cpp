/*
 * Parses /proc/<pid>/maps into MemoryMapping records, with ReadProcNumber and the small helpers
 * consuming each line from the front. The parsed list is searched by address, and another
 * process's bytes are read with process_vm_readv. FindMapping relies on the ascending,
 * non-overlapping order in which the kernel writes the maps file.
 */
#include "os/ProcessMemory.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

#include <sys/uio.h>

#include "os/ProcText.h"

namespace ZEL::os {
namespace {

// Consumes exactly one expected character; it fails on empty input or on any other character.
bool Expect(std::string_view& text, char c)
{
    if (text.empty() || text.front() != c) {
        return false;
    }
    text.remove_prefix(1);
    return true;
}

void SkipBlanks(std::string_view& text)
{
    while (!text.empty() && text.front() == ' ') {
        text.remove_prefix(1);
    }
}

}  // namespace

// For example, "7f00-7f10 r-xp 00001000 08:01 1234   /lib/x.so" gives start 0x7f00, end 0x7f10,
// readable and executable, offset 0x1000, inode 1234 and path "/lib/x.so". The device numbers are
// only checked, not kept.
bool ParseMemoryMappingLine(std::string_view line, MemoryMapping& mapping)
{
    // "start-end perms offset major:minor inode [path]", numbers in lower-case hexadecimal
    // except the inode.
    MemoryMapping m;
    uint64_t device = 0;
    // The check line[4] == ' ' demands exactly four permission characters.
    if (!ReadProcNumber(line, 16, m.start) || !Expect(line, '-') || !ReadProcNumber(line, 16, m.end) ||
        !Expect(line, ' ') || m.end < m.start || line.size() < 5 || line[4] != ' ') {
        return false;
    }
    const std::string_view permissions = line.substr(0, 4);
    if ((permissions[0] != 'r' && permissions[0] != '-') || (permissions[1] != 'w' && permissions[1] != '-') ||
        (permissions[2] != 'x' && permissions[2] != '-') || (permissions[3] != 's' && permissions[3] != 'p')) {
        return false;
    }
    m.readable = permissions[0] == 'r';
    m.writable = permissions[1] == 'w';
    m.executable = permissions[2] == 'x';
    m.shared = permissions[3] == 's';
    line.remove_prefix(5);
    if (!ReadProcNumber(line, 16, m.offset) || !Expect(line, ' ') || !ReadProcNumber(line, 16, device) ||
        !Expect(line, ':') || !ReadProcNumber(line, 16, device) || !Expect(line, ' ') ||
        !ReadProcNumber(line, 10, m.inode)) {
        return false;
    }
    // The inode must be followed by a blank or by the end of the line.
    if (!line.empty() && line.front() != ' ') {
        return false;
    }
    // The kernel pads with blanks before the path. Blanks after the path stay part of it.
    SkipBlanks(line);
    m.path.assign(line);
    mapping = std::move(m);
    return true;
}

const MemoryMapping* FindMapping(const std::vector<MemoryMapping>& mappings, uint64_t address)
{
    // upper_bound finds the first mapping that starts after the address, so only the one before it
    // can hold the address. For example, with [0x1000,0x2000) and [0x3000,0x4000), address 0x2800
    // lands in the gap and gives nullptr.
    auto after = std::upper_bound(mappings.begin(), mappings.end(), address,
                                  [](uint64_t value, const MemoryMapping& mapping) { return value < mapping.start; });
    if (after == mappings.begin() || address >= (after - 1)->end) {
        return nullptr;
    }
    return &*(after - 1);
}

bool GetProcessMappings(uint32_t pid, std::vector<MemoryMapping>& mappings)
{
    mappings.clear();
    char path[48];
    std::snprintf(path, sizeof(path), "/proc/%u/maps", pid);
    std::ifstream file(path);
    if (pid == 0 || !file.is_open()) {
        return false;
    }
    for (std::string line; std::getline(file, line);) {
        MemoryMapping mapping;
        if (!ParseMemoryMappingLine(line, mapping)) {
            return false;
        }
        mappings.push_back(std::move(mapping));
    }
    // Reaching end of file is success; bad() reports a real read error.
    return !file.bad();
}

size_t ReadProcessMemory(uint32_t pid, uint64_t address, void* buffer, size_t size)
{
    if (pid == 0 || size == 0) {
        return 0;
    }
    iovec local{buffer, size};
    iovec remote{reinterpret_cast<void*>(static_cast<uintptr_t>(address)), size};
    // A single call with one local and one remote range; a partial copy returns its byte count.
    const ssize_t got = ::process_vm_readv(static_cast<pid_t>(pid), &local, 1, &remote, 1, 0);
    return got < 0 ? 0 : static_cast<size_t>(got);
}

}  // namespace ZEL::os
