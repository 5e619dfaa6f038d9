#pragma once
// Another process's memory: its mappings (the module and region lists of the components) and
// reading its bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ZEL::os {

// One line of /proc/<pid>/maps.
struct MemoryMapping {
    uint64_t start = 0;  // first byte
    uint64_t end = 0;    // one past the last byte
    bool readable = false;
    bool writable = false;
    bool executable = false;
    bool shared = false;
    uint64_t offset = 0;  // offset of `start` in the mapped file
    uint64_t inode = 0;   // 0 for anonymous memory
    // The mapped file's path, a pseudo-name such as "[stack]" or "[vdso]", or empty. A file
    // removed since it was mapped keeps its path and the kernel's " (deleted)" mark.
    std::string path;
};

// Parses one line of a maps file (without its line feed). Pure; false for a malformed line.
bool ParseMemoryMappingLine(std::string_view line, MemoryMapping& mapping);

// The mapping of an ascending list (as GetProcessMappings gives it) that holds the address, or
// nullptr. Pure.
const MemoryMapping* FindMapping(const std::vector<MemoryMapping>& mappings, uint64_t address);

// Every mapping of the process in ascending address order. False when the process does not
// exist or its maps cannot be read.
bool GetProcessMappings(uint32_t pid, std::vector<MemoryMapping>& mappings);

// Copies up to `size` bytes at `address` of process `pid` into `buffer` (process_vm_readv;
// needs the right to trace the process). Returns the number of bytes copied: fewer when the
// range runs into memory that is not mapped or not readable, 0 on failure.
size_t ReadProcessMemory(uint32_t pid, uint64_t address, void* buffer, size_t size);

}  // namespace ZEL::os
