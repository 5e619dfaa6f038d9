#pragma once
// One depot (patch environment) of the launcher's configuration document, and the reader that
// turns the document's "Depots" element into a list of depots, with inheritance through
// "Extends".
#include "zelstl/string.h"
#include "zelstl/vector.h"

#include <cstdint>

class TiXmlElement;

enum PatchType : int32_t {
    kPatchTypeClassic = 0,
    kPatchTypeHttpStreaming = 1,
    kPatchTypeNetSessionStreaming = 2,
    kPatchTypeGridLoadStreaming = 3,
};

namespace ZEL {

struct PatchDepotConfig {
    zel::string Name;
    zel::string PatchServerName{"Unknown"};
    zel::string EnvironmentName{"Unknown"};
    zel::string PatchName{"Unknown"};
    zel::string LocalDir;
    zel::string AssetDir;
    zel::string ApplyDir;
    zel::string OldDir;
    zel::string DownloadDir;
    zel::string RemoteUrl;
    int32_t DownloadType = 1;
    zel::string Executable;
    zel::string Arguments;
    zel::string ManifestName;
    zel::string AssetManifestName{"assets.manifest"};
    zel::string AssetLanguage;
    zel::string VersionsName{"versions.txt"};
    zel::string RATExecutable;
    zel::string AuthAPI;
    zel::string AuthUrl;
    zel::string AnnouncementUrl;
    zel::string ConfigOverrideUrl;
    zel::string SettingsDirectory;
    zel::string Alias;
    zel::string SelectionServers;
    zel::vector<zel::string> Hosts;  // "host:port:address" resolve overrides
    int32_t PatchType = kPatchTypeClassic;
    int32_t AuthPort = -1;
    int32_t PatchAuthentication = 0;
    zel::string DelayedAuthUrl;
    zel::string DelayedAuthDepot;
    int32_t GameAuthentication = 0;
    int32_t LaunchMode = 1;
    int32_t AkamaiDelayHTTP = 0;
    int32_t AkamaiTargetSpeed = 0;
    int32_t AkamaiMaxDownloads = 4;
    int32_t BackgroundDownloadSpeed = -1;
    int32_t BackgroundUploadSpeed = -1;
    bool Updraft = false;
    bool Hidden = false;
    bool RedownloadFromZero = false;
    bool AssetInvalidation = true;
    bool HttpsSupport = true;
    int32_t LimitExpansion = -1;
    float ExpansionPercent = 0.0f;  // a fraction: 50 in the document is 0.5
};

using PatchDepotConfigs = zel::vector<PatchDepotConfig>;

// Appends one depot per child element of "Depots" that has a "Name"; always true.
bool LoadPatchDepotConfigs(PatchDepotConfigs& depots, const TiXmlElement* depotsElement);
// Applies every child element of a depot element as one option.
void ApplyPatchDepotOptions(PatchDepotConfig& depot, const TiXmlElement* depotElement);
// Lays a depot element fetched from a server over an existing depot. Options that choose a
// program to run or a local folder to write or delete are refused (reported on standard
// output); everything else, server addresses included, applies as in the local document.
void ApplyPatchDepotOverride(PatchDepotConfig& depot, const TiXmlElement* depotElement);
// Whether an override document may set this key.
bool IsPatchDepotOverrideAllowed(const char* key);
// Interprets one option; the element is read for keys that carry attributes.
void SetPatchDepotOption(PatchDepotConfig& depot, const char* key, const char* value, const TiXmlElement* element);
// Index of the first depot whose name equals name exactly, or -1.
int32_t FindPatchDepot(const PatchDepotConfigs& depots, const char* name);
// Parse a document and read its first "Config" element's first "Depots" element; false when
// the document does not parse or lacks either element (the list then stays as it was).
bool LoadPatchConfigFile(PatchDepotConfigs& depots, const char* path);
bool LoadPatchConfigText(PatchDepotConfigs& depots, const char* text);

}  // namespace ZEL
