/*
 * Builds the files of a patch server from an old and a new tree in one pass that stops at the
 * first failure, leaving its message in m_error. Build checks the names, the release-notes address
 * and both folders before writing anything. It then lists both trees into manifests and writes
 * versions.txt and the new manifest. BuildPatch writes each patch with its bundles and download
 * list, and BuildRecovery writes both manifests and a full copy of the new tree. The from-zero
 * patch reuses BuildPatch with an empty manifest named "0".
 */
#include "cinder/prepare/PatchServerBuilder.h"

#include <cstdio>
#include <filesystem>
#include <utility>

#include "cinder/bundle/BundleSet.h"
#include "cinder/manifest/Manifest.h"
#include "cinder/patch/PatchSet.h"
#include "cinder/util/FileOperations.h"

namespace ZEL {

namespace {

// Version names become folder and file names and fields of versions.txt, so separators, control
// characters, ':' and '|' are refused.
bool IsPlainName(const std::string& name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F || c == '/' || c == '\\' || c == ':' || c == '|')
            return false;
    return true;
}

bool WriteText(const std::string& path, const std::string& text)
{
    // Binary mode writes the text byte for byte, with no line-end translation.
    FILE* file = OpenFileUtf8(path, "wb");
    if (!file)
        return false;
    bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    return std::fclose(file) == 0 && ok;
}

// One field of the versions line: no separator, no line break or other control character.
bool IsFieldText(const std::string& text)
{
    if (text.empty())
        return false;
    // Unlike IsPlainName it allows '/' and ':', which an address needs.
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7F || c == '|')
            return false;
    return true;
}

bool MakeManifest(Manifest& manifest, const std::string& folder, const std::string& version)
{
    manifest.SetBaseFolder(folder);
    manifest.SetVersion(version);
    return GenerateManifest(manifest, "", false, {}, nullptr);
}

}  // namespace

bool PatchServerBuilder::Fail(const std::string& message)
{
    m_error = message;
    return false;
}

std::string PatchServerBuilder::VersionFolder() const
{
    return m_options.serverFolder + "/" + m_options.newVersion;
}

std::string PatchServerBuilder::ReleaseNotes() const
{
    // With newVersion 1.2 and no address given this is notes/1.2_en.html.
    return m_options.releaseNotes.empty() ? "notes/" + m_options.newVersion + "_en.html" : m_options.releaseNotes;
}

bool PatchServerBuilder::Build()
{
    const Options& o = m_options;
    // "0" names the empty manifest the from-zero patch starts from, so an old version of that name
    // would give two patches the same name, 0-<new>.
    if (!IsPlainName(o.oldVersion) || !IsPlainName(o.newVersion) || o.oldVersion == "0")
        return Fail("version names must be plain names, and the old version cannot be \"0\"");
    if (o.oldVersion == o.newVersion)
        return Fail("the old and the new version need different names");
    // A "|" or a line break would split the versions line and shift its fields.
    if (!IsFieldText(ReleaseNotes()))
        return Fail("the release-notes address cannot hold \"|\", line breaks or other control characters");
    // A mistyped folder would list as an empty version and give a server that deletes every file.
    for (const auto& [folder, which] : {std::pair{&o.oldFolder, "old"}, std::pair{&o.newFolder, "new"}}) {
        std::error_code error;
        // The error_code form reports a missing path as a status that exists rejects, without
        // throwing.
        const std::filesystem::file_status status = std::filesystem::status(ToNativePath(*folder), error);
        if (!std::filesystem::exists(status))
            return Fail(std::string("the ") + which + " version's folder " + *folder + " does not exist");
        if (!std::filesystem::is_directory(status))
            return Fail(std::string("the ") + which + " version's folder " + *folder + " is not a folder");
    }
    // Created only after every check passed, so a rejected build writes nothing.
    if (!CreateDirectories(VersionFolder()))
        return Fail("cannot create " + VersionFolder());

    Manifest oldManifest;
    if (!MakeManifest(oldManifest, o.oldFolder, o.oldVersion))
        return Fail("cannot list " + o.oldFolder);
    Manifest newManifest;
    if (!MakeManifest(newManifest, o.newFolder, o.newVersion))
        return Fail("cannot list " + o.newFolder);

    // Version, its folder, the label the launcher lists, the release notes it shows.
    std::string versions = o.newVersion + "|" + o.newVersion + "|Version " + o.newVersion + "|" + ReleaseNotes() + "\n";
    // With new version 1.2 and default notes the line is 1.2|1.2|Version 1.2|notes/1.2_en.html;
    // the file holds only this line after each build.
    if (!WriteText(o.serverFolder + "/versions.txt", versions))
        return Fail("cannot write versions.txt");
    if (!SaveManifest(newManifest, VersionFolder() + "/" + o.newVersion + ".manifest"))
        return Fail("cannot write the manifest of " + o.newVersion);

    // Written only when a path was given; the old manifest is built either way for the patch and
    // the recovery files.
    if (!o.oldManifestFile.empty() && !SaveManifest(oldManifest, o.oldManifestFile))
        return Fail("cannot write " + o.oldManifestFile);
    if (!BuildPatch(oldManifest, o.oldFolder, newManifest))
        return false;
    if (o.fromZero) {
        Manifest empty;
        empty.SetVersion("0");
        // Every file of the new tree is missing from the empty manifest, so this patch adds each
        // one whole and reads nothing from oldFolder.
        if (!BuildPatch(empty, o.oldFolder, newManifest))
            return false;
    }
    return BuildRecovery(oldManifest, newManifest);
}

