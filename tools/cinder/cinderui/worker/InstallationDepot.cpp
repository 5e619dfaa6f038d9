/*
 * Looks up a depot by name in the installation's own configuration and compares a
 * launcher-supplied depot against it. FindInstallationDepot loads the configuration text, parses
 * it and copies out the named depot, or gives a reason. FindDepotMismatch checks the text fields,
 * the two type fields and both host lists in a fixed order. It returns the name of the first field
 * that differs.
 */
#include "cinder/cinderui/worker/InstallationDepot.h"

#include "cinder/net/SettingsPaths.h"
#include "os/Process.h"

namespace ZEL {
namespace {

// This is the executable's folder without a trailing slash, or empty when the path has no '/'.
std::string InstallationFolder()
{
    const std::string program = os::GetOwnExecutablePath();
    const size_t slash = program.rfind('/');
    return slash == std::string::npos ? std::string() : program.substr(0, slash);
}

// The lists must have the same length and equal strings at each index, so order matters.
bool SameList(const zel::vector<zel::string>& a, const zel::vector<zel::string>& b)
{
    if (a.size() != b.size())
        return false;
    for (uint32_t i = 0; i < a.size(); ++i)
        if (a[i].view() != b[i].view())
            return false;
    return true;
}

}  // namespace

bool FindInstallationDepot(const char* name, PatchDepotConfig& depot, std::string& problem)
{
    PatchDepotConfigs depots;
    const std::string folder = InstallationFolder();
    // Never the current folder's file: the worker's current folder is its launcher's choice.
    const std::string fallback = folder.empty() ? std::string() : folder + "/veskpatch.xml";
    const std::string text = LoadEmbeddedConfig(fallback.c_str());
    // Empty text fails without being parsed.
    const bool loaded = !text.empty() && LoadPatchConfigText(depots, text.c_str());
    if (!loaded) {
        problem = "Refused: this installation has no readable depot configuration, which an elevated worker needs.";
        return false;
    }
    // A negative index means no depot has that name.
    const int32_t index = FindPatchDepot(depots, name);
    if (index < 0) {
        problem = std::string("Refused: this installation's configuration has no depot '") + name + "'.";
        return false;
    }
    depot = depots[static_cast<uint32_t>(index)];
    return true;
}

const char* FindDepotMismatch(const PatchDepotConfig& launcher, const zel::vector<zel::string>& launcherHosts,
                              const PatchDepotConfig& installed)
{
    // Each entry pairs a reported name with a pointer to a member, so one loop compares every text
    // field. The table order decides which mismatch is reported first.
    struct TextField {
        const char* name;
        zel::string PatchDepotConfig::*member;
    };
    static const TextField kTextFields[] = {
        {"LocalDir", &PatchDepotConfig::LocalDir},
        {"AssetDir", &PatchDepotConfig::AssetDir},
        {"ApplyDir", &PatchDepotConfig::ApplyDir},
        {"OldDir", &PatchDepotConfig::OldDir},
        {"DownloadDir", &PatchDepotConfig::DownloadDir},
        {"RemoteUrl", &PatchDepotConfig::RemoteUrl},
        {"Executable", &PatchDepotConfig::Executable},
        {"Arguments", &PatchDepotConfig::Arguments},
        {"RATExecutable", &PatchDepotConfig::RATExecutable},
        {"ManifestName", &PatchDepotConfig::ManifestName},
        {"AssetManifestName", &PatchDepotConfig::AssetManifestName},
        {"VersionsName", &PatchDepotConfig::VersionsName},
        {"AuthUrl", &PatchDepotConfig::AuthUrl},
        {"AnnouncementUrl", &PatchDepotConfig::AnnouncementUrl},
        {"ConfigOverrideUrl", &PatchDepotConfig::ConfigOverrideUrl},
        {"SettingsDirectory", &PatchDepotConfig::SettingsDirectory},
        {"SelectionServers", &PatchDepotConfig::SelectionServers},
    };
    for (const TextField& field : kTextFields)
        if ((launcher.*field.member).view() != (installed.*field.member).view())
            return field.name;
    if (launcher.PatchType != installed.PatchType)
        return "PatchType";
    if (launcher.DownloadType != installed.DownloadType)
        return "DownloadType";
    if (!SameList(launcher.Hosts, installed.Hosts))
        return "Hosts";
    // The separately sent host list must also equal the installation's Hosts. It is reported as
    // "host list", distinct from the depot's own "Hosts".
    if (!SameList(launcherHosts, installed.Hosts))
        return "host list";
    return nullptr;
}

}  // namespace ZEL
