#pragma once
// Builds the files of a patch server for one update, from an old and a new tree:
//   versions.txt                         "<new>|<new>|Version <new>|<release-notes address>"
//   <new>/<new>.manifest                 the complete new version
//   <new>/download.<old>-<new>.txt       the files of the patch: description and bundles
//   <new>/<old>-<new>.patch, .0, .1 ...  the patch description and its bundles
//   <new>/download.0-<new>.txt           the same for a patch from nothing (optional)
//   <new>/recovery/recovery.manifest     the manifests of both versions
//   <new>/recovery/<file>                every file of the new version, for repairs
#include <string>

namespace ZEL {

class Manifest;

class PatchServerBuilder {
public:
    struct Options {
        std::string oldFolder;
        std::string oldVersion;
        std::string newFolder;
        std::string newVersion;
        std::string serverFolder;
        bool compress = true;         // bundles as LZMA2 files
        bool fromZero = true;         // also a patch from version "0"
        std::string oldManifestFile;  // when set, the old version's manifest is also saved there
        // The release notes of the new version as the launcher loads them: an absolute address,
        // or one relative to the server's address. Empty: "notes/<new>_en.html" (a launcher in
        // another language asks for "_<its code>" in place of "_en"). The pages themselves are
        // the release engineer's; the builder writes none.
        std::string releaseNotes;
    };

    explicit PatchServerBuilder(Options options) : m_options(std::move(options)) {}

    // Writes every file; false with a message on the first failure.
    bool Build();
    const std::string& Error() const { return m_error; }

private:
    bool Fail(const std::string& message);
    bool BuildPatch(const Manifest& from, const std::string& fromFolder, const Manifest& to);
    bool BuildRecovery(const Manifest& from, const Manifest& to);
    std::string VersionFolder() const;
    std::string ReleaseNotes() const;

    Options m_options;
    std::string m_error;
};

}  // namespace ZEL
