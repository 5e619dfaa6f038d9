#pragma once
// The settings of the report flow: section "CrashDump" of the reported program's game
// configuration, read every time they are needed.
#include <string>

namespace ZEL {

class PropertyMap;

enum class CrashDumpFlag {
    kSaveLocally,        // "SaveCrashDumpLocally", false: reports may be kept on disk
    kSaveAutomatically,  // "SaveAutomatically", false
    kReportToServer,     // "ReportCrashDumpToServer", true
    kSendAutomatically,  // "SendAutomatically", false
    kAllowDebug,         // "AllowDebug", false
};

enum class CrashDumpText {
    kDirectory,      // "Directory", empty: the property "SettingsPath"
    kServer,         // "CrashServiceServer", the maker's crash-report host
    kPath,           // "CrashServicePath", "/"
    kTrustedCaFile,  // "CrashServiceCaFile", empty: only the system's CA bundle
};

// The maker's crash-report host, the default of "CrashServiceServer".
constexpr const char16_t* kDefaultCrashServiceServer = u"crashreports.morvastudios.com";

bool GetCrashDumpFlag(const PropertyMap& map, CrashDumpFlag flag);
std::u16string GetCrashDumpText(const PropertyMap& map, CrashDumpText text);

}  // namespace ZEL
