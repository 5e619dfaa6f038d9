/*
 * Recognises known overlay programs behind a crash. The faulting module's version resource is read
 * for its product name and file description. These, together with the module's file name, are
 * matched against a fixed table, and a match gives the vendor and support address shown on the
 * choice page. Any read failure or missing string counts as no match.
 */
#include "VeskErrorHandler/ui/OverlayProgram.h"

#include "config/log/LoggerNames.h"
#include "os/FileByteSource.h"
#include "os/PeVersionInfo.h"
#include "text/StringUtils.h"

namespace ZEL {
namespace {

const OverlayProgram kOverlays[] = {
    {u"DXHook.dll", u"Teamspeak 3 Overlay", u"TS3 Overlay Injection DLL", u"TeamSpeak",
     u"https://support.teamspeak.com/"},
    {u"ts3overlay_hook_win32.dll", u"Teamspeak 3 Overlay", u"TS3 Overlay Injection DLL", u"TeamSpeak",
     u"https://support.teamspeak.com/"},
    {u"OWExplorer_10520.dll", u"Overwolf Overlay", u"Overwolf Overlay", u"Overwolf", u"https://support.overwolf.com/"},
    {u"mumble_ol.dll", u"", u"", u"Mumble", u"https://www.mumble.info/support/"},
    {u"ltc_game32-68548.dll", u"Raptr In-Game Overlay", u"Game Module", u"Raptr Desktop App",
     u"https://raptr.com/support"},
};

}  // namespace

const OverlayProgram* GetOverlayPrograms(size_t& count)
{
    count = sizeof(kOverlays) / sizeof(kOverlays[0]);
    return kOverlays;
}

const OverlayProgram* MatchOverlayProgram(const std::u16string& moduleName, const std::u16string& productName,
                                          const std::u16string& fileDescription)
{
    // The first matching row wins, so the table's order decides between rows that both match.
    for (const OverlayProgram& row : kOverlays) {
        if (EqualsIgnoringAsciiCase(moduleName, row.moduleName) &&
            EqualsIgnoringAsciiCase(productName, row.productName) &&
            EqualsIgnoringAsciiCase(fileDescription, row.fileDescription)) {
            return &row;
        }
    }
    return nullptr;
}

bool ReadModuleVersionStrings(const std::u16string& modulePath, std::u16string& productName,
                              std::u16string& fileDescription)
{
    const std::string path = ToUtf8(modulePath);
    os::FileByteSource file;
    // Any non-zero result from Open is a failure, with no strings read.
    if (file.Open(path) != 0) {
        return false;
    }
    os::PeVersionInfo info;
    const os::PeVersionResult result = os::ReadPeVersionInfo(file, info);
    // A damaged resource is logged, unlike a module that simply has none.
    if (result == os::PeVersionResult::kMalformed) {
        LogFormat(LogLevelWarning, "the version resource of {0} is damaged", path.c_str());
        return false;
    }
    if (result != os::PeVersionResult::kFound || info.Translations().empty()) {
        return false;
    }
    // Only the first translation's string table is searched.
    const std::u16string table = os::PeVersionInfo::TableName(info.Translations().front());
    // productName may already be set when the description is missing and the result is false.
    return info.FindString(table, u"ProductName", productName) &&
           info.FindString(table, u"FileDescription", fileDescription);
}

bool FindOverlayProgram(const std::u16string& faultingModule, std::u16string& vendor, std::u16string& address)
{
    // Both separators are accepted; a path with neither is used whole as the file name.
    const size_t slash = faultingModule.find_last_of(u"/\\");
    const std::u16string name = slash == std::u16string::npos ? faultingModule : faultingModule.substr(slash + 1);
    std::u16string product;
    std::u16string description;
    // The version strings are read from the full path, while the match uses only the file name.
    if (!ReadModuleVersionStrings(faultingModule, product, description)) {
        return false;
    }
    const OverlayProgram* row = MatchOverlayProgram(name, product, description);
    if (row == nullptr) {
        return false;
    }
    vendor = row->vendor;
    address = row->supportAddress;
    return true;
}

}  // namespace ZEL