bool PatchServerBuilder::BuildPatch(const Manifest& from, const std::string& fromFolder, const Manifest& to)
{
    const Options& o = m_options;
    // Old 1.1 and new 1.2 give 1.1-1.2, the description 1.1-1.2.patch and the download list
    // download.1.1-1.2.txt.
    std::string name = from.Version() + "-" + to.Version();
    std::string folder = VersionFolder();

    PatchSet patch;
    if (!patch.Create(fromFolder, from, o.newFolder, to))
        return Fail("cannot make the deltas of " + name);
    std::string description = name + ".patch";
    if (!patch.SaveBinary(folder + "/" + description))
        return Fail("cannot write " + description);

    BundleSet bundles;
    // The compression is taken by each new part, so it is set before the name starts one.
    bundles.SetCompression(o.compress ? 1 : 0);
    bundles.SetBaseName(name);
    bundles.SetDataFolder(o.newFolder);
    bundles.SetBundleFolder(folder);
    bundles.AddPatchSet(patch);
    if (!bundles.SaveAll())
        return Fail("cannot write the bundles of " + name);

    Manifest download;
    download.SetVersion(to.Version());
    ManifestEntry& entry = download.AddEntry(description);
    // The description is listed uncompressed; the bundle entries below take the compression the
    // bundles were written with.
    entry.compression = 0;
    if (!GetFileInfo(entry, folder, false, nullptr))
        return Fail("cannot read " + description);
    for (const auto& item : std::filesystem::directory_iterator(folder)) {
        std::string file = item.path().filename().string();
        // Bundle parts are picked by the name followed by a dot, a prefix the description also
        // has, so it is skipped by its full name.
        if (!item.is_regular_file() || file.rfind(name + ".", 0) != 0 || file == description)
            continue;
        ManifestEntry& bundle = download.AddEntry(file);
        bundle.compression = o.compress ? 1 : 0;
        if (!GetFileInfo(bundle, folder, false, nullptr))
            return Fail("cannot read " + file);
    }
    if (!SaveManifest(download, folder + "/download." + name + ".txt"))
        return Fail("cannot write the download manifest of " + name);
    return true;
}

bool PatchServerBuilder::BuildRecovery(const Manifest& from, const Manifest& to)
{
    std::string folder = VersionFolder() + "/recovery";
    if (!CreateDirectories(folder))
        return Fail("cannot create " + folder);
    FILE* file = OpenFileUtf8(folder + "/recovery.manifest", "wb");
    if (!file)
        return Fail("cannot write the recovery manifest");
    // Both manifests go into one file, old first.
    bool ok = WriteManifest(from, file) && WriteManifest(to, file);
    if (std::fclose(file) != 0 || !ok)
        return Fail("cannot write the recovery manifest");
    for (const auto& [path, entry] : to.GetEntries()) {
        std::string target = ToNativePath(folder + "/" + path);
        std::error_code error;
        // This error is not checked on its own: copy_file then fails and its error replaces this
        // one.
        std::filesystem::create_directories(std::filesystem::path(target).parent_path(), error);
        std::filesystem::copy_file(ToNativePath(m_options.newFolder + "/" + path), target,
                                   std::filesystem::copy_options::overwrite_existing, error);
        if (error)
            return Fail("cannot copy " + path + " into the recovery folder: " + error.message());
    }
    return true;
}

}  // namespace ZEL
