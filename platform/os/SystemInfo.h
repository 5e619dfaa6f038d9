#pragma once
// What a program may ask about the system and its user: administrator rights, the system's
// version, the user's interface language and the time zone.
#include <cstdint>
#include <string>

namespace ZEL::os {

// True when the process runs with administrator rights (effective user id 0).
bool IsUserAnAdmin();
// The text that names the process's user on this machine, as a security identifier does:
// the machine id ("/etc/machine-id", else "/var/lib/dbus/machine-id"), "-", and the real user
// id in decimal. Empty when no machine id can be read.
std::string GetUserAccountId();
// The major and minor number of the running kernel's release ("6.1.0-18-amd64" gives 6 and
// 1). False, both 0, when the release cannot be read.
bool GetSystemVersion(uint32_t& major, uint32_t& minor);

// The running kernel's names for itself ("Linux", "6.1.0-18-amd64", "#1 SMP ...", "x86_64").
struct SystemRelease {
    std::string systemName;
    std::string release;
    std::string version;
    std::string machine;
};
bool GetSystemRelease(SystemRelease& release);

// The processor as its identification instruction describes it (x86: cpuid leaves 0, 1 and
// 0x80000001; zeros elsewhere) and the number of processors online.
struct ProcessorInfo {
    uint32_t vendor[3] = {};          // the vendor text's three words (EBX, EDX, ECX of leaf 0)
    uint32_t versionInformation = 0;  // EAX of leaf 1: stepping, model, family
    uint32_t featureInformation = 0;  // EDX of leaf 1
    uint32_t extendedFeatures = 0;    // EDX of leaf 0x80000001
    uint32_t count = 0;
};
ProcessorInfo GetProcessorInfo();

// The user's interface language as a Windows LANGID (primary language in the low 10 bits,
// sub-language above): the locale named by the first of LC_ALL, LC_MESSAGES and LANG that is
// set and not empty, read by LangIdFromLocaleName.
uint16_t GetUserDefaultUILanguage();
// A POSIX locale name ("de_DE.UTF-8", "zh_TW", "fr@euro", "C") as a LANGID: the language's
// primary id with the default sub-language 1, except Chinese, whose sub-language follows the
// territory (TW 1, CN 2, HK 3, SG 4, MO 5; none: 2). "C", "POSIX" and an empty name are
// English (0x0409); an unknown language is 0x0400 (neutral language, default sub-language).
uint16_t LangIdFromLocaleName(const char* name);

// The time zone's standard bias in minutes, as Windows counts it: UTC = local time + bias, so
// UTC+8 gives -480. Daylight saving time is not part of it. Read from TZ (a POSIX TZ string
// counts hours west of UTC: "UTC-8" is UTC+8) or the system's zone, through tzset.
int32_t GetStandardTimeZoneBias();

// GetSystemInfo's processor count: the processors this process may run on (its affinity), at
// least 1.
uint32_t GetProcessorCount();

// GlobalMemoryStatusEx's total physical memory in bytes; 0 when unknown.
uint64_t GetPhysicalMemory();

}  // namespace ZEL::os
