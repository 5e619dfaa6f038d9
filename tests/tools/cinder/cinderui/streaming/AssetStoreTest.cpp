/*
 * Exercises AssetStore against real files in a temporary folder: opening scans for three-digit
 * store files, PlaceAsset finds or makes room for an asset, ReleaseAssetEntry followed by
 * RebuildAssetList frees it, and InvalidateStore checks entries against the assets the run wants.
 * Each test writes file images built by StoreFileSpec and drives the store through OpenStore, then
 * optionally SetRecovery and PrepareAssetRecovery, then InvalidateStore. It checks the outcome in
 * three places: the files' raw bytes, the recording host's asset map and statistics, and the
 * recorded log. As the offsets below show, a file starts with a 65,536-byte directory holding a
 * 20-byte header and then 44-byte entries, and the asset regions come after it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "StoreTestSupport.h"
#include "cinder/cinderui/streaming/AssetStore.h"
#include "cinder/cinderui/streaming/StreamingHex.h"
#include "support/RecordingLogger.h"
#include "support/TempFolder.h"

namespace ZEL {
namespace {

using store_test::Digest;
using store_test::EntrySpec;
using store_test::Get32;
using store_test::Sha1;
using store_test::StoreFileSpec;

// m_host is declared before m_store, so it is constructed before the store that is given it. The
// store is pointed at the empty assets folder before any test opens it.
class AssetStoreTest : public testing::Test {
protected:
    AssetStoreTest() : m_assets(m_folder / "assets"), m_store(m_host)
    {
        std::filesystem::create_directories(m_assets);
        m_store.SetFolder(m_assets);
    }

    // Going through AssetStore::FileName keeps the test's paths identical to the store's for any
    // index.
    std::string Path(uint32_t index) const { return AssetStore::FileName(m_assets, index); }
    void WriteFile(uint32_t index, const std::string& bytes) const
    {
        // The path is cut back to the name after the assets folder and its separator, because
        // TempFolder::Write takes a name relative to the temporary folder.
        m_folder.Write("assets/" + std::string(Path(index)).substr(m_assets.size() + 1), bytes);
    }
    std::string ReadFile(uint32_t index) const { return test::TempFolder::Read(Path(index)); }
    // Only an exact match of a whole log line counts; a line that merely contains the text does
    // not.
    bool Logged(const std::string& text) const
    {
        for (const test::RecordingLogger::Line& line : m_log->lines)
            if (line.text == text)
                return true;
        return false;
    }
    // Places an asset by id and gives (file, entry).
    std::pair<WadFile*, WadEntry*> Place(uint64_t id, uint32_t size)
    {
        // Each id gets its own digest from its decimal text; no data is written for the asset
        // here.
        const std::string sha1 = Sha1(std::to_string(id));
        WadFile* file = nullptr;
        WadEntry* entry = nullptr;
        // This uses EXPECT because ASSERT cannot be used in a function that returns a value. On
        // failure the test goes on with whatever PlaceAsset left in the two pointers.
        EXPECT_TRUE(m_store.PlaceAsset(id, size, 0, Digest(sha1), file, entry)) << id;
        return {file, entry};
    }
    // A state in the run's asset map for the id.
    AssetState& Want(uint64_t id) { return m_host.assets[id]; }
    // assets.001 as MixedFile describes it, the complete entry's data in place; the run wants
    // assets 1 and 2 but not 3. Returns the file's bytes.
    std::string WriteMixedFile();

    test::TempFolder m_folder;
    test::ScopedRecordingLogger m_log;
    std::string m_assets;
    store_test::RecordingHost m_host;
    AssetStore m_store;
};

// The pool holds the 999 indices 001 to 999, with the lowest at the back; the first new file takes
// that one.
TEST_F(AssetStoreTest, AnEmptyFolderHasNoFilesAndTheFirstPlacementCreatesAssets001)
{
    ASSERT_TRUE(m_store.OpenStore(false));
    EXPECT_TRUE(m_store.GetFiles().empty());
    ASSERT_EQ(999u, m_store.GetIndexPool().size());
    EXPECT_EQ(1u, m_store.GetIndexPool().back());

    auto [file, entry] = Place(0x1122334455667788ull, 500);
    ASSERT_NE(nullptr, file);
    EXPECT_EQ(Path(1), file->path);
    EXPECT_TRUE(Logged("Created new WAD file " + Path(1)));
    const std::string bytes = ReadFile(1);
    // The region is part of the file before its data is written (a hole until then), so that a
    // run that ends in between leaves no entry past the file's end.
    ASSERT_EQ(66036u, bytes.size());
    // 66,036 is the 65,536-byte directory plus the 500-byte region, and the region reads as zeros
    // until it is written.
    EXPECT_EQ(std::string(500, '\0'), bytes.substr(65536));
    EXPECT_EQ(std::string("ZEAD\x01\x00\x00\x00\x14\x00\x00\x00\xD1\x05\x00\x00\x01\x00\x00\x00", 20),
              bytes.substr(0, 20));
    // Entry 0 starts at byte 20. It holds the id in little-endian order, the data offset 65,536
    // (00 00 01 00), the size 500 (F4 01), a bytes-written count of zero, a four-byte link that is
    // zero here, and the 20-byte SHA-1 last.
    EXPECT_EQ(std::string("\x88\x77\x66\x55\x44\x33\x22\x11\x00\x00\x01\x00\xF4\x01\x00\x00\x00\x00\x00\x00\x00\x00"
                          "\x00\x00",
                          24) +
                  Sha1(std::to_string(0x1122334455667788ull)),
              bytes.substr(20, 44));
    EXPECT_EQ(66036u, file->fileEnd);
    EXPECT_EQ(1u, file->usedEntries);

    // The producer writes the data, then publishes it.
    const std::string data = test::PatternBytes(500, 3);
    ASSERT_TRUE(file->WriteAt(entry->GetDataOffset(), data.data(), data.size()));
    entry->PublishBytesWritten(500);
    const std::string after = ReadFile(1);
    EXPECT_EQ(data, after.substr(65536));
    // Byte 20 + 16 is entry 0's bytes-written field. It reaches 500 only through
    // PublishBytesWritten, after the data is already in place.
    EXPECT_EQ(500u, Get32(after, 20 + 16));
}

TEST_F(AssetStoreTest, PlacingAnAssetStateKeepsItsStoreFormAndSetsItsPlace)
{
    // A manifest row (asset id 0x0102..08, LZMA2 in the PAK, zlib in the store).
    AssetManifest::AssetEntry row{};
    const uint8_t id[8] = {8, 7, 6, 5, 4, 3, 2, 1};
    std::memcpy(row.bytes, id, 8);
    row.bytes[12] = 1;     // PAK offset 1
    row.bytes[29] = 0x12;  // compression byte
    AssetState& asset = Want(0x0102030405060708ull);
    asset.primaryRecord = &row;
    ASSERT_TRUE(m_store.OpenStore(false));
    const std::string sha1 = Sha1("stored bytes");
    // The id and compression come from the manifest row and the size is the 12 passed in.
    // PlaceAsset also sets storeEntry and storeFile on the state, which the following checks read.
    ASSERT_TRUE(m_store.PlaceAsset(asset, row, 12, Digest(sha1)));
    ASSERT_TRUE(asset.IsStored());
    EXPECT_EQ(0x0102030405060708ull, asset.storeEntry->GetAssetId());
    EXPECT_EQ(1, asset.storeEntry->GetCompression());
    EXPECT_EQ(12u, asset.storeEntry->GetSize());
    EXPECT_EQ(Path(1), asset.storeFile->path);
}

TEST_F(AssetStoreTest, AMissingFolderIsAStoreWithoutFiles)
{
    m_store.SetFolder(m_folder / "nowhere");
    // A missing folder is not an error and produces no coded log line.
    EXPECT_TRUE(m_store.OpenStore(false));
    EXPECT_TRUE(m_store.GetFiles().empty());
    EXPECT_TRUE(m_log->Codes().empty());
}

TEST_F(AssetStoreTest, OnlyThreeDigitIndicesOpenAndNewFilesTakeTheLowestFreeIndices)
{
    // Only regular files named assets.NNN, with NNN from 001 to 999, are opened. The other names
    // are ignored and left on disk, as the last two checks show.
    WriteFile(3, StoreFileSpec{}.Bytes());
    WriteFile(7, StoreFileSpec{}.Bytes());
    m_folder.Write("assets/assets.000", StoreFileSpec{}.Bytes());
    m_folder.Write("assets/assets.01x", StoreFileSpec{}.Bytes());
    m_folder.Write("assets/assets.0001", StoreFileSpec{}.Bytes());
    std::filesystem::create_directories(m_assets + "/assets.004");
    ASSERT_TRUE(m_store.OpenStore(false));
    ASSERT_EQ(2u, m_store.GetFiles().size());
    EXPECT_EQ(Path(3), m_store.GetFiles()[0]->path);
    EXPECT_EQ(Path(7), m_store.GetFiles()[1]->path);
    EXPECT_TRUE(Logged("Found existing WAD file " + Path(3)));

    // assets.004 is a folder: its name is taken, so the index is skipped.
    std::vector<std::string> created;
    // Indices 3 and 7 are held by open files and 4 by a folder, so the five free indices in order
    // are 1, 2, 5, 6 and 8.
    for (int i = 0; i < 5; ++i) {
        WadFile* file = m_store.CreateWadFile();
        ASSERT_NE(nullptr, file);
        created.push_back(file->path.substr(m_assets.size() + 1));
    }
    EXPECT_EQ((std::vector<std::string>{"assets.001", "assets.002", "assets.005", "assets.006", "assets.008"}),
              created);
    EXPECT_TRUE(std::filesystem::exists(m_assets + "/assets.000"));
    EXPECT_TRUE(std::filesystem::exists(m_assets + "/assets.01x"));
}

TEST_F(AssetStoreTest, AFileShorterThanTheDirectoryIsInvalidAndAWorkerDeletesIt)
{
    // 65,535 is one byte short of the empty spec's 65,536-byte image, which is just the directory.
    WriteFile(1, std::string(65535, '\0'));
    std::string exact = StoreFileSpec{}.Bytes();
    WriteFile(2, exact);

    ASSERT_TRUE(m_store.OpenStore(true));
    const test::RecordingLogger::Line* line = m_log->Find(3112);
    ASSERT_NE(nullptr, line);
    EXPECT_EQ("Found invalid WAD file " + Path(1) + " of size 65535 bytes.", line->text);
    EXPECT_EQ(0, line->systemError);
    EXPECT_TRUE(std::filesystem::exists(Path(1))) << "read-only never deletes";
    EXPECT_EQ(1u, m_host.statistics.invalidWadFileCount);
    m_store.Close();

    // The read-only open counted the invalid file once; the writable open counts it again before
    // deleting it, which brings the count to 2.
    ASSERT_TRUE(m_store.OpenStore(false));
    EXPECT_FALSE(std::filesystem::exists(Path(1)));
    EXPECT_TRUE(Logged("Deleted invalid WAD file " + Path(1) + "."));
    ASSERT_EQ(1u, m_store.GetFiles().size());
    EXPECT_EQ(Path(2), m_store.GetFiles()[0]->path);
    EXPECT_EQ(2u, m_host.statistics.invalidWadFileCount);
    // The index of the deleted file is free again.
    auto [file, entry] = Place(1, 70000);
    EXPECT_EQ(Path(2), file->path) << "a region is appended to a file with room first";
    EXPECT_EQ(Path(1), m_store.CreateWadFile()->path);
}

TEST_F(AssetStoreTest, BestFitTakesTheSmallestBlockThatHoldsTheAssetAndAppendsWhenNoneDoes)
{
    // Regions at 65,536 (100), 66,636 (50) and 67,286 (10): gaps of 1,000 and 600 bytes.
    StoreFileSpec spec;
    // Gaps: 65,636 to 66,636 is 1,000 bytes and 66,686 to 67,286 is 600 bytes. The last region
    // ends exactly at the file size, 67,296.
    spec.size = 67296;
    spec.entries = {{.index = 0, .assetId = 1, .offset = 65536, .size = 100, .written = 100},
                    {.index = 1, .assetId = 2, .offset = 66636, .size = 50, .written = 50},
                    {.index = 2, .assetId = 3, .offset = 67286, .size = 10, .written = 10}};
    spec.Link();
    WriteFile(1, spec.Bytes());
    WriteFile(2, StoreFileSpec{}.Bytes());
    ASSERT_TRUE(m_store.OpenStore(false));
    ASSERT_EQ(2u, m_store.GetFreeBlocks().size()) << "two gaps in assets.001, nothing in the empty assets.002";

    // 500 fits both gaps, and best fit takes the smaller 600-byte one from its start at 66,686.
    // The entry goes to index 3, the first one after the used 0 to 2.
    auto [file, entry] = Place(10, 500);
    EXPECT_EQ(Path(1), file->path);
    EXPECT_EQ(66686u, entry->GetDataOffset()) << "the 600-byte block, at its start";
    EXPECT_EQ(3u, file->GetDirectory().IndexOf(*entry));

    // 1,200 fits neither the 1,000-byte gap nor the 100 bytes left of the 600, so it is appended
    // at 67,296 and fileEnd becomes 67,296 + 1,200 = 68,496.
    auto appended = Place(11, 1200);
    EXPECT_EQ(Path(1), appended.first->path) << "the first file with a free entry and room";
    EXPECT_EQ(67296u, appended.second->GetDataOffset());
    EXPECT_EQ(68496u, appended.first->fileEnd);

    // 66,686 + 500 = 67,186: the remainder of the split block.
    auto rest = Place(12, 100);
    EXPECT_EQ(67186u, rest.second->GetDataOffset()) << "the 100 bytes left of the 600-byte block";
    // This fills the 1,000-byte gap exactly, which leaves no gaps in the file.
    auto big = Place(13, 1000);
    EXPECT_EQ(65636u, big.second->GetDataOffset());

    // With every gap filled, the used size equals the total: 68,496 for assets.001 plus 65,536 for
    // the empty assets.002.
    StreamingStatistics statistics;
    m_store.FillStatistics(statistics);
    EXPECT_EQ(2u, statistics.wadFileCount);
    EXPECT_EQ(0u, statistics.wadFileGapCount);
    EXPECT_EQ(68496u + 65536u, statistics.totalWadFileSize);
    EXPECT_EQ(statistics.totalWadFileSize, statistics.usedWadFileSize);
}

TEST_F(AssetStoreTest, AFileNearTheSizeLimitTakesWhatStillFitsThenANewFileIsCreated)
{
    WriteFile(1, StoreFileSpec{}.Bytes());
    // resize_file extends the file without writing, so everything past the directory is one free
    // block up to 153,599,000.
    std::filesystem::resize_file(Path(1), 153599000);  // sparse
    ASSERT_TRUE(m_store.OpenStore(false));
    m_store.Close();
    ASSERT_TRUE(m_store.OpenStore(false));
    // The tail of the file is one free block; take it, then ask for more.
    auto tail = Place(1, 153599000 - 65536);
    EXPECT_EQ(Path(1), tail.first->path);
    auto last = Place(2, 1000);
    EXPECT_EQ(Path(1), last.first->path) << "153,599,000 + 1,000 is exactly the limit";
    EXPECT_EQ(153600000u, last.first->fileEnd);
    // One more byte would pass the 153,600,000 limit, so a new assets.002 takes it at the start of
    // its region area.
    auto next = Place(3, 1);
    EXPECT_EQ(Path(2), next.first->path);
    EXPECT_EQ(65536u, next.second->GetDataOffset());
}

TEST_F(AssetStoreTest, AFullFileDropsItsFreeBlocksAndAReleaseMakesRoomAgain)
{
    ASSERT_TRUE(m_store.OpenStore(false));
    std::vector<std::pair<WadFile*, WadEntry*>> places;
    // 1,489 entries fill the directory exactly: 20 + 1,489 × 44 = 65,536.
    for (uint64_t id = 1; id <= 1489; ++id)
        places.push_back(Place(id, 10));
    WadFile* first = places[0].first;
    EXPECT_EQ(1489u, first->usedEntries);
    EXPECT_TRUE(Logged("WAD file " + Path(1) + " is now full."));
    // A block left in the full file would be offered again; none is.
    m_store.ReleaseAssetEntry(*places[5].first, *places[5].second);
    m_store.RebuildAssetList(*first);
    auto reused = Place(5000, 40);
    EXPECT_EQ(Path(1), reused.first->path) << "the released entry takes the asset, appended";
    EXPECT_EQ(5u, reused.first->GetDirectory().IndexOf(*reused.second));
    // assets.001 is full again and its free blocks are dropped. The leftover 10 bytes are not
    // offered, so this asset goes to a new assets.002.
    auto elsewhere = Place(5001, 10);
    EXPECT_EQ(Path(2), elsewhere.first->path);
    // Only the release counts as an invalidated asset; the placements do not.
    EXPECT_EQ(1u, m_host.statistics.invalidatedAssetCount);
}

TEST_F(AssetStoreTest, ReleaseReturnsTheRegionAndAnEqualAssetReusesIt)
{
    ASSERT_TRUE(m_store.OpenStore(false));
    auto a = Place(1, 300);
    auto b = Place(2, 300);
    auto c = Place(3, 300);
    // The offset is saved before the release, because the entry may be cleared after it.
    const uint32_t offset = b.second->GetDataOffset();
    m_store.ReleaseAssetEntry(*b.first, *b.second);
    m_store.RebuildAssetList(*b.first);
    // usedEntries drops from 3 to 2 once the release is rebuilt into the list.
    EXPECT_EQ(2u, a.first->usedEntries);
    auto d = Place(4, 300);
    // An equal size takes b's freed region exactly, at its original offset.
    EXPECT_EQ(offset, d.second->GetDataOffset());
    EXPECT_EQ(1u, d.first->GetDirectory().IndexOf(*d.second)) << "the lowest free entry";
    (void)c;
}

// Entries of one file: a complete known asset, a partial known one, a complete unknown one.
StoreFileSpec MixedFile(const std::string& content)
{
    // The regions are back to back, 100 bytes each, for a file size of 65,836. Entry 1 has 40 of
    // 100 bytes written, and entry 2 is complete for asset 3.
    StoreFileSpec spec;
    spec.size = 65536 + 3 * 100;
    spec.entries = {{.index = 0, .assetId = 1, .offset = 65536, .size = 100, .written = 100, .sha1 = Sha1(content)},
                    {.index = 1, .assetId = 2, .offset = 65636, .size = 100, .written = 40},
                    {.index = 2, .assetId = 3, .offset = 65736, .size = 100, .written = 100}};
    spec.Link();
    return spec;
}

std::string AssetStoreTest::WriteMixedFile()
{
    const std::string content = test::PatternBytes(100, 9);
    std::string bytes = MixedFile(content).Bytes();
    // Only entry 0's region gets the content its digest was taken from.
    store_test::PutRegion(bytes, 65536, content);
    WriteFile(1, bytes);
    // States exist only for ids 1 and 2, so asset 3's entry counts as outdated.
    Want(1);
    Want(2);
    return bytes;
}

TEST_F(AssetStoreTest, StartUpBindsCompleteEntriesAndReleasesPartialAndOutdatedOnes)
{
    WriteMixedFile();
    ASSERT_TRUE(m_store.OpenStore(false));
    ASSERT_TRUE(m_store.InvalidateStore(false));

    EXPECT_EQ(m_store.GetFiles()[0], m_host.assets[1].storeFile);
    EXPECT_EQ(65536u, m_host.assets[1].storeEntry->GetDataOffset());
    ASSERT_EQ(1u, m_host.assets[1].receivedRanges.size());
    EXPECT_EQ(100u, m_host.assets[1].receivedRanges[0].second);
    EXPECT_FALSE(m_host.assets[2].IsStored());
    // Ids are logged as the hex of their little-endian bytes, so asset 2 reads 0200000000000000.
    EXPECT_TRUE(Logged("Invalidating entry for partially downloaded asset 0200000000000000 in WAD file " + Path(1) +
                       " (40 of 100 bytes written)."));
    EXPECT_TRUE(Logged("Invalidating entry for outdated asset 0300000000000000 in WAD file " + Path(1)));
    EXPECT_TRUE(Logged("Found WAD file " + Path(1) +
                       " with 1 valid assets, 1 outdated assets, 1 partially-written assets and 0 corrupt assets."));
    EXPECT_EQ(1u, m_host.statistics.partialAssetCount);
    EXPECT_EQ(1u, m_host.statistics.outdatedAssetCount);
    // Two were invalidated: one partial and one outdated.
    EXPECT_EQ(2u, m_host.statistics.invalidatedAssetCount);
    EXPECT_EQ(1u, m_store.GetFiles()[0]->usedEntries);

    const std::string after = ReadFile(1);
    // The list head at byte 16 is one-based, so 1 names entry 0, the only entry left.
    EXPECT_EQ(1u, Get32(after, 16)) << "the list is entry 1 alone";
    // The 88 bytes from byte 64 are entries 1 and 2, both zeroed.
    EXPECT_EQ(std::string(88, '\0'), after.substr(20 + 44, 88)) << "both entries cleared on disk";
    // The two freed regions are adjacent but are counted as separate free blocks.
    EXPECT_EQ(2u, m_store.GetFreeBlocks().size()) << "their regions are free";
}

TEST_F(AssetStoreTest, WithoutInvalidationPartialAndOutdatedEntriesStayAndCountAsValid)
{
    const std::string bytes = WriteMixedFile();
    // With invalidation off, the partial and outdated entries are neither cleared nor counted as
    // such.
    m_store.SetInvalidation(false);
    ASSERT_TRUE(m_store.OpenStore(false));
    ASSERT_TRUE(m_store.InvalidateStore(false));
    EXPECT_TRUE(Logged("Found WAD file " + Path(1) +
                       " with 3 valid assets, 0 outdated assets, 0 partially-written assets and 0 corrupt assets."));
    // The file is unchanged byte for byte.
    EXPECT_EQ(bytes, ReadFile(1));
    EXPECT_FALSE(m_host.assets[2].IsStored()) << "a partial entry is never a store place";
}

TEST_F(AssetStoreTest, ReadOnlyNeverWritesDeletesOrRepairs)
{
    const std::string content = test::PatternBytes(100, 9);
    std::string good = MixedFile(content).Bytes();
    // The region's bytes no longer match entry 0's digest.
    store_test::PutRegion(good, 65536, test::PatternBytes(100, 10));  // corrupt data
    WriteFile(1, good);
    StoreFileSpec broken = MixedFile(content);
    // A head of 3000 makes assets.002's list invalid, so the whole file is rejected.
    broken.head = 3000;
    WriteFile(2, broken.Bytes());
    // 100 bytes is shorter than the directory, so assets.003 is invalid.
    WriteFile(3, std::string(100, 'x'));
    Want(1);
    Want(2);
    m_store.SetRecovery(true);
    ASSERT_TRUE(m_store.OpenStore(true));
    ASSERT_EQ(1u, m_store.GetFiles().size()) << "the broken list makes assets.002 invalid";
    m_store.PrepareAssetRecovery();
    ASSERT_TRUE(m_store.InvalidateStore(true));
    EXPECT_FALSE(m_host.assets[1].IsStored()) << "a corrupt asset loses its place";
    EXPECT_EQ(good, ReadFile(1));
    EXPECT_EQ(broken.Bytes(), ReadFile(2));
    EXPECT_EQ(std::string(100, 'x'), ReadFile(3));
    // assets.002 and assets.003 are the two invalid files. assets.001 stays open, and its corrupt
    // data costs only asset 1 its place.
    EXPECT_EQ(2u, m_host.statistics.invalidWadFileCount);
    EXPECT_EQ(0u, m_host.statistics.corruptWadFileCount);
}

TEST_F(AssetStoreTest, AWorkerRepairsADamagedListOnDisk)
{
    StoreFileSpec broken = MixedFile("x");
    // With one-based links, a link of 3 on entry 2 points that entry at itself.
    broken.entries[2].next = 3;  // a loop
    WriteFile(1, broken.Bytes());
    ASSERT_TRUE(m_store.OpenStore(false));
    ASSERT_EQ(1u, m_store.GetFiles().size());
    EXPECT_TRUE(Logged("Asset linked list in WAD file " + Path(1) + " is corrupt. Loop detected at index 3."));
    EXPECT_TRUE(Logged("Rebuilding asset linked list in WAD file " + Path(1) + "."));
    EXPECT_EQ(1u, m_host.statistics.corruptWadFileCount);
    const std::string after = ReadFile(1);
    // The rebuilt list runs from the highest entry down. The head is 3 (entry 2), entry 2 links to
    // 2 and entry 1 links to 1; each link is the low 16 bits 20 bytes into its entry.
    EXPECT_EQ(3u, Get32(after, 16));
    EXPECT_EQ(2u, Get32(after, 20 + 2 * 44 + 20) & 0xFFFF);
    EXPECT_EQ(1u, Get32(after, 20 + 44 + 20) & 0xFFFF);
}

TEST_F(AssetStoreTest, RecoveryHashesInChunksAndReleasesACorruptRegion)
{
    // 2,621,440 is 2.5 × 1,048,576. With 1 MiB chunks, the big asset hashes in three steps, the
    // last being 524,295 bytes.
    const std::string big = test::PatternBytes(2621440 + 7, 1);  // two full chunks and a part
    const std::string small = test::PatternBytes(1000, 2);
    StoreFileSpec spec;
    spec.size = 65536 + big.size() + small.size();
    // Entry 0 holds the higher offset, so hashing in entry order would take the small asset first.
    spec.entries = {{.index = 0,
                     .assetId = 7,
                     .offset = static_cast<uint32_t>(65536 + big.size()),
                     .size = 1000,
                     .written = 1000,
                     .sha1 = Sha1(small)},
                    {.index = 1,
                     .assetId = 8,
                     .offset = 65536,
                     .size = static_cast<uint32_t>(big.size()),
                     .written = static_cast<uint32_t>(big.size()),
                     .sha1 = Sha1(big)}};
    spec.Link();
    std::string bytes = spec.Bytes();
    store_test::PutRegion(bytes, 65536, big);
    // The small region gets different bytes from the ones its digest was taken from.
    store_test::PutRegion(bytes, 65536 + big.size(), test::PatternBytes(1000, 3));  // not `small`
    WriteFile(1, bytes);
    Want(7);
    Want(8);
    m_store.SetRecovery(true);
    ASSERT_TRUE(m_store.OpenStore(false));
    m_store.PrepareAssetRecovery();
    EXPECT_EQ(std::vector<uint32_t>{9}, m_host.phases);
    EXPECT_TRUE(Logged("Asset recovery started."));
    // The total is the sum of both written sizes, fixed before any hashing starts.
    EXPECT_EQ(big.size() + 1000, m_host.statistics.totalRecoverySize);
    ASSERT_TRUE(m_store.InvalidateStore(false));

    EXPECT_TRUE(m_host.assets[8].IsStored());
    EXPECT_FALSE(m_host.assets[7].IsStored());
    EXPECT_TRUE(Logged("Invalidating entry for corrupt asset 0700000000000000 in WAD file " + Path(1) +
                       " (computed hash " + DigestToHex(Digest(Sha1(test::PatternBytes(1000, 3)))) +
                       " doesn't match expected hash " + DigestToHex(Digest(Sha1(small))) + ")"));
    EXPECT_EQ(2u, m_host.statistics.verifiedAssetCount);
    EXPECT_EQ(1u, m_host.statistics.corruptAssetCount);
    EXPECT_TRUE(Logged("Found WAD file " + Path(1) +
                       " with 1 valid assets, 0 outdated assets, 0 partially-written assets and 1 corrupt assets."));
    // Ascending offsets: the big region's three chunks first, then the small one.
    ASSERT_EQ(4u, m_host.progress.size());
    EXPECT_EQ(1048576u, m_host.progress[0].bytesDone);
    EXPECT_EQ(big.size(), m_host.progress[2].bytesDone);
    EXPECT_EQ(big.size() + 1000, m_host.progress[3].bytesDone);
    EXPECT_DOUBLE_EQ(100.0, m_host.progress[3].percent);
    // The host is polled once per chunk, matching the four reports.
    EXPECT_EQ(4, m_host.polls);
    const std::string after = ReadFile(1);
    // The head of 2 names entry 1, the big asset. The corrupt entry 0's offset field at byte 28 is
    // zero.
    EXPECT_EQ(2u, Get32(after, 16));
    EXPECT_EQ(0u, Get32(after, 20 + 8)) << "the corrupt entry is cleared";
}

TEST_F(AssetStoreTest, ACancelInTheMiddleOfAnAssetLeavesItsPlace)
{
    // At 2 MiB plus one byte the asset needs three chunks. Cancelling after the first means its
    // wrong digest is never found, so neither the state nor the file changes.
    const std::string big = test::PatternBytes(2097152 + 1, 1);
    StoreFileSpec spec;
    spec.size = 65536 + big.size();
    spec.entries = {{.index = 0,
                     .assetId = 8,
                     .offset = 65536,
                     .size = static_cast<uint32_t>(big.size()),
                     .written = static_cast<uint32_t>(big.size()),
                     .sha1 = std::string(20, '\x01')}};
    spec.Link();
    std::string bytes = spec.Bytes();
    store_test::PutRegion(bytes, 65536, big);
    WriteFile(1, bytes);
    Want(8);
    m_store.SetRecovery(true);
    m_host.cancelAfterProgress = 1;
    ASSERT_TRUE(m_store.OpenStore(false));
    m_store.PrepareAssetRecovery();
    ASSERT_TRUE(m_store.InvalidateStore(false));
    EXPECT_TRUE(m_host.assets[8].IsStored());
    EXPECT_EQ(bytes, ReadFile(1));
}

TEST_F(AssetStoreTest, AnUnreadableRegionFailsTheAssetButKeepsTheEntry)
{
    // The region ends inside the file at the check, and the file is cut short before recovery.
    StoreFileSpec spec;
    spec.size = 65536 + 5000;
    spec.entries = {{.index = 0, .assetId = 8, .offset = 65536, .size = 5000, .written = 5000}};
    spec.Link();
    WriteFile(1, spec.Bytes());
    Want(8);
    m_store.SetRecovery(true);
    ASSERT_TRUE(m_store.OpenStore(false));
    // The file is cut after the open, so recovery finds only 10 of the 5,000 bytes it expects.
    std::filesystem::resize_file(Path(1), 65536 + 10);
    m_store.PrepareAssetRecovery();
    ASSERT_TRUE(m_store.InvalidateStore(false));
    ASSERT_NE(nullptr, m_log->Find(3252));
    EXPECT_FALSE(m_host.assets[8].IsStored());
    // Entry 0's offset field still reads 65,536.
    EXPECT_EQ(65536u, Get32(ReadFile(1), 20 + 8)) << "the entry stays";
}

TEST_F(AssetStoreTest, NoFreeIndexLeftFailsThePlacement)
{
    ASSERT_TRUE(m_store.OpenStore(false));
    // Every index is taken by something that is not a store file.
    for (uint32_t index = 1; index <= 999; ++index)
        std::filesystem::create_directory(Path(index));
    WadFile* file = nullptr;
    WadEntry* entry = nullptr;
    const std::string sha1 = Sha1("x");
    // Every index's name is taken by a directory, and such names are skipped as assets.004 was
    // above, so there is no index left for a new file.
    EXPECT_FALSE(m_store.PlaceAsset(1, 10, 0, Digest(sha1), file, entry));
    const test::RecordingLogger::Line* line = m_log->Find(3198);
    ASSERT_NE(nullptr, line);
    EXPECT_EQ("Couldn't create WAD file. No WAD indices available.", line->text);
}

}  // namespace
}  // namespace ZEL
