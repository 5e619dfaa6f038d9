/*
 * Reads depot entries from the launcher's XML configuration into PatchDepotConfig records. Three
 * tables map element names to string, integer and boolean members through member pointers.
 * SetPatchDepotOption searches those tables in that order, then handles the few keys that need
 * their own parsing; a name matched nowhere is only reported. ApplyOptions walks the children of
 * one depot element and, in override mode, skips the keys in kLocalOnlyKeys. LoadPatchDepotConfigs
 * starts each depot from a copy of an earlier depot named by Extends and then applies the depot's
 * own children. The file and text loaders feed it the first Config/Depots element of a parsed
 * document.
 */
#include "cinder/depot/PatchDepotConfig.h"

#include "cinder/util/TokenReader.h"

#include <tinyxml.h>

#include <strings.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace ZEL {

namespace {

struct StringKey {
    const char* key;
    zel::string PatchDepotConfig::*field;
};

// Element names are matched case-sensitively with strcmp, so <patchname> does not set PatchName.
// Each matching entry assigns through depot.*field.
const StringKey kStringKeys[] = {
    {"PatchServerName", &PatchDepotConfig::PatchServerName},
    {"EnvironmentName", &PatchDepotConfig::EnvironmentName},
    {"PatchName", &PatchDepotConfig::PatchName},
    {"LocalDir", &PatchDepotConfig::LocalDir},
    {"AssetDir", &PatchDepotConfig::AssetDir},
    {"ApplyDir", &PatchDepotConfig::ApplyDir},
    {"OldDir", &PatchDepotConfig::OldDir},
    {"DownloadDir", &PatchDepotConfig::DownloadDir},
    {"RemoteUrl", &PatchDepotConfig::RemoteUrl},
    {"Executable", &PatchDepotConfig::Executable},
    {"Arguments", &PatchDepotConfig::Arguments},
    {"ManifestName", &PatchDepotConfig::ManifestName},
    {"AssetManifestName", &PatchDepotConfig::AssetManifestName},
    {"AssetLanguage", &PatchDepotConfig::AssetLanguage},
    {"VersionsName", &PatchDepotConfig::VersionsName},
    {"RATExecutable", &PatchDepotConfig::RATExecutable},
    {"AuthAPI", &PatchDepotConfig::AuthAPI},
    {"AuthUrl", &PatchDepotConfig::AuthUrl},
    {"AnnouncementUrl", &PatchDepotConfig::AnnouncementUrl},
    {"ConfigOverrideUrl", &PatchDepotConfig::ConfigOverrideUrl},
    {"SettingsDirectory", &PatchDepotConfig::SettingsDirectory},
    {"Alias", &PatchDepotConfig::Alias},
    {"SelectionServers", &PatchDepotConfig::SelectionServers},
};

struct IntKey {
    const char* key;
    int32_t PatchDepotConfig::*field;
};

// Values go through atoi, so non-numeric text gives 0 and only leading digits count: "12abc" sets
// 12.
const IntKey kIntKeys[] = {
    {"DownloadType", &PatchDepotConfig::DownloadType},
    {"PatchAuthentication", &PatchDepotConfig::PatchAuthentication},
    {"GameAuthentication", &PatchDepotConfig::GameAuthentication},
    {"LaunchMode", &PatchDepotConfig::LaunchMode},
    {"AkamaiDelayHTTP", &PatchDepotConfig::AkamaiDelayHTTP},
    {"AkamaiTargetSpeed", &PatchDepotConfig::AkamaiTargetSpeed},
    {"AkamaiMaxDownloads", &PatchDepotConfig::AkamaiMaxDownloads},
    {"BackgroundDownloadSpeed", &PatchDepotConfig::BackgroundDownloadSpeed},
    {"BackgroundUploadSpeed", &PatchDepotConfig::BackgroundUploadSpeed},
    {"LimitExpansion", &PatchDepotConfig::LimitExpansion},
};

struct BoolKey {
    const char* key;
    bool PatchDepotConfig::*field;
};

// Any integer other than 0 is true. Text such as "true" parses as 0 and so sets false.
const BoolKey kBoolKeys[] = {
    {"Updraft", &PatchDepotConfig::Updraft},
    {"Hidden", &PatchDepotConfig::Hidden},
    {"RedownloadFromZero", &PatchDepotConfig::RedownloadFromZero},
    {"AssetInvalidation", &PatchDepotConfig::AssetInvalidation},
    {"HttpsSupport", &PatchDepotConfig::HttpsSupport},
};

// Keys an override fetched from a server must not change: they name a program to start, its
// arguments, or local folders (and how they are patched) that the engine writes and deletes.
const char* const kLocalOnlyKeys[] = {
    "Executable", "Arguments", "RATExecutable", "LocalDir",          "AssetDir",
    "ApplyDir",   "OldDir",    "DownloadDir",   "SettingsDirectory", "PatchType",
};

int32_t ToInt(const char* value)
{
    return static_cast<int32_t>(std::atoi(value));
}

// The element's tag is the key and its text the value. An element with no text is passed as "".
// Later duplicates overwrite scalar members but append to Hosts.
void ApplyOptions(PatchDepotConfig& depot, const TiXmlElement* depotElement, bool override)
{
    for (const TiXmlElement* option = depotElement->FirstChildElement(); option;
         option = option->NextSiblingElement()) {
        const char* key = option->Value();
        const char* text = option->GetText();
        // Refused keys are dropped before any parsing, so the depot keeps its earlier value.
        if (override && !IsPatchDepotOverrideAllowed(key)) {
            std::printf("refused depot override node <%s>\n", key);
            continue;
        }
        SetPatchDepotOption(depot, key, text ? text : "", option);
    }
}

}  // namespace

