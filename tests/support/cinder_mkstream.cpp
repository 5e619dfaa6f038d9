// cinder-mkstream: writes a streaming depot as data, from seeded random content or from the files
// of a folder. See usage() and tests/support/README.md.
#include "support/StreamingDepotBuilder.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;
using ZEL::test::StreamingDepotBuilder;

namespace {

void usage()
{
    std::fprintf(stderr,
                 "usage: cinder-mkstream [options] OUTPUT\n"
                 "  --seed N             seed of the random content (default 1)\n"
                 "  --paks N             PAK files (default 4)\n"
                 "  --assets N           assets (default 64)\n"
                 "  --min-size B         smallest asset (default 0)\n"
                 "  --max-size B         largest asset (default 4096)\n"
                 "  --groups N           asset groups (default 4)\n"
                 "  --group-size N       members per group (default 8)\n"
                 "  --patch-paks N       PAKs named \"patch_...\" (default 1)\n"
                 "  --expansions N       PAKs of expansions 1..N (default 1)\n"
                 "  --copies N           assets stored in a second PAK too (default 4)\n"
                 "  --core-paks N        core assets in the first N PAKs only (default: in any)\n"
                 "  --plain-paks         every PAK plain (default: plain, zlib and LZMA2 in turn)\n"
                 "  --plain-assets       every asset plain in its PAK and in the store\n"
                 "  --content DIR        one asset per file of DIR instead of random content\n"
                 "  --pak-form F         plain, zlib or lzma2: form of every PAK\n"
                 "  --minor N            manifest minor version (default 1)\n"
                 "  --long-rows N        N filler bytes after every manifest row\n"
                 "  --lzma-preset N      LZMA2 preset of whole PAK files (default 6)\n"
                 "  --version V          server version folder (default 1.0)\n"
                 "  --url URL            RemoteUrl of the depot entry (default http://127.0.0.1:8080)\n"
                 "  --manifest-only      the manifest alone, no PAK file\n"
                 "  --installed          also an installed copy for the import\n"
                 "  --classic N          also N classic PAK files and their manifest.txt\n"
                 "Writes OUTPUT/server/V/ (PAK files), OUTPUT/game/assets.manifest, OUTPUT/depot.xml,\n"
                 "and with the options OUTPUT/installed/assets/ and OUTPUT/classic/.\n");
}

bool ParseForm(const char* text, uint8_t& form)
{
    if (std::strcmp(text, "plain") == 0)
        form = ZEL::test::kFormPlain;
    else if (std::strcmp(text, "zlib") == 0)
        form = ZEL::test::kFormZlib;
    else if (std::strcmp(text, "lzma2") == 0)
        form = ZEL::test::kFormLzma2;
    else
        return false;
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    ZEL::test::RandomDepotOptions random;
    StreamingDepotBuilder builder;
    std::string output;
    std::string contentFolder;
    std::string version = "1.0";
    std::string url = "http://127.0.0.1:8080";
    uint8_t pakForm = ZEL::test::kFormPlain;
    uint32_t longRows = 0;
    uint32_t classicPaks = 0;
    bool manifestOnly = false;
    bool installed = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        auto number = [&]() -> uint64_t { return std::strtoull(argv[++i], nullptr, 10); };
        if (arg == "--seed" && hasValue)
            random.seed = number();
        else if (arg == "--paks" && hasValue)
            random.pakCount = static_cast<uint32_t>(number());
        else if (arg == "--assets" && hasValue)
            random.assetCount = static_cast<uint32_t>(number());
        else if (arg == "--min-size" && hasValue)
            random.minAssetSize = static_cast<uint32_t>(number());
        else if (arg == "--max-size" && hasValue)
            random.maxAssetSize = static_cast<uint32_t>(number());
        else if (arg == "--groups" && hasValue)
            random.groupCount = static_cast<uint32_t>(number());
        else if (arg == "--group-size" && hasValue)
            random.groupSize = static_cast<uint32_t>(number());
        else if (arg == "--patch-paks" && hasValue)
            random.patchPaks = static_cast<uint32_t>(number());
        else if (arg == "--expansions" && hasValue)
            random.expansions = static_cast<uint32_t>(number());
        else if (arg == "--copies" && hasValue)
            random.copies = static_cast<uint32_t>(number());
        else if (arg == "--core-paks" && hasValue)
            random.corePaks = static_cast<uint32_t>(number());
        else if (arg == "--plain-paks")
            random.compressedPaks = false;
        else if (arg == "--plain-assets")
            random.assetForms = false;
        else if (arg == "--content" && hasValue)
            contentFolder = argv[++i];
        else if (arg == "--pak-form" && hasValue) {
            if (!ParseForm(argv[++i], pakForm)) {
                usage();
                return 2;
            }
            random.pakForm = pakForm;
        } else if (arg == "--minor" && hasValue)
            builder.layout.minorVersion = static_cast<uint16_t>(number());
        else if (arg == "--long-rows" && hasValue)
            longRows = static_cast<uint32_t>(number());
        else if (arg == "--lzma-preset" && hasValue)
            builder.pakLzmaPreset = static_cast<uint32_t>(number());
        else if (arg == "--version" && hasValue)
            version = argv[++i];
        else if (arg == "--url" && hasValue)
            url = argv[++i];
        else if (arg == "--manifest-only")
            manifestOnly = true;
        else if (arg == "--installed")
            installed = true;
        else if (arg == "--classic" && hasValue)
            classicPaks = static_cast<uint32_t>(number());
        else if (!arg.empty() && arg[0] != '-' && output.empty())
            output = arg;
        else {
            usage();
            return 2;
        }
    }
    if (output.empty()) {
        usage();
        return 2;
    }
    if (longRows != 0) {
        builder.layout.pakRowSize = 53 + longRows;
        builder.layout.assetRowSize = (builder.layout.minorVersion == 0 ? 52 : 56) + longRows;
        builder.layout.groupRowSize = 12 + longRows;
        builder.layout.memberRowSize = 4 + longRows;
    }

