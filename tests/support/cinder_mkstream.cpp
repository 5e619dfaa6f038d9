// cinder-mkstream: writes a streaming depot as data, from seeded random content or from the files
// of a folder. See kUsage and tests/support/README.md.
#include "support/StreamingDepotBuilder.h"
#include "text/ProgramOptions.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using ZEL::test::StreamingDepotBuilder;

namespace {

// Both the option parser's help and its errors use this text. The number values below are defaults
// held by RandomDepotOptions and the builder.
const char kUsage[] =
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
    "and with the options OUTPUT/installed/assets/ and OUTPUT/classic/.\n"
    "Exit status: 0 written, 1 a file could not be written, 2 a usage error.\n";

bool ParseForm(const char* text, uint8_t& form)
{
    // Any other text leaves `form` unchanged and returns false, so the option's callback rejects
    // it.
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
    // Every option writes straight into the field it names, so the defaults are whatever those
    // fields held before Parse runs.
    ZEL::ProgramOptions options("cinder-mkstream", kUsage);
    options.WholeNumber("--seed", random.seed);
    options.WholeNumber("--paks", random.pakCount);
    options.WholeNumber("--assets", random.assetCount);
    options.WholeNumber("--min-size", random.minAssetSize);
    options.WholeNumber("--max-size", random.maxAssetSize);
    options.WholeNumber("--groups", random.groupCount);
    options.WholeNumber("--group-size", random.groupSize);
    options.WholeNumber("--patch-paks", random.patchPaks);
    options.WholeNumber("--expansions", random.expansions);
    options.WholeNumber("--copies", random.copies);
    options.WholeNumber("--core-paks", random.corePaks);
    // According to the usage text, these two flags switch off random.compressedPaks and
    // random.assetForms when given.
    options.Flag("--plain-paks", random.compressedPaks, false);
    options.Flag("--plain-assets", random.assetForms, false);
    options.Text("--content", contentFolder);
    // The chosen form goes to two places: pakForm, used by AddFolder for --content, and
    // random.pakForm, used by AddRandom. Returning false makes the parser reject the value.
    options.Value("--pak-form", "plain, zlib or lzma2", [&](const std::string& text) {
        if (!ParseForm(text.c_str(), pakForm))
            return false;
        random.pakForm = pakForm;
        return true;
    });
    options.WholeNumber("--minor", builder.layout.minorVersion);
    options.WholeNumber("--long-rows", longRows);
    options.WholeNumber("--lzma-preset", builder.pakLzmaPreset);
    options.Text("--version", version);
    options.Text("--url", url);
    options.Flag("--manifest-only", manifestOnly);
    options.Flag("--installed", installed);
    options.WholeNumber("--classic", classicPaks);
    std::vector<std::string> operands;
    // When Parse yields an exit status (help or an error), main returns it unchanged.
    if (const std::optional<int> exit = options.Parse(argc, argv, operands))
        return *exit;
    if (operands.size() != 1)
        return options.Fail("takes one OUTPUT folder, not " + std::to_string(operands.size()));
    output = operands[0];
    // The row sizes depend on --minor, so they are set only after parsing. For example,
    // --long-rows 8 with minor version 1 gives PAK rows of 61 bytes, asset rows of 64, group rows
    // of 20 and member rows of 12.
    if (longRows != 0) {
        builder.layout.pakRowSize = 53 + longRows;
        builder.layout.assetRowSize = (builder.layout.minorVersion == 0 ? 52 : 56) + longRows;
        builder.layout.groupRowSize = 12 + longRows;
        builder.layout.memberRowSize = 4 + longRows;
    }

    std::string error;
    // --content replaces the random assets completely, and --paks then sets how many PAK files the
    // folder's files are spread over.
    if (!contentFolder.empty()) {
        if (!builder.AddFolder(contentFolder, random.pakCount, "assets/content_", pakForm, error)) {
            std::fprintf(stderr, "cinder-mkstream: %s\n", error.c_str());
            return 1;
        }
    } else {
        builder.AddRandom(random);
    }

    // The path is made absolute because depot.xml stores install and download folders below it.
    const fs::path root = fs::absolute(output);
    const std::string server = (root / "server" / version).string();
    // Even with --manifest-only, the rows must be computed before WriteManifest. If the first step
    // fails, the short-circuit skips the manifest and prints that step's error.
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
        // The assets and files lists filled here are not used afterwards; only the files written
        // matter.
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
    // A failed open, short write or failed close is each reported as one error, and main exits
    // with status 1.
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

    // 64 bits hold the sum of many 32-bit PAK sizes without overflow.
    uint64_t total = 0;
    for (const auto& pak : builder.paks) {
        total += pak.size;
        // With --manifest-only, no per-PAK lines are printed, but the sizes still count toward the
        // total.
        if (!manifestOnly)
            std::printf("%s  %u bytes, %u entries%s\n", pak.FileName().c_str(), pak.size, pak.entryCount,
                        pak.compression != 0 ? (", compressed " + std::to_string(pak.compressedSize)).c_str() : "");
    }
    std::printf("%zu PAK files, %zu asset rows, %zu groups, %llu bytes of PAK data\n", builder.paks.size(),
                builder.assets.size(), builder.groups.size(), static_cast<unsigned long long>(total));
    return 0;
}