// Both this list and SetPatchDepotOption compare case-sensitively. A differently cased key such as
// "executable" is therefore not refused here, but no setter matches it either, so it is only
// reported as unused.
bool IsPatchDepotOverrideAllowed(const char* key)
{
    for (const char* local : kLocalOnlyKeys)
        if (std::strcmp(key, local) == 0)
            return false;
    return true;
}

void SetPatchDepotOption(PatchDepotConfig& depot, const char* key, const char* value, const TiXmlElement* element)
{
    for (const StringKey& k : kStringKeys)
        if (std::strcmp(key, k.key) == 0) {
            depot.*k.field = value;
            return;
        }
    for (const IntKey& k : kIntKeys)
        if (std::strcmp(key, k.key) == 0) {
            depot.*k.field = ToInt(value);
            return;
        }
    for (const BoolKey& k : kBoolKeys)
        if (std::strcmp(key, k.key) == 0) {
            depot.*k.field = ToInt(value) != 0;
            return;
        }
    if (std::strcmp(key, "PatchType") == 0) {
        // Case-insensitive: "HTTPStreaming" sets 1. A word not in the list leaves PatchType
        // unchanged.
        static const char* const kWords[] = {"classic", "httpstreaming", "akamaistreaming", "gridloadstreaming"};
        for (int32_t i = 0; i < 4; ++i)
            if (strcasecmp(value, kWords[i]) == 0)
                depot.PatchType = i;
        return;
    }
    if (std::strcmp(key, "ExpansionPercent") == 0) {
        int32_t n = ToInt(value);
        // The document gives a whole percentage. "50" becomes 0.5, any negative number becomes
        // 1.0, and non-numeric text becomes 0.0.
        depot.ExpansionPercent = n < 0 ? 1.0f : static_cast<float>(n / 100.0);
        return;
    }
    if (std::strcmp(key, "Hosts") == 0) {
        // Pieces split at ';' are appended, so an inheriting depot keeps its parent's hosts.
        // Pieces that come out empty are skipped.
        TokenReader reader(value);
        reader.SetDelimiters(";");
        reader.Resplit();
        zel::string host;
        while (reader.IsGood()) {
            host.clear();
            reader >> host;
            if (!host.empty())
                depot.Hosts.push_back(host);
        }
        return;
    }
    // Only attributes are read, never the text. The first of Depot, AnonDepot and AccountDepot
    // that is present wins. With a null element nothing changes.
    if (std::strcmp(key, "DelayedAuth") == 0) {
        if (element) {
            if (const char* url = element->Attribute("URL"))
                depot.DelayedAuthUrl = url;
            for (const char* name : {"Depot", "AnonDepot", "AccountDepot"})
                if (const char* target = element->Attribute(name)) {
                    depot.DelayedAuthDepot = target;
                    break;
                }
        }
        return;
    }
    // An unknown key is reported and leaves the depot untouched.
    std::printf("unused depot node <%s>\n", key);
}

