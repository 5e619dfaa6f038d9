#pragma once
// What the system tells about a process and about the machine's memory (the process-status and
// memory-status queries of the components), read from /proc.
#include <cstdint>
#include <string_view>

namespace ZEL::os {

// A process's memory counters in bytes, from /proc/<pid>/status:
//   workingSetSize      VmRSS                (resident memory)
//   peakWorkingSetSize  VmHWM                (peak resident memory)
//   privateUsage        RssAnon + VmSwap     (private memory in use, resident or swapped out)
//   pagefileUsage       the same as privateUsage (the system's commit charge of the process)
//   peakPagefileUsage   the same as privateUsage (the system keeps no peak of it)
struct ProcessMemoryCounters {
    uint64_t workingSetSize = 0;
    uint64_t peakWorkingSetSize = 0;
    uint64_t pagefileUsage = 0;
    uint64_t peakPagefileUsage = 0;
    uint64_t privateUsage = 0;
};

// The machine's physical memory in bytes, from /proc/meminfo: MemTotal and MemAvailable.
struct SystemMemoryStatus {
    uint64_t totalPhysical = 0;
    uint64_t availablePhysical = 0;
};

// False when the process does not exist or its status cannot be read.
bool GetProcessMemoryCounters(uint32_t pid, ProcessMemoryCounters& counters);
bool GetSystemMemoryStatus(SystemMemoryStatus& status);

// The signals for which the process has a handler (SigCgt: bit n - 1 for signal n).
bool GetCaughtSignals(uint32_t pid, uint64_t& mask);
// The process that traces `pid` (TracerPid), 0 when none.
bool GetTracerProcessId(uint32_t pid, uint32_t& tracer);

// The real user id of the process (the first number of its Uid line).
bool GetProcessUserId(uint32_t pid, uint32_t& uid);

// The pure readers behind the queries, over the text of a status or meminfo file. A field is a
// line "<key>:" followed by blanks and its value. FindStatusNumber reads a decimal number and
// multiplies it by 1024 when the unit " kB" follows; FindStatusHex reads a hexadecimal mask.
// False when the key is missing or its value is not a number of that form.
bool FindStatusNumber(std::string_view text, std::string_view key, uint64_t& value);
bool FindStatusHex(std::string_view text, std::string_view key, uint64_t& value);

}  // namespace ZEL::os
