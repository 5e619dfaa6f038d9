// The import of older game data through a real streaming manager and store: classic PAK files
// copied asset by asset, installed manifests through the PAK pipeline in batches, damaged
// sources that stay where they are, and the sizing of the batches.
#include "cinder/cinderui/streaming/WadFile.h"
#include "cinder/cinderui/streaming/manager/OlderDataImport.h"
#include "cinder/cinderui/streaming/manager/StreamingManager.h"
#include "support/StandInStoreFile.h"
#include "support/StreamingDepotBuilder.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>

namespace ZEL::test {
namespace {

namespace fs = std::filesystem;

// Each test gets a fresh temp folder and depot config from SetUp. Manager() builds the manager the
// test works with, and StoreContents() reads the store once a test has destroyed that manager.
class OlderDataImportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Points the config home into the temp folder, so anything the manager looks up under it
        // stays inside this test's folder.
        setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
        fs::create_directories(folder.Path() / "game/assets");
        depot.Name = "Streaming";
        depot.PatchType = kPatchTypeHttpStreaming;
        depot.LocalDir = (folder / "game").c_str();
        depot.AssetDir = "assets";
        depot.DownloadDir = (folder / "download").c_str();
        depot.AssetManifestName = "assets.manifest";
        depot.AssetInvalidation = true;
    }
    std::string Assets() const { return folder / "game/assets"; }

    // A manager as the worker has it before the import.
    StreamingManager& Manager()
    {
        // Assigning destroys any manager from an earlier call, so a test that loops over cases
        // holds only one at a time.
        manager = std::make_unique<StreamingManager>();
        zel::vector<zel::string> hosts;
        // EXPECT rather than ASSERT, because a fatal assertion cannot return from a function that
        // returns a reference; the host list is empty.
        EXPECT_TRUE(manager->Initialize(depot, "1.0", "1.0", hosts, nullptr));
        return *manager;
    }

    // The complete entries of the store by asset id, each checked by the game's reading code.
    std::map<uint64_t, bool> StoreContents()
    {
        // Maps asset id to whether the read succeeded and the SHA-1 matched. Incomplete entries
        // are left out, and an id found in two store files keeps the result of the later one.
        std::map<uint64_t, bool> contents;
        std::vector<uint8_t> bytes;
        for (const std::string& path : StandInStoreFile::List(Assets())) {
            StandInStoreFile file;
            if (!file.Open(path))
                continue;
            // The callback returns true for skipped and checked entries alike.
            file.ForEachEntry([&](uint32_t, const StoreEntryView& entry) {
                if (!entry.IsComplete())
                    return true;
                uint8_t digest[20];
                // The read result is stored first and then ANDed with the digest check, so a
                // failed read stays false even if the digest of the leftover bytes matched.
                contents[entry.id] = file.Read(entry.offset, entry.size, bytes);
                StandInStoreFile::Sha1(bytes, digest);
                contents[entry.id] = contents[entry.id] && std::memcmp(digest, entry.sha1, 20) == 0;
                return true;
            });
        }
        return contents;
    }

    TempFolder folder;
    PatchDepotConfig depot;
    std::unique_ptr<StreamingManager> manager;
};

