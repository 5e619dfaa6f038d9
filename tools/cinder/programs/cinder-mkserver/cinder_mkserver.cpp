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
#include <cstring>
#include <string>
#include <vector>

#include "cinder/prepare/PatchServerBuilder.h"

int main(int argc, char** argv)
{
    ZEL::PatchServerBuilder::Options options;
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--plain") == 0)
            options.compress = false;
        else if (std::strcmp(argv[i], "--no-zero") == 0)
            options.fromZero = false;
        else if (std::strcmp(argv[i], "--old-manifest") == 0 && i + 1 < argc)
            options.oldManifestFile = argv[++i];
        else if (std::strcmp(argv[i], "--release-notes") == 0 && i + 1 < argc)
            options.releaseNotes = argv[++i];
        else
            arguments.emplace_back(argv[i]);
    }
    if (arguments.size() != 5) {
        std::fprintf(stderr,
                     "usage: cinder-mkserver [--plain] [--no-zero] [--old-manifest FILE] [--release-notes ADDRESS] "
                     "OLD_DIR OLD_VERSION NEW_DIR NEW_VERSION SERVER_DIR\n");
        return 2;
    }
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
