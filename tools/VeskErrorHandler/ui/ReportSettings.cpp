/*
 * Reads the report flow's settings from the "CrashDump" section of the game configuration each
 * time one is asked for. A call after the file changes sees the new value. Each enum value maps to
 * one key and a fixed default.
 */
#include "VeskErrorHandler/ui/ReportSettings.h"

#include "VeskErrorHandler/core/PropertyMap.h"

namespace ZEL {

bool GetCrashDumpFlag(const PropertyMap& map, CrashDumpFlag flag)
{
    const ConfigFile& config = map.GetGameConfig();
    switch (flag) {
    // Of the five flags only ReportCrashDumpToServer defaults to true, so an empty section still
    // sends reports.
    case CrashDumpFlag::kSaveLocally: return config.GetBool(u"CrashDump", u"SaveCrashDumpLocally", false);
    case CrashDumpFlag::kSaveAutomatically: return config.GetBool(u"CrashDump", u"SaveAutomatically", false);
    case CrashDumpFlag::kReportToServer: return config.GetBool(u"CrashDump", u"ReportCrashDumpToServer", true);
    case CrashDumpFlag::kSendAutomatically: return config.GetBool(u"CrashDump", u"SendAutomatically", false);
    case CrashDumpFlag::kAllowDebug: return config.GetBool(u"CrashDump", u"AllowDebug", false);
    }
    // Reached only for a value outside the enum: such a flag reads as false.
    return false;
}

std::u16string GetCrashDumpText(const PropertyMap& map, CrashDumpText text)
{
    const ConfigFile& config = map.GetGameConfig();
    switch (text) {
    // An empty Directory is left empty here; BuildReport then uses the property "SettingsPath".
    case CrashDumpText::kDirectory: return config.GetValue(u"CrashDump", u"Directory", std::u16string());
    case CrashDumpText::kServer:
        return config.GetValue(u"CrashDump", u"CrashServiceServer", std::u16string(kDefaultCrashServiceServer));
    case CrashDumpText::kPath: return config.GetValue(u"CrashDump", u"CrashServicePath", std::u16string(u"/"));
    // An empty CA file name goes to the uploader as an empty string.
    case CrashDumpText::kTrustedCaFile: return config.GetValue(u"CrashDump", u"CrashServiceCaFile", std::u16string());
    }
    // A value outside the enum gives an empty text.
    return std::u16string();
}

}  // namespace ZEL
