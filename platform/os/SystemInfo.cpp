/*
 * Answers questions about the machine and its user from POSIX sources: user ids, uname, the
 * machine-id files, cpuid, sysconf, sched_getaffinity, tzset and the locale variables. Locale
 * names become Windows LANGIDs through two constant tables in the anonymous namespace. Each
 * language code maps to a primary id, and Chinese also looks up its territory to choose the
 * sub-language. The functions share no mutable state and can be called in any order, each reading
 * the system at the time of the call.
 */
#include "os/SystemInfo.h"

#include <sched.h>
#include <sys/utsname.h>
#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace ZEL::os {
namespace {

constexpr uint16_t MakeLangId(uint16_t primary, uint16_t sub)
{
    // Example: MakeLangId(0x07, 1) is 1 << 10 | 7 = 0x0407, German with the default sub-language.
    return static_cast<uint16_t>(sub << 10 | primary);
}

// ISO 639-1 codes and their Windows primary language ids.
struct PrimaryLanguage {
    const char* code;
    uint16_t primary;
};
// Searched in order by exact, case-sensitive match of the language part. "nb" and "no" share 0x14,
// and "zh" (0x04) is the entry whose sub-language comes from kChineseTerritories.
constexpr PrimaryLanguage kPrimaryLanguages[] = {
    {"ar", 0x01}, {"bg", 0x02}, {"ca", 0x03}, {"zh", 0x04}, {"cs", 0x05}, {"da", 0x06}, {"de", 0x07}, {"el", 0x08},
    {"en", 0x09}, {"es", 0x0a}, {"fi", 0x0b}, {"fr", 0x0c}, {"he", 0x0d}, {"hu", 0x0e}, {"is", 0x0f}, {"it", 0x10},
    {"ja", 0x11}, {"ko", 0x12}, {"nl", 0x13}, {"nb", 0x14}, {"no", 0x14}, {"pl", 0x15}, {"pt", 0x16}, {"ro", 0x18},
    {"ru", 0x19}, {"hr", 0x1a}, {"sk", 0x1b}, {"sq", 0x1c}, {"sv", 0x1d}, {"th", 0x1e}, {"tr", 0x1f}, {"uk", 0x22},
    {"sl", 0x24}, {"et", 0x25}, {"lv", 0x26}, {"lt", 0x27}, {"vi", 0x2a},
};

struct ChineseTerritory {
    const char* territory;
    uint16_t sub;
};
constexpr ChineseTerritory kChineseTerritories[] = {
    {"TW", 1}, {"CN", 2}, {"HK", 3}, {"SG", 4}, {"MO", 5},
};

constexpr uint16_t kEnglishUs = MakeLangId(0x09, 1);
constexpr uint16_t kNeutral = MakeLangId(0x00, 1);
// A primary id, not a full LANGID: it is compared with entry.primary to decide when to look up the
// territory.
constexpr uint16_t kChinese = 0x04;

}  // namespace

bool IsUserAnAdmin()
{
    return ::geteuid() == 0;
}

std::string GetUserAccountId()
{
    for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        // The "e" mode flag opens the file close-on-exec under glibc.
        std::FILE* file = std::fopen(path, "re");
        if (file == nullptr)
            continue;
        // Only the first line is read, at most 127 characters. A line holding nothing but blanks
        // leaves id empty, and the next path is tried.
        char line[128] = {};
        const bool read = std::fgets(line, sizeof line, file) != nullptr;
        std::fclose(file);
        std::string id = read ? line : "";
        while (!id.empty() && (id.back() == '\n' || id.back() == '\r' || id.back() == ' '))
            id.pop_back();
        if (!id.empty())
            return id + "-" + std::to_string(::getuid());
    }
    return std::string();
}

bool GetSystemVersion(uint32_t& major, uint32_t& minor)
{
    major = 0;
    minor = 0;
    struct utsname names;
    if (::uname(&names) != 0) {
        return false;
    }
    char* end = nullptr;
    // Trace "6.1.0-18-amd64": strtoul reads 6 and leaves end on the '.', so the minor is read from
    // "1.0-..." as 1. A release "6" without a dot gives minor 0, and a release not starting with a
    // digit returns false.
    const unsigned long first = std::strtoul(names.release, &end, 10);
    if (end == names.release) {
        return false;
    }
    unsigned long second = 0;
    if (*end == '.') {
        second = std::strtoul(end + 1, nullptr, 10);
    }
    major = static_cast<uint32_t>(first);
    minor = static_cast<uint32_t>(second);
    return true;
}