TEST_F(OlderDataImportTest, ClassicPaksGoIntoTheStoreAssetByAssetAndAreDeleted)
{
    StreamingDepotBuilder builder;
    StreamingDepotBuilder::ClassicOptions options;
    options.pakCount = 3;
    options.assetsPerPak = 6;
    // One asset's content appears in two PAKs, which tests that duplicates collapse into one store
    // entry.
    options.duplicates = 1;
    std::vector<DepotAsset> classic;
    std::vector<std::string> files;
    std::string error;
    ASSERT_TRUE(builder.WriteClassic(Assets(), folder / "game", options, classic, files, error)) << error;
    StreamingManager& m = Manager();
    ASSERT_TRUE(m.ImportOlderData());
    const StreamingStatistics& s = m.GetRunStatistics();
    std::set<uint64_t> ids;
    uint32_t withBytes = 0;
    // Assets with no stored bytes are not expected in the store. withBytes counts every copy,
    // while the set holds each id once.
    for (const DepotAsset& asset : classic) {
        if (asset.storedSize == 0)
            continue;
        ++withBytes;
        ids.insert(asset.id);
    }
    EXPECT_EQ(s.importedAssetCount, withBytes);  // the second copy counts as imported too
    EXPECT_EQ(s.importFailedAssetCount, 0u);
    // The manager is destroyed before the store is read, so the store is read as it stands after
    // the manager is gone.
    manager.reset();
    const auto contents = StoreContents();
    EXPECT_EQ(contents.size(), ids.size());  // one entry for content found twice
    for (uint64_t id : ids) {
        ASSERT_EQ(contents.count(id), 1u) << std::hex << id;
        EXPECT_TRUE(contents.at(id));
    }
    for (const std::string& file : files)
        EXPECT_FALSE(fs::exists(file)) << file;
    // The classic subfolder goes once its PAKs are gone, but the asset folder itself stays;
    // manifest.txt is removed only because classic data was imported (compare the empty-folder
    // test).
    EXPECT_FALSE(fs::exists(folder.Path() / "game/assets/classic"));  // emptied folders go
    EXPECT_TRUE(fs::exists(folder.Path() / "game/assets"));
    EXPECT_FALSE(fs::exists(folder.Path() / "game/manifest.txt"));
}

// One way to damage the first classic PAK, with a name that SCOPED_TRACE reports.
struct DamagedClassic {
    const char* name;
    // Damages the first PAK's bytes; `zlib` is its first zlib-compressed asset.
    std::function<void(std::string& bytes, const DepotAsset& zlib)> damage;
};

TEST_F(OlderDataImportTest, ADamagedClassicPakStaysAndTheOthersAreImported)
{
    const std::vector<DamagedClassic> cases = {
        {"cut in its data",
         [](std::string& bytes, const DepotAsset&) {
             // The first asset's stored size reaches past the end of the file.
             const uint32_t directory = static_cast<uint8_t>(bytes[8]) | static_cast<uint8_t>(bytes[9]) << 8 |
                                        static_cast<uint8_t>(bytes[10]) << 16 |
                                        static_cast<uint32_t>(static_cast<uint8_t>(bytes[11])) << 24;
             // The directory offset is the little-endian word in bytes 8 to 11. The three bytes
             // written at directory+20 set the field's low bytes to 0x0FFFFF, which is 1,048,575.
             bytes[directory + 20] = '\xFF';
             bytes[directory + 21] = '\xFF';
             bytes[directory + 22] = '\x0F';
         }},
        {"100000 directory entries",
         [](std::string& bytes, const DepotAsset&) {
             // 100000 entries of 60 bytes is 6,000,000, written little-endian into bytes 12 to 15.
             const uint32_t size = 100000 * 60;
             for (int i = 0; i < 4; ++i)
                 bytes[12 + i] = static_cast<char>(size >> (8 * i));
         }},
        {"a header cut short", [](std::string& bytes, const DepotAsset&) { bytes.resize(10); }},
        {"a broken zlib stream",
         [](std::string& bytes, const DepotAsset& zlib) {
             // Bytes from index 2 up to the stored size are overwritten, while the first two bytes
             // are kept; find_if required more than 8 stored bytes, so there is data to break.
             for (uint32_t i = 2; i < zlib.storedSize; ++i)
                 bytes[zlib.offset + i] = static_cast<char>(0xFF - i);
         }},
    };
    for (const DamagedClassic& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty asset folder, so nothing left by the previous case is
        // imported.
        fs::remove_all(Assets());
        fs::create_directories(Assets());
        StreamingDepotBuilder builder;
        StreamingDepotBuilder::ClassicOptions options;
        options.pakCount = 2;
        options.assetsPerPak = 4;
        options.duplicates = 0;
        // A fixed seed gives every case the same PAK layout.
        options.seed = 5;
        std::vector<DepotAsset> classic;
        std::vector<std::string> files;
        std::string error;
        ASSERT_TRUE(builder.WriteClassic(Assets(), folder / "game", options, classic, files, error)) << error;
        // Picks a zlib asset of PAK 0 with more than 8 stored bytes for the zlib-stream case.
        const auto zlib = std::find_if(classic.begin(), classic.end(), [](const DepotAsset& a) {
            return a.pak == 0 && a.pakForm == kFormZlib && a.storedSize > 8;
        });
        ASSERT_NE(zlib, classic.end());
        std::string bytes = TempFolder::Read(files[0]);
        c.damage(bytes, *zlib);
        {
            // The inner scope closes the stream, so the damaged bytes are on disk before the
            // manager opens the file.
            std::ofstream out(files[0], std::ios::binary | std::ios::trunc);
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        }
        StreamingManager& m = Manager();
        ASSERT_TRUE(m.ImportOlderData());
        // The damaged first PAK stays, while the intact second one is imported and deleted.
        EXPECT_TRUE(fs::exists(files[0]));
        EXPECT_FALSE(fs::exists(files[1]));
        manager.reset();
        const auto contents = StoreContents();
        // Presence is required only for PAK 1's assets. Any entry that did come from the damaged
        // PAK must still pass its digest check below.
        for (const DepotAsset& asset : classic) {
            if (asset.pak == 1 && asset.storedSize > 0) {
                EXPECT_EQ(contents.count(asset.id), 1u);
            }
        }
        for (const auto& [id, good] : contents)
            EXPECT_TRUE(good);
    }
}