void ApplyPatchDepotOptions(PatchDepotConfig& depot, const TiXmlElement* depotElement)
{
    ApplyOptions(depot, depotElement, false);
}

void ApplyPatchDepotOverride(PatchDepotConfig& depot, const TiXmlElement* depotElement)
{
    ApplyOptions(depot, depotElement, true);
}

// Lengths are compared before bytes, so "Live" does not match "Live2". With duplicate names the
// first index wins.
int32_t FindPatchDepot(const PatchDepotConfigs& depots, const char* name)
{
    const uint32_t length = static_cast<uint32_t>(std::strlen(name));
    for (uint32_t i = 0; i < depots.size(); ++i) {
        const zel::string& n = depots[i].Name;
        if (n.size() == length && std::memcmp(n.c_str(), name, length) == 0)
            return static_cast<int32_t>(i);
    }
    return -1;
}

bool LoadPatchDepotConfigs(PatchDepotConfigs& depots, const TiXmlElement* depotsElement)
{
    for (const TiXmlElement* element = depotsElement->FirstChildElement(); element;
         element = element->NextSiblingElement()) {
        // A depot element without a Name is skipped entirely and cannot be named by a later
        // Extends.
        const char* name = element->Attribute("Name");
        if (!name)
            continue;
        const char* extends = element->Attribute("Extends");
        // The parent is looked up among the depots read before this one only.
        int32_t parent = extends ? FindPatchDepot(depots, extends) : -1;
        // The parent is copied through indices after push_back, since growing the vector may move
        // its elements. A reference taken before the push could dangle.
        uint32_t index = depots.size();
        depots.push_back();
        if (parent >= 0)
            depots[index] = depots[static_cast<uint32_t>(parent)];
        PatchDepotConfig& depot = depots[index];
        // The copied Name and PatchName are replaced. PatchName is set before the options are
        // applied, so a PatchName child still takes precedence.
        depot.Name = name;
        depot.PatchName = name;
        ApplyPatchDepotOptions(depot, element);
    }
    return true;
}

namespace {

bool LoadFromDocument(PatchDepotConfigs& depots, TiXmlDocument& document)
{
    // Only the first Config and its first Depots child are read. Returning false here leaves the
    // list as it was.
    const TiXmlElement* config = document.FirstChildElement("Config");
    if (!config)
        return false;
    const TiXmlElement* list = config->FirstChildElement("Depots");
    if (!list)
        return false;
    return LoadPatchDepotConfigs(depots, list);
}

// The XML parser steps over a UTF-8 sequence by its lead byte's length without looking for the
// terminator, so a document cut inside one is read up to 3 bytes past its end. Parsing a copy
// followed by enough zero bytes keeps it inside the text.
bool LoadFromText(PatchDepotConfigs& depots, std::string text)
{
    text.append(4, '\0');
    TiXmlDocument document;
    document.Parse(text.c_str());
    // A parse error returns before any depot is appended.
    if (document.Error())
        return false;
    return LoadFromDocument(depots, document);
}

}  // namespace

bool LoadPatchConfigFile(PatchDepotConfigs& depots, const char* path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file.is_open())
        return false;
    // The file is read in binary, so carriage returns reach the conversion loop below.
    std::string raw((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad())
        return false;
    // Line ends become LF, as when the parser reads a file itself.
    std::string text;
    text.reserve(raw.size());
    // A CR LF pair keeps only the LF, and a lone CR becomes LF. For example, "a\r\nb\rc" becomes
    // "a\nb\nc".
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '\r')
            text += raw[i];
        else if (i + 1 >= raw.size() || raw[i + 1] != '\n')
            text += '\n';
    }
    return LoadFromText(depots, std::move(text));
}

bool LoadPatchConfigText(PatchDepotConfigs& depots, const char* text)
{
    // The text is copied as given; no line-end conversion happens on this path.
    return LoadFromText(depots, text);
}

}  // namespace ZEL
