// cinder-mkserver: writes the files of a patch server for an update from an old to a new tree.
//
//   cinder-mkserver [--plain] [--no-zero] [--old-manifest FILE] [--release-notes ADDRESS]
//                   OLD_DIR OLD_VERSION NEW_DIR NEW_VERSION SERVER_DIR
//
// --plain keeps the bundles uncompressed (LZMA2 otherwise); --no-zero leaves out the patch
// from version "0"; --old-manifest also saves the old version's manifest (the manifest an
// installation of the old version carries); --release-notes is the address of the new
// version's release notes in the versions file, absolute or relative to the server
// ("notes/NEW_VERSION_en.html" by default; the pages are not written).
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "cinder/prepare/PatchServerBuilder.h"
#include "text/ProgramOptions.h"

namespace {

const char kUsage[] =
    "usage: cinder-mkserver [--plain] [--no-zero] [--old-manifest FILE] [--release-notes ADDRESS]\n"
    "                       OLD_DIR OLD_VERSION NEW_DIR NEW_VERSION SERVER_DIR\n"
    "Writes the files of a patch server for an update from the tree OLD_DIR (version OLD_VERSION)\n"
    "to the tree NEW_DIR (version NEW_VERSION) into SERVER_DIR.\n"
    "  --plain                  keep the bundles uncompressed (LZMA2 otherwise)\n"
    "  --no-zero                leave out the patch from version \"0\"\n"
    "  --old-manifest FILE      also save the old version's manifest as FILE\n"
    "  --release-notes ADDRESS  the new version's release notes in the versions file, absolute or\n"
    "                           relative to the server (default \"notes/NEW_VERSION_en.html\")\n"
    "Exit status: 0 written, 1 the server could not be written, 2 a usage error.\n";

}  // namespace

int main(int argc, char** argv)
{
    ZEL::PatchServerBuilder::Options options;
    ZEL::ProgramOptions commandLine("cinder-mkserver", kUsage);
    commandLine.Flag("--plain", options.compress, false);
    commandLine.Flag("--no-zero", options.fromZero, false);
    commandLine.Text("--old-manifest", options.oldManifestFile);
    commandLine.Text("--release-notes", options.releaseNotes);
    std::vector<std::string> arguments;
    if (const std::optional<int> exit = commandLine.Parse(argc, argv, arguments))
        return *exit;
    if (arguments.size() != 5)
        return commandLine.Fail("takes OLD_DIR OLD_VERSION NEW_DIR NEW_VERSION SERVER_DIR, not " +
                                std::to_string(arguments.size()) + " operands");
    options.oldFolder = arguments[0];
    options.oldVersion = arguments[1];
    options.newFolder = arguments[2];
    options.newVersion = arguments[3];
    options.serverFolder = arguments[4];
    ZEL::PatchServerBuilder builder(options);
    if (!builder.Build()) {
        std::fprintf(stderr, "cinder-mkserver: %s\n", builder.Error().c_str());
        return 1;
    }
    std::printf("Patch server for %s -> %s written to %s\n", options.oldVersion.c_str(), options.newVersion.c_str(),
                options.serverFolder.c_str());
    return 0;
}