// With nothing older to import, both counters stay 0 and manifest.txt is left in place.
TEST_F(OlderDataImportTest, AnAssetFolderWithNothingOlderImportsNothingAndKeepsManifestTxt)
{
    folder.Write("game/manifest.txt", "version 1.0\n");
    StreamingManager& m = Manager();
    ASSERT_TRUE(m.ImportOlderData());
    EXPECT_EQ(m.GetRunStatistics().importedAssetCount, 0u);
    EXPECT_EQ(m.GetRunStatistics().totalImportSize, 0u);
    EXPECT_TRUE(fs::exists(folder.Path() / "game/manifest.txt"));
}

// An installed depot: the manifest and its PAKs in their server forms in the asset folder.
void WriteInstalled(StreamingDepotBuilder& builder, TempFolder& folder, const std::string& assets)
{
    // A fixed seed with 4 PAKs of 40 assets, and no expansions, languages, copies or duplicates.
    RandomDepotOptions options;
    options.seed = 11;
    options.pakCount = 4;
    options.assetCount = 40;
    options.maxAssetSize = 20000;
    options.expansions = 0;
    options.languages = false;
    options.copies = 0;
    options.duplicates = false;
    builder.AddRandom(options);
    std::string error;
    // The PAKs are built under "built", and WriteInstalled then places them and installed.manifest
    // in the asset folder.
    ASSERT_TRUE(builder.WritePaks(folder / "built", error)) << error;
    ASSERT_TRUE(builder.WriteInstalled(assets, "installed.manifest", error)) << error;
}

TEST_F(OlderDataImportTest, InstalledPaksGoThroughThePipelineInBatchesAndAreDeleted)
{
    // 8 GiB against 2048 bytes, the second being far below one PAK's size.
    for (uint64_t memory : {uint64_t(8) << 30, uint64_t(2048)}) {
        SCOPED_TRACE(memory);
        fs::remove_all(Assets());
        fs::create_directories(Assets());
        StreamingDepotBuilder builder;
        WriteInstalled(builder, folder, Assets());
        StreamingManager& m = Manager();
        // A budget smaller than one PAK still imports everything, one PAK at a time.
        OlderDataImport import(m, m.GetAssetFolder(), folder / "game");
        import.SetMachine(memory, false);
        // Import() is called on the object directly, so the machine values set above are the ones
        // used.
        ASSERT_TRUE(import.Import());
        const StreamingStatistics& s = m.GetRunStatistics();
        EXPECT_EQ(s.corruptPakCount, 0u);
        EXPECT_GT(s.insertedPakAssetCount, 0u);
        manager.reset();
        const auto contents = StoreContents();
        // Assets with no bytes, or that cannot be fetched, are not expected in the store.
        for (const DepotAsset& asset : builder.assets) {
            if (asset.storedSize == 0 || !asset.fetchable)
                continue;
            ASSERT_EQ(contents.count(asset.id), 1u) << std::hex << asset.id;
            EXPECT_TRUE(contents.at(asset.id));
        }
        for (const DepotPak& pak : builder.paks)
            EXPECT_FALSE(fs::exists(Assets() + "/" + pak.FileName())) << pak.FileName();
        EXPECT_FALSE(fs::exists(Assets() + "/installed.manifest"));
    }
}