    std::string error;
    if (!contentFolder.empty()) {
        if (!builder.AddFolder(contentFolder, random.pakCount, "assets/content_", pakForm, error)) {
            std::fprintf(stderr, "cinder-mkstream: %s\n", error.c_str());
            return 1;
        }
    } else {
        builder.AddRandom(random);
    }

    const fs::path root = fs::absolute(output);
    const std::string server = (root / "server" / version).string();
    const bool ok = manifestOnly ? builder.ComputeRowsOnly(error) : builder.WritePaks(server, error);
    if (!ok || !builder.WriteManifest((root / "game" / "assets.manifest").string(), error)) {
        std::fprintf(stderr, "cinder-mkstream: %s\n", error.c_str());
        return 1;
    }
    if (installed && !builder.WriteInstalled((root / "installed" / "assets").string(), "installed.manifest", error)) {
        std::fprintf(stderr, "cinder-mkstream: %s\n", error.c_str());
        return 1;
    }
    if (classicPaks != 0) {
        StreamingDepotBuilder::ClassicOptions classic;
        classic.seed = random.seed;
        classic.pakCount = classicPaks;
        std::vector<ZEL::test::DepotAsset> assets;
        std::vector<std::string> files;
        if (!builder.WriteClassic((root / "classic" / "assets").string(), (root / "classic").string(), classic, assets,
                                  files, error)) {
            std::fprintf(stderr, "cinder-mkstream: %s\n", error.c_str());
            return 1;
        }
    }

    StreamingDepotBuilder::DepotEntry entry;
    entry.remoteUrl = url;
    entry.localDir = (root / "install").string();
    entry.downloadDir = (root / "download").string();
    const std::string xml =
        "<Config>\n  <Depots>\n" + StreamingDepotBuilder::DepotXml(entry) + "  </Depots>\n</Config>\n";
    FILE* file = std::fopen((root / "depot.xml").c_str(), "wb");
    if (file == nullptr || std::fwrite(xml.data(), 1, xml.size(), file) != xml.size() || std::fclose(file) != 0) {
        std::fprintf(stderr, "cinder-mkstream: cannot write %s\n", (root / "depot.xml").c_str());
        return 1;
    }

    // The rows for scripts (a game client's requests): "asset ID PAK STORED PRIORITY FORMS" with
    // the id in hexadecimal and the forms as the low (PAK) and high (store) nibble, then "group ID
    // MEMBERS".
    if (FILE* list = std::fopen((root / "assets.txt").c_str(), "wb")) {
        for (const ZEL::test::DepotAsset& asset : builder.assets)
            std::fprintf(list, "asset %llx %u %u %u %u\n", static_cast<unsigned long long>(asset.id), asset.pak,
                         asset.storedSize, asset.priority, static_cast<unsigned>(asset.pakForm | asset.storeForm << 4));
        for (const ZEL::test::DepotGroup& group : builder.groups)
            std::fprintf(list, "group %x %zu\n", group.id, group.members.size());
        std::fclose(list);
    }

    uint64_t total = 0;
    for (const auto& pak : builder.paks) {
        total += pak.size;
        if (!manifestOnly)
            std::printf("%s  %u bytes, %u entries%s\n", pak.FileName().c_str(), pak.size, pak.entryCount,
                        pak.compression != 0 ? (", compressed " + std::to_string(pak.compressedSize)).c_str() : "");
    }
    std::printf("%zu PAK files, %zu asset rows, %zu groups, %llu bytes of PAK data\n", builder.paks.size(),
                builder.assets.size(), builder.groups.size(), static_cast<unsigned long long>(total));
    return 0;
}
