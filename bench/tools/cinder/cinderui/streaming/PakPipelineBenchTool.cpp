// The PAK pipeline's side of run_pak_pipeline_bench.sh, one operation per run:
//   pak_pipeline_bench make MIX FOLDER MIB    writes a streaming depot of MIB MiB of assets in 8
//                                              PAKs: plain (plain PAKs, assets kept plain), zlib
//                                              (".zlib" PAKs, assets kept as zlib) or lzma2
//                                              (".lzma2" PAKs, assets kept as LZMA2)
//   pak_pipeline_bench run FOLDER URL          a streaming run into an empty asset folder from the
//                                              server at URL (its "v1/" folder); prints the time to
//                                              the last PAK download, the whole time, the peak
//                                              resident memory, the number of PAK processor
//                                              threads and of assets inserted (also into
//                                              FOLDER/figures.txt)
//   pak_pipeline_bench codec FOLDER THREADS    the codec stage of the same run alone on that many
//                                              threads, one PAK at a time on each (each PAK read
//                                              through its reader, every asset decoded and encoded
//                                              as the store keeps it), no download, hash or store;
//                                              prints the number of assets and the bytes produced
#include <sys/resource.h>
#include <QString>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "BenchStreamingDepot.h"
#include "cinder/cinderui/protocol/WorkerProtocol.h"
#include "cinder/cinderui/streaming/AssetManifest.h"
#include "cinder/cinderui/streaming/PakFileReader.h"
#include "cinder/cinderui/streaming/manager/AssetCodec.h"
#include "cinder/cinderui/streaming/manager/StreamingManager.h"
#include "cinder/net/SettingsPaths.h"
#include "ipc/MessageReader.h"
#include "ipc/SharedMemoryChannel.h"
#include "os/Process.h"
#include "support/StreamingDepotBuilder.h"