TEST_F(OlderDataImportTest, AnInstalledPakWithAWrongDigestStaysWithItsManifestAndCountsOnce)
{
    StreamingDepotBuilder builder;
    WriteInstalled(builder, folder, Assets());
    // Flipping bits in PAK 1's middle byte leaves its size unchanged but breaks its digest.
    const std::string damaged = Assets() + "/" + builder.paks[1].FileName();
    std::string bytes = TempFolder::Read(damaged);
    bytes[bytes.size() / 2] ^= 0x11;
    {
        std::ofstream out(damaged, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    StreamingManager& m = Manager();
    ASSERT_TRUE(m.ImportOlderData());
    // The damaged PAK is counted once, as the test name requires.
    EXPECT_EQ(m.GetRunStatistics().corruptPakCount, 1u);
    EXPECT_TRUE(fs::exists(damaged));
    // The manifest stays because one of its PAKs is still present; every other PAK is removed.
    EXPECT_TRUE(fs::exists(Assets() + "/installed.manifest"));
    for (size_t i = 0; i < builder.paks.size(); ++i) {
        if (i != 1) {
            EXPECT_FALSE(fs::exists(Assets() + "/" + builder.paks[i].FileName())) << i;
        }
    }
}

TEST(OlderDataImportSizingTest, BudgetsSharesAndWeights)
{
    // Worked values: 1536 MiB without the flag gives 768 MiB; 16 GiB gives 2 GiB with the flag and
    // 1 GiB without it.
    EXPECT_EQ(OlderDataImport::MemoryBudget(uint64_t(1536) << 20, false), 805306368u);
    EXPECT_EQ(OlderDataImport::MemoryBudget(uint64_t(16) << 30, true), 2147483648u);
    EXPECT_EQ(OlderDataImport::MemoryBudget(uint64_t(16) << 30, false), 1073741824u);
    // Worked values: 100 MiB gives 128 MiB, 300 MiB gives 192 MiB, 0 gives 1, and 4097 gives 8192.
    EXPECT_EQ(OlderDataImport::MemoryShare(uint64_t(100) << 20), uint64_t(128) << 20);
    EXPECT_EQ(OlderDataImport::MemoryShare(uint64_t(300) << 20), uint64_t(192) << 20);
    EXPECT_EQ(OlderDataImport::MemoryShare(0), 1u);
    EXPECT_EQ(OlderDataImport::MemoryShare(4097), 8192u);
    struct Row {
        uint32_t stage;
        uint64_t done, total, size, weight;
    };
    // For a size of 1000: stage 4 half done gives 50, stage 7 gives 500, and stage 8 gives 950.
    // Stages 5 and 6 give 100 whether or not any work is done, even with a total of 0. Stages 9
    // and 11 give 1000, while stages 3 and 10 give 0.
    const Row rows[] = {{4, 5, 10, 1000, 50},  {5, 10, 10, 1000, 100},  {6, 0, 10, 1000, 100},  {7, 5, 10, 1000, 500},
                        {8, 5, 10, 1000, 950}, {9, 10, 10, 1000, 1000}, {11, 0, 0, 1000, 1000}, {3, 5, 10, 1000, 0},
                        {10, 5, 10, 1000, 0},  {6, 5, 0, 1000, 100}};
    for (const Row& r : rows)
        EXPECT_EQ(OlderDataImport::StageWeight(r.stage, r.done, r.total, r.size), r.weight) << r.stage;
}

}  // namespace
}  // namespace ZEL::test
