// The store with a second, real process: a game-client reader that scans the files while this
// process places, writes and releases assets, and a second writer that holds a file.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "StoreTestSupport.h"
#include "cinder/cinderui/protocol/WorkerProtocol.h"
#include "cinder/cinderui/streaming/AssetStore.h"
#include "os/Process.h"
#include "support/ChildProcess.h"
#include "support/RecordingLogger.h"
#include "support/TempFolder.h"

namespace ZEL {
namespace {

using store_test::Digest;
using store_test::Sha1;

// Waits (bounded) until a file exists; a helper process writes it when it is ready.
bool WaitForFile(const std::string& path)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!std::filesystem::exists(path)) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// A writable store in an empty asset folder, with the reader's marker files beside it.
class StoreWithReader : public testing::Test {
protected:
    StoreWithReader() : assets(folder / "assets"), store(host)
    {
        std::filesystem::create_directories(assets);
        store.SetFolder(assets);
    }
    void SetUp() override { ASSERT_TRUE(store.OpenStore(false)); }

    test::TempFolder folder;
    test::ScopedRecordingLogger log;
    const std::string assets;
    store_test::RecordingHost host;
    AssetStore store;
};

TEST_F(StoreWithReader, AGameReaderOnlyEverSeesCompleteEntriesWhoseBytesMatchTheirDigest)
{
    uint32_t pid = 0;
    const std::string ready = folder / "ready";
    const std::string stop = folder / "stop";
    const std::string result = folder / "result";
    ASSERT_TRUE(
        os::StartProcess(ZEL_STORE_READER, {"stand_in_store_reader", "scan", assets, ready, stop, result}, pid));
    ASSERT_TRUE(WaitForFile(ready));

    // Place assets of varied sizes, write each in two steps, publish it; release a random older
    // one every third step, so that regions are reused while the reader looks at them. More
    // than one file's worth of entries stay placed, so a second file is created meanwhile.
    std::mt19937 random(5);
    struct Placed {
        WadFile* file;
        WadEntry* entry;
    };
    std::vector<Placed> placed;
    for (uint64_t id = 1; id <= 3000; ++id) {
        const uint32_t size = 1 + random() % 20000;
        const std::string content = test::PatternBytes(size, static_cast<unsigned>(id));
        const std::string sha1 = Sha1(content);
        WadFile* file = nullptr;
        WadEntry* entry = nullptr;
        ASSERT_TRUE(store.PlaceAsset(id, size, 0, Digest(sha1), file, entry));
        const uint32_t half = size / 2;
        ASSERT_TRUE(file->WriteAt(entry->GetDataOffset(), content.data(), half));
        entry->PublishBytesWritten(half);
        ASSERT_TRUE(file->WriteAt(entry->GetDataOffset() + half, content.data() + half, size - half));
        entry->PublishBytesWritten(size);
        placed.push_back({file, entry});
        if (id % 3 == 0) {
            const size_t victim = random() % placed.size();
            store.ReleaseAssetEntry(*placed[victim].file, *placed[victim].entry);
            store.RebuildAssetList(*placed[victim].file);
            placed.erase(placed.begin() + static_cast<long>(victim));
        }
    }
    EXPECT_GE(store.GetFiles().size(), 2u);
    folder.Write("stop", "stop");
    EXPECT_EQ(0, test::WaitForExit(pid, 120)) << test::TempFolder::Read(result);
    const std::string counts = test::TempFolder::Read(result);
    EXPECT_NE(std::string::npos, counts.find(" mismatches=0")) << counts;
    EXPECT_EQ(std::string::npos, counts.find("verified=0 ")) << counts;

    // What stays placed passes a fresh writable check unchanged.
    store.Close();
    store_test::RecordingHost again;
    AssetStore reopened(again);
    reopened.SetFolder(assets);
    ASSERT_TRUE(reopened.OpenStore(false));
    EXPECT_EQ(0u, again.statistics.corruptWadFileCount);
    EXPECT_EQ(0u, again.statistics.invalidatedAssetCount);
    uint32_t used = 0;
    for (WadFile* file : reopened.GetFiles())
        used += file->usedEntries;
    EXPECT_EQ(placed.size(), used);
}

TEST_F(StoreWithReader, TheReaderCatchesBytesWrittenPublishedBeforeTheData)
{
    // The fault the publication order prevents: the reader must see it when it happens.
    const std::string content = test::PatternBytes(5000, 1);
    const std::string sha1 = Sha1(content);
    WadFile* file = nullptr;
    WadEntry* entry = nullptr;
    ASSERT_TRUE(store.PlaceAsset(1, 5000, 0, Digest(sha1), file, entry));
    entry->PublishBytesWritten(5000);
    ASSERT_TRUE(file->WriteAt(entry->GetDataOffset(), content.data(), 2500));

    uint32_t pid = 0;
    const std::string ready = folder / "ready";
    const std::string result = folder / "result";
    folder.Write("stop", "stop");
    ASSERT_TRUE(os::StartProcess(ZEL_STORE_READER,
                                 {"stand_in_store_reader", "scan", assets, ready, folder / "stop", result}, pid));
    EXPECT_EQ(1, test::WaitForExit(pid, 120));
    EXPECT_NE(std::string::npos, test::TempFolder::Read(result).find(" mismatches=1"))
        << test::TempFolder::Read(result);
}

TEST(AssetStoreProcess, AFileHeldByAnotherWriterEndsTheRunWith206AndIsKept)
{
    test::TempFolder folder;
    test::ScopedRecordingLogger log;
    const std::string assets = folder / "assets";
    const std::string bytes = store_test::StoreFileSpec{}.Bytes();
    const std::string path = folder.Write("assets/assets.001", bytes);
    folder.Write("assets/assets.002", bytes);

    uint32_t pid = 0;
    const std::string ready = folder / "ready";
    ASSERT_TRUE(
        os::StartProcess(ZEL_STORE_READER, {"stand_in_store_reader", "hold", path, ready, folder / "stop"}, pid));
    ASSERT_TRUE(WaitForFile(ready));

    // A reader (the launcher's question) is admitted.
    {
        store_test::RecordingHost host;
        AssetStore store(host);
        store.SetFolder(assets);
        ASSERT_TRUE(store.OpenStore(true));
        EXPECT_EQ(2u, store.GetFiles().size());
    }

    store_test::RecordingHost host;
    AssetStore store(host);
    store.SetFolder(assets);
    EXPECT_FALSE(store.OpenStore(false));
    EXPECT_FALSE(host.success);
    EXPECT_EQ(kResultStoreLocked, host.resultCode);
    int warnings = 0;
    for (const test::RecordingLogger::Line& line : log->lines)
        if (line.level == LogLevelWarning &&
            line.text ==
                "Couldn't open WAD file " + path + ". The file is locked by another process. Retrying in 500ms...")
            ++warnings;
    EXPECT_EQ(2, warnings);
    const test::RecordingLogger::Line* line = log->Find(3116);
    ASSERT_NE(nullptr, line);
    EXPECT_EQ("Couldn't open WAD file " + path + ". The file is locked by another process. Aborting streaming.",
              line->text);
    EXPECT_EQ(nullptr, log->Find(3111));
    EXPECT_EQ(bytes, test::TempFolder::Read(path)) << "a locked file is not deleted";
    EXPECT_TRUE(store.GetFiles().empty()) << "the scan stops at the locked file";
    EXPECT_TRUE(store.GetIndexPool().empty());
    EXPECT_EQ(1u, host.statistics.invalidWadFileCount);

    folder.Write("stop", "stop");
    EXPECT_EQ(0, test::WaitForExit(pid, 60));
}

}  // namespace
}  // namespace ZEL
