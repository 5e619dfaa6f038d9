// The local asset store's side of run_store_bench.sh, one operation per run:
//   store_bench make FOLDER COUNT   writes COUNT full store files (1,489 complete entries of
//                                   100,000 bytes each; the data regions are sparse)
//   store_bench open FOLDER         the start-up of a worker: open and check every file, collect
//                                   the free space, bind every entry to a wanted asset
//   store_bench place FOLDER N      fragments the free space into 100,000 blocks (200,000
//                                   placements of 1-2,000 bytes, every other one released), then
//                                   times N placements of random sizes and prints placements
//                                   per second
// Each prints a line with what it saw, so that the work cannot be skipped.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "cinder/cinderui/streaming/AssetState.h"
#include "cinder/cinderui/streaming/AssetStore.h"
#include "cinder/cinderui/streaming/StreamingStatistics.h"
#include "log/Logger.h"
#include "os/SharedFile.h"

namespace {

// A run that wants every asset id it is asked about.
class Host : public ZEL::AssetStoreHost {
public:
    Host() { assets.reserve(150000); }
    bool IsStopping() const override { return false; }
    bool IsCancelled() const override { return false; }
    void Terminate(bool, int32_t) override {}
    ZEL::AssetState* FindAssetState(uint64_t assetId) override { return &assets[assetId]; }
    ZEL::StreamingStatistics& GetStatistics() override { return statistics; }
    void SendPhase(uint32_t) override {}
    void SendProgress(const ProgressInfo&) override {}
    void PollUi() override {}

    std::unordered_map<uint64_t, ZEL::AssetState> assets;
    ZEL::StreamingStatistics statistics;
};

// Log lines are not what is measured.
class QuietLogger : public ZEL::Logger {
public:
    void Write(int32_t, int32_t, int32_t, const char*) override {}
};

const uint8_t kSha1[20] = {0x5A};

int Make(const char* folder, int count)
{
    Host host;
    ZEL::AssetStore store(host);
    store.SetFolder(folder);
    if (!store.OpenStore(false))
        return 1;
    uint64_t id = 1;
    for (int file = 0; file < count; ++file) {
        for (uint32_t i = 0; i < ZEL::WadDirectory::kCreatedEntryCount; ++i, ++id) {
            ZEL::WadFile* placedFile = nullptr;
            ZEL::WadEntry* entry = nullptr;
            if (!store.PlaceAsset(id, 100000, 0, kSha1, placedFile, entry))
                return 1;
            entry->PublishBytesWritten(100000);
        }
    }
    for (ZEL::WadFile* file : store.GetFiles())
        if (!ZEL::os::SetFileSize(file->file.get(), file->fileEnd))
            return 1;
    std::printf("%zu files, %llu assets\n", static_cast<size_t>(store.GetFiles().size()),
                static_cast<unsigned long long>(id - 1));
    return 0;
}

int Open(const char* folder)
{
    Host host;
    ZEL::AssetStore store(host);
    store.SetFolder(folder);
    if (!store.OpenStore(false) || !store.InvalidateStore(false))
        return 1;
    size_t bound = 0;
    for (const auto& item : host.assets)
        bound += item.second.IsStored() ? 1 : 0;
    std::printf("%zu files, %zu assets bound\n", static_cast<size_t>(store.GetFiles().size()), bound);
    return 0;
}

int Place(const char* folder, int count)
{
    Host host;
    ZEL::AssetStore store(host);
    store.SetFolder(folder);
    if (!store.OpenStore(false))
        return 1;
    std::mt19937 random(7);
    std::vector<std::pair<ZEL::WadFile*, ZEL::WadEntry*>> placed;
    uint64_t id = 1;
    for (int i = 0; i < 200000; ++i, ++id) {
        ZEL::WadFile* file = nullptr;
        ZEL::WadEntry* entry = nullptr;
        if (!store.PlaceAsset(id, 1 + random() % 2000, 0, kSha1, file, entry))
            return 1;
        placed.push_back({file, entry});
    }
    for (size_t i = 0; i < placed.size(); i += 2)
        store.ReleaseAssetEntry(*placed[i].first, *placed[i].second);
    for (ZEL::WadFile* file : store.GetFiles())
        store.RebuildAssetList(*file);
    const size_t blocks = store.GetFreeBlocks().size();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i, ++id) {
        ZEL::WadFile* file = nullptr;
        ZEL::WadEntry* entry = nullptr;
        if (!store.PlaceAsset(id, 1 + random() % 2000, 0, kSha1, file, entry))
            return 1;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%zu free blocks before, %d placements in %.3f s: %.0f placements per second\n", blocks, count, seconds,
                count / seconds);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    ZEL::SetLogger(new QuietLogger);
    if (argc == 4 && std::strcmp(argv[1], "make") == 0)
        return Make(argv[2], std::atoi(argv[3]));
    if (argc == 3 && std::strcmp(argv[1], "open") == 0)
        return Open(argv[2]);
    if (argc == 4 && std::strcmp(argv[1], "place") == 0)
        return Place(argv[2], std::atoi(argv[3]));
    std::fprintf(stderr, "usage: store_bench make FOLDER COUNT | open FOLDER | place FOLDER N\n");
    return 2;
}
