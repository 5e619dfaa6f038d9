/*
 * Reads /proc/<pid>/status and /proc/meminfo whole into a string and pulls named fields out of
 * that text. FindField finds the line of a key, and FindStatusNumber or FindStatusHex turns its
 * value into a number. Each Get function reads one file, then asks for the fields it needs, and
 * fails when a required one is missing or malformed.
 */
#include "os/ProcessStatus.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "os/ProcText.h"

namespace ZEL::os {
namespace {

bool ReadWholeFile(const char* path, std::string& text)
{
    std::ifstream file(path, std::ios::binary);
    if (!file.is_open()) {
        return false;
    }
    text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    // An empty read counts as failure, so a file that opens but yields no text is treated like a
    // missing one.
    return !text.empty();
}

bool ReadStatus(uint32_t pid, std::string& text)
{
    char path[48];
    std::snprintf(path, sizeof(path), "/proc/%u/status", pid);
    // Pid 0 is refused, and no file is opened for it.
    return pid != 0 && ReadWholeFile(path, text);
}

// The value text of "<key>:" (blanks skipped), up to the end of its line.
bool FindField(std::string_view text, std::string_view key, std::string_view& value)
{
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        std::string_view line = text.substr(start, end - start);
        // The key must be followed directly by ':', so the key "Vm" does not match the line
        // "VmRSS:"; when a key appears twice, the first line wins.
        if (line.size() > key.size() && line.substr(0, key.size()) == key && line[key.size()] == ':') {
            line.remove_prefix(key.size() + 1);
            while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) {
                line.remove_prefix(1);
            }
            value = line;
            return true;
        }
        // The last line needs no trailing newline: end is then text.size(), and start moves past
        // the text, which ends the loop.
        start = end + 1;
    }
    return false;
}

}  // namespace

bool FindStatusNumber(std::string_view text, std::string_view key, uint64_t& value)
{
    std::string_view field;
    uint64_t number = 0;
    if (!FindField(text, key, field) || !ReadProcNumber(field, 10, number)) {
        return false;
    }
    // The text after the number must be exactly " kB" or nothing. "VmRSS:  1234 kB" gives 1234 *
    // 1024 = 1263616, and a value above UINT64_MAX / 1024 is refused so the product cannot wrap.
    if (field == " kB") {
        if (number > UINT64_MAX / 1024) {
            return false;
        }
        number *= 1024;
    } else if (!field.empty()) {
        return false;
    }
    value = number;
    return true;
}

bool FindStatusHex(std::string_view text, std::string_view key, uint64_t& value)
{
    std::string_view field;
    uint64_t number = 0;
    // The whole value must be hexadecimal; any text left after the number fails.
    if (!FindField(text, key, field) || !ReadProcNumber(field, 16, number) || !field.empty()) {
        return false;
    }
    value = number;
    return true;
}

bool GetProcessMemoryCounters(uint32_t pid, ProcessMemoryCounters& counters)
{
    std::string text;
    uint64_t anonymous = 0;
    uint64_t swapped = 0;
    // A counter found before a later required field fails stays written in counters.
    if (!ReadStatus(pid, text) || !FindStatusNumber(text, "VmRSS", counters.workingSetSize) ||
        !FindStatusNumber(text, "VmHWM", counters.peakWorkingSetSize) ||
        !FindStatusNumber(text, "RssAnon", anonymous)) {
        return false;
    }
    // Its result is ignored: without the line, swapped stays 0 and private usage is RssAnon alone.
    FindStatusNumber(text, "VmSwap", swapped);  // absent without swap support
    counters.privateUsage = anonymous + swapped;
    counters.pagefileUsage = counters.privateUsage;
    counters.peakPagefileUsage = counters.privateUsage;
    return true;
}

bool GetSystemMemoryStatus(SystemMemoryStatus& status)
{
    std::string text;
    if (!ReadWholeFile("/proc/meminfo", text) || !FindStatusNumber(text, "MemTotal", status.totalPhysical)) {
        return false;
    }
    // MemFree is taken when MemAvailable is missing; only when both are missing does the call
    // fail.
    if (!FindStatusNumber(text, "MemAvailable", status.availablePhysical) &&
        !FindStatusNumber(text, "MemFree", status.availablePhysical)) {
        return false;
    }
    return true;
}

bool GetCaughtSignals(uint32_t pid, uint64_t& mask)
{
    std::string text;
    return ReadStatus(pid, text) && FindStatusHex(text, "SigCgt", mask);
}

bool GetTracerProcessId(uint32_t pid, uint32_t& tracer)
{
    std::string text;
    uint64_t value = 0;
    if (!ReadStatus(pid, text) || !FindStatusNumber(text, "TracerPid", value) || value > UINT32_MAX) {
        return false;
    }
    tracer = static_cast<uint32_t>(value);
    return true;
}

bool GetProcessUserId(uint32_t pid, uint32_t& uid)
{
    // "Uid:" is followed by the real, effective, saved and file-system ids.
    std::string text;
    std::string_view field;
    uint64_t value = 0;
    // Only the first number is read and the rest of the line is not checked, unlike
    // FindStatusNumber; a value above UINT32_MAX fails rather than being cut.
    if (!ReadStatus(pid, text) || !FindField(text, "Uid", field) || !ReadProcNumber(field, 10, value) ||
        value > UINT32_MAX) {
        return false;
    }
    uid = static_cast<uint32_t>(value);
    return true;
}

}  // namespace ZEL::os
