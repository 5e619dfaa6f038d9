/*
 * Encodes and decodes the launcher-to-worker options record as a flat run of fields with no tags
 * or field count, so the writer and the reader must list the depot's fields and the run's own
 * fields in exactly the same order. Texts use the message writer's string form, integers and enum
 * values travel as u32, floats as their raw bits, flags as bools, and a string list as a u32 count
 * followed by its strings. Reading fails at the first field the record cannot supply.
 */
#include "cinder/cinderui/protocol/PatchOptions.h"

#include <bit>
#include <cstring>

#include "ipc/MessageReader.h"
#include "ipc/MessageWriter.h"

namespace ZEL {
namespace {

// A list becomes its element count as u32 and then each string in order, the layout ReadStrings
// expects.
void WriteStrings(const zel::vector<zel::string>& list, MessageWriter& writer)
{
    writer.AppendU32(list.size());
    for (const zel::string& text : list)
        writer.AppendString(text);
}

bool ReadStrings(MessageReader& reader, zel::vector<zel::string>& list)
{
    uint32_t count = 0;
    if (!reader.ReadU32(count))
        return false;
    // Clearing first means a complete read leaves exactly the peer's strings; on a short record
    // the list keeps only those read before the failure.
    list.clear();
    // The count comes from the peer: nothing is reserved for it, each string must be there.
    for (uint32_t i = 0; i < count; ++i) {
        zel::string text;
        if (!reader.ReadString(text))
            return false;
        list.push_back(text);
    }
    return true;
}

// The u32's bits are taken as a two's-complement int32, so a negative value written through its
// u32 cast comes back intact: -1 travels as 0xFFFFFFFF and returns as -1.
bool ReadInt(MessageReader& reader, int32_t& value)
{
    uint32_t bits = 0;
    if (!reader.ReadU32(bits))
        return false;
    value = static_cast<int32_t>(bits);
    return true;
}

bool ReadFloat(MessageReader& reader, float& value)
{
    uint32_t bits = 0;
    if (!reader.ReadU32(bits))
        return false;
    // bit_cast keeps every bit, so the float read is exactly the float that was written, negative
    // zero included.
    value = std::bit_cast<float>(bits);
    return true;
}

}  // namespace

void WritePatchOptions(const PatchOptions& options, MessageWriter& writer)
{
    const PatchDepotConfig& d = options.depot;
    // The depot's first ten strings are fields 1 to 10; moving one here or in the reader shifts
    // every later field, and the other side then misreads or fails.
    for (const zel::string* text : {&d.Name, &d.PatchServerName, &d.EnvironmentName, &d.PatchName, &d.LocalDir,
                                    &d.AssetDir, &d.ApplyDir, &d.OldDir, &d.DownloadDir, &d.RemoteUrl})
        writer.AppendString(*text);
    writer.AppendU32(static_cast<uint32_t>(d.DownloadType));
    for (const zel::string* text :
         {&d.Executable, &d.Arguments, &d.ManifestName, &d.AssetManifestName, &d.AssetLanguage, &d.VersionsName,
          &d.RATExecutable, &d.AuthAPI, &d.AuthUrl, &d.AnnouncementUrl, &d.ConfigOverrideUrl, &d.SettingsDirectory,
          &d.Alias, &d.SelectionServers})
        writer.AppendString(*text);
    writer.AppendU32(static_cast<uint32_t>(d.LimitExpansion));
    // The expansion percentage goes as its float's bits, matched by ReadFloat on the other side.
    writer.AppendU32(std::bit_cast<uint32_t>(d.ExpansionPercent));
    WriteStrings(d.Hosts, writer);
    for (int32_t value :
         {d.PatchType, d.AuthPort, d.PatchAuthentication, d.GameAuthentication, d.LaunchMode, d.AkamaiDelayHTTP,
          d.AkamaiTargetSpeed, d.AkamaiMaxDownloads, d.BackgroundDownloadSpeed, d.BackgroundUploadSpeed})
        writer.AppendU32(static_cast<uint32_t>(value));
    // These five flags are fields 39 to 43 and end the depot part; the run's own fields 44 to 55
    // follow.
    for (bool flag : {d.Updraft, d.Hidden, d.RedownloadFromZero, d.AssetInvalidation, d.HttpsSupport})
        writer.AppendBool(flag);

    for (const zel::string* text :
         {&options.authString1, &options.authString2, &options.cookie, &options.version, &options.versionFolder})
        writer.AppendString(*text);
    writer.AppendBool(options.fullRepair);
    writer.AppendBool(options.recovery);
    writer.AppendBool(options.elevated);
    writer.AppendU32(options.maxDownloadSpeed);
    writer.AppendU32(options.maxUploadSpeed);
    writer.AppendBool(options.allowP2P);
    WriteStrings(options.hosts, writer);
}

bool ReadPatchOptions(MessageReader& reader, PatchOptions& options)
{
    PatchDepotConfig& d = options.depot;
    for (zel::string* text : {&d.Name, &d.PatchServerName, &d.EnvironmentName, &d.PatchName, &d.LocalDir, &d.AssetDir,
                              &d.ApplyDir, &d.OldDir, &d.DownloadDir, &d.RemoteUrl})
        if (!reader.ReadString(*text))
            return false;
    if (!ReadInt(reader, d.DownloadType))
        return false;
    for (zel::string* text : {&d.Executable, &d.Arguments, &d.ManifestName, &d.AssetManifestName, &d.AssetLanguage,
                              &d.VersionsName, &d.RATExecutable, &d.AuthAPI, &d.AuthUrl, &d.AnnouncementUrl,
                              &d.ConfigOverrideUrl, &d.SettingsDirectory, &d.Alias, &d.SelectionServers})
        if (!reader.ReadString(*text))
            return false;
    // Expansion limit, percentage and host list are fields 26 to 28; any one of them missing ends
    // the read.
    if (!ReadInt(reader, d.LimitExpansion) || !ReadFloat(reader, d.ExpansionPercent) || !ReadStrings(reader, d.Hosts))
        return false;
    for (int32_t* value :
         {&d.PatchType, &d.AuthPort, &d.PatchAuthentication, &d.GameAuthentication, &d.LaunchMode, &d.AkamaiDelayHTTP,
          &d.AkamaiTargetSpeed, &d.AkamaiMaxDownloads, &d.BackgroundDownloadSpeed, &d.BackgroundUploadSpeed})
        if (!ReadInt(reader, *value))
            return false;
    for (bool* flag : {&d.Updraft, &d.Hidden, &d.RedownloadFromZero, &d.AssetInvalidation, &d.HttpsSupport})
        if (!reader.ReadBool(*flag))
            return false;

    for (zel::string* text :
         {&options.authString1, &options.authString2, &options.cookie, &options.version, &options.versionFolder})
        if (!reader.ReadString(*text))
            return false;
    // The && chain reads fields 49 to 55 in order and stops at the first missing one, leaving that
    // field and the ones after it as they were.
    return reader.ReadBool(options.fullRepair) && reader.ReadBool(options.recovery) &&
           reader.ReadBool(options.elevated) && reader.ReadU32(options.maxDownloadSpeed) &&
           reader.ReadU32(options.maxUploadSpeed) && reader.ReadBool(options.allowP2P) &&
           ReadStrings(reader, options.hosts);
}

}  // namespace ZEL
