// Command-line driver of the engine's offline operations for timing against reference tools:
//   decompress IN OUT            LZMA2 file to plain file
//   digests FOLDER               manifest of a folder with every digest
//   prepare OLD NEW SERVER       patch description and (uncompressed) bundles from two trees
//   apply SERVER OLD OUT         apply the prepared patch
#include "cinder/bundle/BundleSet.h"
#include "cinder/codec/Lzma2File.h"
#include "cinder/manifest/Manifest.h"
#include "cinder/patch/PatchSet.h"
#include "cinder/util/FileOperations.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

int Usage()
{
    std::fprintf(stderr,
                 "usage: cinder_core_bench decompress IN OUT | digests FOLDER | prepare OLD NEW SERVER | "
                 "apply SERVER OLD OUT\n");
    // Exit status 2 marks wrong usage, so it stays apart from the status 1 that a failed operation
    // returns.
    return 2;
}

// Sets the base folder and version before generating, because GenerateManifest works on the
// manifest as configured; the result is false when generation fails.
bool Generate(ZEL::Manifest& manifest, const std::string& folder, const char* version)
{
    manifest.SetBaseFolder(folder);
    manifest.SetVersion(version);
    return ZEL::GenerateManifest(manifest, "", false, {}, nullptr);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return Usage();
    const std::string command = argv[1];
    // The timer starts after the command is parsed and covers everything to the end, including
    // opening and closing files.
    auto start = std::chrono::steady_clock::now();
    bool ok = false;
    if (command == "decompress" && argc == 4) {
        FILE* in = ZEL::OpenFileUtf8(argv[2], "rb");
        FILE* out = ZEL::OpenFileUtf8(argv[3], "wb");
        // Both files must open before decompressing; each file that did open is still closed
        // below.
        ok = in && out && ZEL::Lzma2DecompressFile(in, out, nullptr);
        if (in)
            std::fclose(in);
        // Closing the output flushes its buffered bytes, so a failed close counts as a failed run.
        if (out && std::fclose(out) != 0)
            ok = false;
    } else if (command == "digests" && argc == 3) {
        ZEL::Manifest manifest;
        ok = Generate(manifest, argv[2], "bench");
        std::fprintf(stderr, "%zu files, %llu bytes\n", manifest.Size(),
                     static_cast<unsigned long long>(manifest.SumSizes()));
    } else if (command == "prepare" && argc == 5) {
        ZEL::Manifest oldManifest, newManifest;
        // The old tree is labelled version "1" and the new one "2"; the second manifest is
        // generated only if the first succeeded.
        ok = Generate(oldManifest, argv[2], "1") && Generate(newManifest, argv[3], "2");
        ZEL::PatchSet patch;
        // The chain stops at the first failure; SERVER is created before bench.patch is saved into
        // it.
        ok = ok && patch.Create(argv[2], oldManifest, argv[3], newManifest) && ZEL::CreateDirectories(argv[4]) &&
             patch.SaveBinary(std::string(argv[4]) + "/bench.patch");
        ZEL::BundleSet bundles;
        // Bundle contents are read from the NEW folder and written into SERVER.
        bundles.SetDataFolder(argv[3]);
        bundles.SetBundleFolder(argv[4]);
        bundles.SetBaseName("bench");
        bundles.AddPatchSet(patch);
        ok = ok && bundles.SaveAll();
        // bundles.txt lists one bundle name per line, and apply reads it back to open each bundle.
        FILE* list = ZEL::OpenFileUtf8(std::string(argv[4]) + "/bundles.txt", "w");
        for (const auto& b : bundles.Bundles())
            std::fprintf(list, "%s\n", b->Name().c_str());
        std::fclose(list);
    } else if (command == "apply" && argc == 5) {
        ZEL::PatchSet patch;
        ok = patch.Load(std::string(argv[2]) + "/bench.patch");
        ZEL::BundleSet bundles;
        bundles.SetDataFolder(argv[2]);
        FILE* list = ZEL::OpenFileUtf8(std::string(argv[2]) + "/bundles.txt", "r");
        char name[512];
        // Reading stops at the first bundle that fails to open; a name longer than the 512-byte
        // buffer is split across reads.
        while (ok && list && std::fgets(name, sizeof name, list)) {
            // Cuts the name at the first CR or LF, so lines ending in "\r\n" and the last line
            // without a newline all work.
            name[std::strcspn(name, "\r\n")] = 0;
            ok = bundles.OpenBundle(name);
        }
        if (list)
            std::fclose(list);
        ZEL::ApplyPatchOptions options;
        options.baseFolder = argv[3];
        options.bundleSet = &bundles;
        options.outputFolder = argv[4];
        // Applies the patch to OLD and writes to OUT, taking data from the bundles opened above.
        ok = ok && ZEL::ApplyPatch(patch, options);
    } else {
        return Usage();
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::fprintf(stderr, "%s: %s in %.3f s\n", command.c_str(), ok ? "ok" : "FAILED", seconds);
    return ok ? 0 : 1;
}