bool GetSystemRelease(SystemRelease& release)
{
    struct utsname names;
    if (::uname(&names) != 0) {
        release = SystemRelease();
        return false;
    }
    release = SystemRelease{names.sysname, names.release, names.version, names.machine};
    return true;
}

ProcessorInfo GetProcessorInfo()
{
    ProcessorInfo info;
    const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
    // sysconf gives -1 when the count is unknown, and the count is kept at least 1. Unlike
    // GetProcessorCount, this count ignores the process's affinity.
    info.count = online > 0 ? static_cast<uint32_t>(online) : 1;
#if defined(__x86_64__) || defined(__i386__)
    unsigned int a = 0, b = 0, c = 0, d = 0;
    // __get_cpuid returns 0 for a leaf above the highest one the processor supports, and those
    // fields then stay zero. EBX, EDX, ECX of leaf 0 is the order in which the vendor text's
    // characters run.
    if (__get_cpuid(0, &a, &b, &c, &d) != 0) {
        info.vendor[0] = b;
        info.vendor[1] = d;
        info.vendor[2] = c;
    }
    if (__get_cpuid(1, &a, &b, &c, &d) != 0) {
        info.versionInformation = a;
        info.featureInformation = d;
    }
    if (__get_cpuid(0x80000001u, &a, &b, &c, &d) != 0) {
        info.extendedFeatures = d;
    }
#endif
    return info;
}

uint16_t LangIdFromLocaleName(const char* name)
{
    // An empty name, "C", "POSIX" and "C.<codeset>" such as "C.UTF-8" all count as English (United
    // States).
    if (name == nullptr || *name == '\0' || std::strcmp(name, "C") == 0 || std::strcmp(name, "POSIX") == 0 ||
        std::strncmp(name, "C.", 2) == 0) {
        return kEnglishUs;
    }
    // language[_territory][.codeset][@modifier]
    const std::string text(name);
    const size_t languageEnd = text.find_first_of("_.@");
    const std::string language = text.substr(0, languageEnd);
    std::string territory;
    // Trace "zh_HK.UTF-8": languageEnd is 2, so the language is "zh". The territory runs from 3 to
    // the '.' at 5, so its length is 5 - 2 - 1 = 2, giving "HK" and MakeLangId(0x04, 3) = 0x0C04.
    // "fr@euro" stops at '@', so its territory stays empty.
    if (languageEnd != std::string::npos && text[languageEnd] == '_') {
        const size_t territoryEnd = text.find_first_of(".@", languageEnd + 1);
        territory = text.substr(languageEnd + 1,
                                territoryEnd == std::string::npos ? std::string::npos : territoryEnd - languageEnd - 1);
    }
    for (const PrimaryLanguage& entry : kPrimaryLanguages) {
        if (language != entry.code) {
            continue;
        }
        if (entry.primary != kChinese) {
            return MakeLangId(entry.primary, 1);
        }
        for (const ChineseTerritory& chinese : kChineseTerritories) {
            if (territory == chinese.territory) {
                return MakeLangId(kChinese, chinese.sub);
            }
        }
        // Chinese with no territory, or one not in the table, falls back to sub-language 2.
        return MakeLangId(kChinese, 2);
    }
    return kNeutral;
}

uint16_t GetUserDefaultUILanguage()
{
    // The first variable that is set and not empty decides, even when its language is unknown and
    // gives neutral; later variables are not consulted.
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') {
            return LangIdFromLocaleName(value);
        }
    }
    return LangIdFromLocaleName(nullptr);
}

// tzset fills the global timezone with seconds west of UTC for standard time, and dividing by 60
// keeps the sign. A zone at UTC+8 stores -28800 and returns -480.
int32_t GetStandardTimeZoneBias()
{
    ::tzset();
    // Seconds west of UTC, standard time.
    return static_cast<int32_t>(::timezone / 60);
}

uint32_t GetProcessorCount()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    // pid 0 asks for the calling thread's affinity mask. When the call fails or the mask is empty,
    // the online count from sysconf is used instead, and 1 when that is unknown too.
    if (sched_getaffinity(0, sizeof(set), &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0) {
            return static_cast<uint32_t>(count);
        }
    }
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<uint32_t>(online) : 1;
}

uint64_t GetPhysicalMemory()
{
    // Both sysconf values are -1 when unknown. The product is taken in 64 bits, so memory above 4
    // GiB is not cut off where long is 32 bits.
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0)
        return 0;
    return static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize);
}

}  // namespace ZEL::os