namespace {

using Clock = std::chrono::steady_clock;

int Make(const std::string& mix, const std::string& folder, uint32_t mib)
{
    ZEL::test::StreamingDepotBuilder builder;
    uint8_t form = ZEL::test::kFormPlain;
    if (mix == "zlib")
        form = ZEL::test::kFormZlib;
    else if (mix == "lzma2")
        form = ZEL::test::kFormLzma2;
    constexpr uint32_t kPaks = 8;
    constexpr uint32_t kAssetSize = 256 * 1024;
    for (uint32_t pak = 0; pak < kPaks; ++pak)
        builder.AddPak("assets/base_" + std::to_string(pak) + ".pak", form);
    const uint32_t assets = mib * 4;
    for (uint32_t a = 0; a < assets; ++a) {
        ZEL::test::DepotAsset asset;
        asset.generated = true;
        asset.seed = 1000 + a;
        asset.generatedSize = kAssetSize;
        asset.pak = a % kPaks;
        asset.pakForm = ZEL::test::kFormPlain;
        asset.storeForm = form;
        asset.flags = 1;
        builder.AddAsset(asset);
    }
    std::string error;
    if (!builder.WritePaks(folder + "/server/v1", error) ||
        !builder.WriteManifest(folder + "/game/assets.manifest", error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    uint64_t bytes = 0;
    for (const auto& pak : builder.paks)
        bytes += form == ZEL::test::kFormPlain ? pak.size : pak.compressedSize;
    std::printf("%llu bytes in PAK files\n", static_cast<unsigned long long>(bytes));
    return 0;
}

int Run(const std::string& folder, const std::string& url)
{
    setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
    ZEL::SetSettingsDirectoryName(QStringLiteral("VESK"));
    std::filesystem::remove_all(folder + "/game/assets");
    std::filesystem::remove_all(folder + "/download");

    // The launcher's end reads the messages and notes when the last PAK download completed.
    ZEL::SharedMemoryChannel launcher;
    ZEL::SharedMemoryChannel worker;
    if (!launcher.CreateChannel(ZEL::kWorkerChannelSize, ZEL::kWorkerChannelSize) ||
        !worker.OpenChannel(ZEL::os::GetCurrentProcessId(), static_cast<uint32_t>(launcher.GetMappingHandle())) ||
        !launcher.Accept(5.0f))
        return 1;
    std::atomic<bool> done{false};
    std::atomic<int64_t> downloadsDone{0};
    const Clock::time_point start = Clock::now();
    std::thread reader([&] {
        std::vector<uint8_t> buffer(ZEL::kWorkerMessageCapacity);
        while (!done) {
            const uint32_t length = launcher.Receive(buffer.data(), ZEL::kWorkerMessageCapacity, 0.01f);
            if (length >= 4) {
                ZEL::MessageReader message(buffer.data(), length);
                uint32_t type = 0;
                message.ReadU32(type);
                if (type == ZEL::kMessagePakDownloadsComplete)
                    downloadsDone = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
            }
        }
    });

    const ZEL::PatchDepotConfig depot = BenchStreamingDepot(folder, url);
    bool ok = false;
    int32_t code = 0;
    uint32_t pakThreads = 0;
    uint32_t inserted = 0;
    {
        ZEL::StreamingManager manager;
        ok = manager.Initialize(depot, "v1", "v1", {}, &worker) && manager.Run(false, false);
        code = manager.GetResultCode();
        pakThreads = manager.GetPakThreadCount();
        inserted = manager.GetStatistics().insertedPakAssetCount;
    }
    const double total = std::chrono::duration<double>(Clock::now() - start).count();
    done = true;
    reader.join();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf(
        "result %d, last PAK downloaded after %.3f s, all in the store after %.3f s, peak memory %ld KiB, "
        "%u PAK processor threads\n",
        code, static_cast<double>(downloadsDone.load()) / 1e6, total, usage.ru_maxrss, pakThreads);
    // The figures of the latest run, for the script's table.
    if (FILE* figures = std::fopen((folder + "/figures.txt").c_str(), "w")) {
        std::fprintf(figures, "%ld %.3f %.3f %u %u\n", usage.ru_maxrss, static_cast<double>(downloadsDone.load()) / 1e6,
                     total, pakThreads, inserted);
        std::fclose(figures);
    }
    return ok && code == 10 ? 0 : 1;
}

// The codec work of one PAK: read through its reader, every asset converted into the form the
// store keeps. Adds the bytes produced; false on any failure.
bool CodecPak(const ZEL::AssetManifest& manifest, const std::string& folder, uint32_t index, uint64_t& produced,
              uint32_t& assets)
{
    const ZEL::AssetManifest::PakEntry& entry = *manifest.GetPakEntries()[index];
    std::string path = folder + "/server/v1/" + manifest.GetPakName(entry);
    const char* suffixes[] = {"", ".zlib", ".lzma2"};
    std::unique_ptr<ZEL::PakFileReader> reader =
        ZEL::PakFileReader::OpenForm(entry.GetCompression(), path + suffixes[entry.GetCompression() % 3]);
    if (!reader)
        return false;
    // Header and directory, then each asset in directory order (the builder writes them in the
    // order of its rows).
    uint8_t header[16];
    if (reader->Read(header, 16) != 16)
        return false;
    const uint32_t directorySize = header[12] | header[13] << 8 | header[14] << 16 | header[15] << 24;
    std::vector<uint8_t> directory(directorySize);
    if (reader->Read(directory.data(), directorySize) != directorySize)
        return false;
    for (uint32_t at = 0; at + 60 <= directorySize; at += 60) {
        const uint8_t* e = directory.data() + at;
        if ((e[8] & 1) == 0)
            continue;
        const uint32_t hash = e[12] | e[13] << 8 | e[14] << 16 | static_cast<uint32_t>(e[15]) << 24;
        const uint32_t size = e[20] | e[21] << 8 | e[22] << 16 | static_cast<uint32_t>(e[23]) << 24;
        const ZEL::AssetManifest::AssetEntry* row = manifest.FindAsset(index, hash);
        if (row == nullptr)
            return false;
        std::vector<uint8_t> bytes(size);
        if (reader->Read(bytes.data(), size) != size)
            return false;
        ++assets;
        const uint8_t target = row->GetStoreCompression();
        if (entry.GetCompression() == 0 || target == 0) {
            produced += size;
            continue;
        }
        std::vector<uint8_t> encoded(ZEL::AssetCodec::EncodeCapacity(size));
        uint32_t encodedSize = 0;
        uint8_t sha1[20];
        if (!ZEL::AssetCodec::CompressAsset(target, bytes.data(), size, encoded.data(),
                                            static_cast<uint32_t>(encoded.size()), encodedSize, sha1, row->GetSha1()))
            return false;
        produced += encodedSize;
    }
    return true;
}

// The PAKs go to the threads one at a time, in manifest order, as the pipeline hands each
// downloaded PAK to the next free PAK processor thread.
int Codec(const std::string& folder, uint32_t threads)
{
    ZEL::AssetManifest manifest;
    if (!manifest.Open(folder + "/game/assets.manifest"))
        return 1;
    const uint32_t paks = static_cast<uint32_t>(manifest.GetPakEntries().size());
    std::atomic<uint32_t> next{0};
    std::atomic<uint64_t> produced{0};
    std::atomic<uint32_t> assets{0};
    std::atomic<bool> failed{false};
    std::vector<std::thread> workers;
    for (uint32_t t = 0; t < std::max<uint32_t>(1, threads); ++t)
        workers.emplace_back([&] {
            uint64_t mine = 0;
            uint32_t myAssets = 0;
            for (uint32_t index = next++; index < paks && !failed; index = next++)
                if (!CodecPak(manifest, folder, index, mine, myAssets))
                    failed = true;
            produced += mine;
            assets += myAssets;
        });
    for (std::thread& worker : workers)
        worker.join();
    if (failed)
        return 1;
    std::printf("%u assets, %llu bytes produced\n", assets.load(), static_cast<unsigned long long>(produced.load()));
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv, argv + argc);
    if (args.size() == 5 && args[1] == "make")
        return Make(args[2], args[3], static_cast<uint32_t>(std::stoul(args[4])));
    if (args.size() == 4 && args[1] == "run")
        return Run(args[2], args[3]);
    if (args.size() == 4 && args[1] == "codec")
        return Codec(args[2], static_cast<uint32_t>(std::stoul(args[3])));
    std::fprintf(stderr, "usage: pak_pipeline_bench make MIX FOLDER MIB | run FOLDER URL | codec FOLDER THREADS\n");
    return 2;
}
