#include "os/ProcessMemory.h"

#include <cstdio>
#include <fstream>

#include <sys/uio.h>

namespace ZEL::os {
namespace {

bool ReadHex(std::string_view& text, uint64_t& value)
{
    value = 0;
    size_t used = 0;
    for (; used < text.size(); ++used) {
        const char c = text[used];
        unsigned digit;
        if (c >= '0' && c <= '9') {
            digit = static_cast<unsigned>(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            digit = static_cast<unsigned>(c - 'a' + 10);
        } else {
            break;
        }
        if (value >> 60 != 0) {
            return false;
        }
        value = value << 4 | digit;
    }
    text.remove_prefix(used);
    return used > 0;
}

bool ReadDecimal(std::string_view& text, uint64_t& value)
{
    value = 0;
    size_t used = 0;
    for (; used < text.size() && text[used] >= '0' && text[used] <= '9'; ++used) {
        const unsigned digit = static_cast<unsigned>(text[used] - '0');
        if (value > (UINT64_MAX - digit) / 10) {
            return false;
        }
        value = value * 10 + digit;
    }
    text.remove_prefix(used);
    return used > 0;
}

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

bool ParseMemoryMappingLine(std::string_view line, MemoryMapping& mapping)
{
    // "start-end perms offset major:minor inode [path]", numbers in lower-case hexadecimal
    // except the inode.
    MemoryMapping m;
    uint64_t device = 0;
    if (!ReadHex(line, m.start) || !Expect(line, '-') || !ReadHex(line, m.end) || !Expect(line, ' ') ||
        m.end < m.start || line.size() < 5 || line[4] != ' ') {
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
    if (!ReadHex(line, m.offset) || !Expect(line, ' ') || !ReadHex(line, device) || !Expect(line, ':') ||
        !ReadHex(line, device) || !Expect(line, ' ') || !ReadDecimal(line, m.inode)) {
        return false;
    }
    if (!line.empty() && line.front() != ' ') {
        return false;
    }
    SkipBlanks(line);
    m.path.assign(line);
    mapping = std::move(m);
    return true;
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
    return !file.bad();
}

size_t ReadProcessMemory(uint32_t pid, uint64_t address, void* buffer, size_t size)
{
    if (pid == 0 || size == 0) {
        return 0;
    }
    iovec local{buffer, size};
    iovec remote{reinterpret_cast<void*>(static_cast<uintptr_t>(address)), size};
    const ssize_t got = ::process_vm_readv(static_cast<pid_t>(pid), &local, 1, &remote, 1, 0);
    return got < 0 ? 0 : static_cast<size_t>(got);
}

}  // namespace ZEL::os
