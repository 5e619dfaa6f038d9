/*
 * Tests AssetMap, which reads a depot manifest into per-asset states, decides which records a run
 * needs and chooses which PAKs to download. Hand-built rows check TargetBytes and NeedsDownload
 * directly. The fixture writes a real manifest with StreamingDepotBuilder, loads it with
 * InitializeManifest, and then drives SelectPaks, QueueNonCorePaks or PrepareDownloads.
 * SelectionHost plays the run: it records each pause, resume, issue, reset and progress call as a
 * string, so tests can assert the exact order of those calls. Cancellation and the disk-space
 * answer come from fields that a test sets first, and Logged matches whole log lines to check the
 * counts and sizes the map prints.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "StoreTestSupport.h"
#include "cinder/cinderui/streaming/AssetMap.h"
#include "cinder/cinderui/streaming/AssetStore.h"
#include "cinder/cinderui/streaming/LanguageCode.h"
#include "cinder/cinderui/streaming/StreamingHex.h"
#include "cinder/cinderui/streaming/StreamingStatistics.h"
#include "support/RecordingLogger.h"
#include "support/StreamingDepotBuilder.h"
#include "support/TempFolder.h"
#include "text/FormatText.h"

namespace ZEL {
namespace {

using Record = AssetManifest::AssetEntry;
using test::DepotAsset;

// An asset row written byte by byte: id, offset, stored and full size, PAK, flags,
// compression byte, priority, language.
Record Row(uint64_t id, uint32_t offset, uint32_t stored, uint32_t full, uint8_t compression, uint8_t priority = 1,
           uint8_t language = 0, uint8_t flags = 0)
{
    Record row{};
    // Unwritten bytes stay zero. The 64-bit id is split into its low and high 32-bit halves at
    // offsets 0 and 4.
    std::string bytes(52, '\0');
    store_test::Put32(bytes, 0, static_cast<uint32_t>(id));
    store_test::Put32(bytes, 4, static_cast<uint32_t>(id >> 32));
    store_test::Put32(bytes, 12, offset);
    store_test::Put32(bytes, 16, stored);
    store_test::Put32(bytes, 20, full);
    bytes[28] = static_cast<char>(flags);
    bytes[29] = static_cast<char>(compression);
    bytes[30] = static_cast<char>(priority);
    bytes[31] = static_cast<char>(language);
    std::memcpy(row.bytes, bytes.data(), 52);
    return row;
}

// One TargetBytes case: a compression byte for a row with 1001 stored and 5000 full bytes, and the
// byte count expected back.
struct TargetRow {
    uint8_t compression;  // high nibble: store form, low nibble: form in the PAK
    uint64_t expected;
};

class TargetBytes : public testing::TestWithParam<TargetRow> {};

TEST_P(TargetBytes, FollowTheCompressionNibbles)
{
    const Record row = Row(1, 100, 1001, 5000, GetParam().compression);
    EXPECT_EQ(GetParam().expected, AssetMap::TargetBytes(row));
}

// With store form 0 the result is the full size, 5000. Store form 1 over PAK form 2 scales the
// stored size by 1.35 and truncates. Every other pairing keeps the stored 1001 bytes.
INSTANTIATE_TEST_SUITE_P(Rows, TargetBytes,
                         testing::Values(TargetRow{0x00, 5000}, TargetRow{0x01, 5000}, TargetRow{0x02, 5000},
                                         TargetRow{0x12, 1351},  // 1001 x 1.35 = 1351.35
                                         TargetRow{0x11, 1001}, TargetRow{0x10, 1001}, TargetRow{0x22, 1001},
                                         TargetRow{0x21, 1001}, TargetRow{0x20, 1001}));

// The run as the selection sees it.
class SelectionHost : public PakSelectionHost {
public:
    bool IsCancelled() const override { return cancelled; }
    StreamingStatistics& GetStatistics() override { return statistics; }
    // Keeps the byte count the map asks for so tests can check the disk estimate, and answers with
    // diskOk; false makes SelectPaks fail.
    bool CheckDiskSpace(uint64_t required) override
    {
        requiredBytes = required;
        return diskOk;
    }
    void PauseDownloads() override { events.push_back("pause"); }
    void ResumeDownloads() override { events.push_back("resume"); }
    // Recorded as name@priority; the tests below see 250 for core PAKs and 200 for non-core ones.
    void IssuePakDownload(PakState& pak, uint8_t priority) override
    {
        events.push_back(pak.name + "@" + std::to_string(priority));
    }
    void ResetPakProgress(uint64_t total) override { events.push_back("reset " + std::to_string(total)); }
    void SendProgressAndStatus(bool forced) override { events.push_back(forced ? "progress!" : "progress"); }
    void SendNonCorePhase() override { events.push_back("phase 11"); }
    // Fixed at 2; QueueNonCorePaks prints this count in its log line.
    uint32_t GetCorePaksDone() const override { return 2; }
    // A nonzero value makes selection log every selected asset, as the core PAK test checks.
    int32_t GetAnalyzePatch() override { return analyze; }

    bool cancelled = false;
    bool diskOk = true;
    int32_t analyze = 0;
    uint64_t requiredBytes = 0;
    StreamingStatistics statistics;
    std::vector<std::string> events;
};

TEST(AssetMapNeeds, LanguagePriorityPrimaryRecordAndStorePlace)
{
    SelectionHost host;
    AssetMap map(host);
    // All four rows share id 1 and differ only in the priority and language bytes, which are the
    // last two arguments given.
    const Record french = Row(1, 10, 5, 5, 0, 1, 5);
    const Record korean = Row(1, 10, 5, 5, 0, 1, 4);
    const Record every = Row(1, 10, 5, 5, 0, 1, 0);
    const Record notAhead = Row(1, 10, 5, 5, 0, 0, 0);

    AssetState asset;
    asset.primaryRecord = &french;
    asset.otherRecords.push_back(&french);
    map.SetLanguages(0, 0);
    EXPECT_TRUE(map.NeedsDownload(asset)) << "language code 0 takes every asset";
    // The second code is the audio language. A record qualifies when its language equals it or is
    // 0, and the french record matches neither.
    map.SetLanguages(ToLanguageCode("German"), ToLanguageCode("korean"));
    EXPECT_FALSE(map.NeedsDownload(asset)) << "only french records";
    asset.otherRecords.push_back(&korean);
    EXPECT_TRUE(map.NeedsDownload(asset)) << "a record in the audio language";
    asset.otherRecords.clear();
    asset.otherRecords.push_back(&every);
    EXPECT_TRUE(map.NeedsDownload(asset)) << "a record for every language";

    // Priority is read from the primary record alone, whatever the other records say.
    asset.primaryRecord = &notAhead;
    EXPECT_FALSE(map.NeedsDownload(asset)) << "priority 0 is not fetched ahead of time";
    asset.primaryRecord = &every;
    WadFile file;
    asset.storeFile = &file;
    EXPECT_FALSE(map.NeedsDownload(asset)) << "already in the store";
    asset.storeFile = nullptr;

    AssetState copiesOnly;
    // Offset 0 marks a record that is only a copy. FindUsableRecord skips such records and prefers
    // the primary record whenever one is set.
    const Record copy = Row(2, 0, 5, 5, 0);
    const Record fetchable = Row(2, 30, 5, 5, 0);
    copiesOnly.otherRecords.push_back(&copy);
    EXPECT_FALSE(map.NeedsDownload(copiesOnly)) << "no primary record";
    EXPECT_EQ(nullptr, AssetMap::FindUsableRecord(copiesOnly));
    copiesOnly.otherRecords.push_back(&fetchable);
    EXPECT_EQ(&fetchable, AssetMap::FindUsableRecord(copiesOnly));
    copiesOnly.primaryRecord = &every;
    EXPECT_EQ(&every, AssetMap::FindUsableRecord(copiesOnly));
}

TEST(AssetMapNeeds, LanguageNames)
{
    // Matching ignores case; empty, "all" and unknown names all give 0, the code that takes every
    // language.
    EXPECT_EQ(1, ToLanguageCode("English"));
    EXPECT_EQ(3, ToLanguageCode("GERMAN"));
    EXPECT_EQ(7, ToLanguageCode("taiwanese"));
    EXPECT_EQ(0, ToLanguageCode(""));
    EXPECT_EQ(0, ToLanguageCode("all"));
    EXPECT_EQ(0, ToLanguageCode("klingon"));
}

// A depot manifest on disk, built from rows the test adds.
class AssetMapTest : public testing::Test {
protected:
    // m_host is declared before m_map, so it already exists when the map keeps a reference to it.
    AssetMapTest() : m_map(m_host) {}

    uint32_t Pak(const std::string& name) { return m_builder.AddPak(name); }
    uint32_t Asset(uint32_t pak, const std::string& content, uint8_t flags = 0, uint8_t priority = 1,
                   bool fetchable = true)
    {
        DepotAsset asset;
        asset.pak = pak;
        asset.content = content;
        asset.flags = flags;
        asset.priority = priority;
        asset.fetchable = fetchable;
        return m_builder.AddAsset(asset);
    }
    // A failed ASSERT here only returns from Load. The test goes on with an unloaded map, and its
    // later checks then fail.
    void Load()
    {
        std::string error;
        ASSERT_TRUE(m_builder.ComputeRowsOnly(error)) << error;
        m_manifest = m_folder / "assets.manifest";
        ASSERT_TRUE(m_builder.WriteManifest(m_manifest, error)) << error;
        ASSERT_TRUE(m_map.InitializeManifest(m_manifest));
    }
    // Only an exact whole-line match counts; substrings do not.
    bool Logged(const std::string& text) const
    {
        for (const test::RecordingLogger::Line& line : m_log->lines)
            if (line.text == text)
                return true;
        return false;
    }
    std::vector<std::string> Names(const AssetMap::PakList& paks) const
    {
        std::vector<std::string> names;
        for (const PakState* pak : paks)
            names.push_back(pak->name);
        return names;
    }
    // Converts a builder row index to its asset id. Rows with the same content share an id, which
    // the first test relies on to merge them.
    uint64_t Id(uint32_t row) const { return m_builder.assets[row].id; }

    test::TempFolder m_folder;
    test::ScopedRecordingLogger m_log;
    test::StreamingDepotBuilder m_builder;
    std::string m_manifest;
    SelectionHost m_host;
    AssetMap m_map;
};

TEST_F(AssetMapTest, EveryRowOfADownloadedPakEntersTheMapAndTheFirstFetchableRowIsPrimary)
{
    const uint32_t a = Pak("assets/a.pak");
    const uint32_t b = Pak("assets/b.pak");
    const uint32_t copy = Asset(a, "shared", 0, 1, false);  // offset 0: a copy not fetched on its own
    Asset(b, "shared");
    Asset(a, "alone");
    Load();
    // The log counts manifest rows (three), while the map merges the two "shared" rows into one
    // state.
    EXPECT_TRUE(Logged("Initialized manifest " + m_manifest + " with 3 assets."));
    ASSERT_EQ(2u, m_map.GetAssets().size());
    const AssetState* shared = m_map.Find(Id(copy));
    ASSERT_NE(nullptr, shared);
    ASSERT_NE(nullptr, shared->primaryRecord);
    // The row in b is primary because the copy in a has offset 0 and cannot be fetched alone.
    EXPECT_EQ(b, shared->primaryRecord->GetPakIndex());
    ASSERT_EQ(1u, shared->otherRecords.size());
    EXPECT_EQ(0u, shared->otherRecords[0]->GetOffset());
    ASSERT_EQ(2u, m_map.GetPaks().size());
    // PAK states keep manifest order, and each index equals its position.
    EXPECT_EQ("assets/b.pak", m_map.GetPaks()[1].name);
    EXPECT_EQ(1u, m_map.GetPaks()[1].index);
}

TEST_F(AssetMapTest, TheExpansionBudgetAdmitsPaksInManifestOrderUntilHalfIsAllocated)
{
    Pak("assets/core.pak");
    const uint32_t e1 = Pak("ep1_assets/one.pak");
    const uint32_t e2 = Pak("ep1_assets/two.pak");
    const uint32_t e3 = Pak("ep1_assets/three.pak");
    Asset(0, std::string(100, 'c'));
    Asset(e1, test::PatternBytes(300, 1));
    Asset(e2, test::PatternBytes(300, 2));
    const uint32_t late = Asset(e3, test::PatternBytes(300, 3));
    // Budget for expansion 1 at a 0.5 share: half the summed size of the three ep1_assets PAKs;
    // core.pak is outside it.
    m_map.SetExpansionLimit(1, 0.5f);
    Load();
    const uint64_t total = uint64_t{m_builder.paks[e1].size} + m_builder.paks[e2].size + m_builder.paks[e3].size;
    const uint64_t limit = total / 2;
    // one.pak is admitted at 0 allocated; two.pak too, since one alone is below half; three.pak is not.
    EXPECT_EQ(1, m_map.GetPaks()[e1].shouldDownload);
    EXPECT_EQ(1, m_map.GetPaks()[e2].shouldDownload);
    EXPECT_EQ(0, m_map.GetPaks()[e3].shouldDownload);
    EXPECT_TRUE(
        Logged("[Skipping] Setting should download to False for Pak Name ep1_assets/three.pak because we've "
               "already allocated " +
               std::to_string(m_builder.paks[e1].size + m_builder.paks[e2].size) + "/" + std::to_string(limit) +
               " of the total " + std::to_string(total) + " assets"));
    // Rows of a PAK left outside the budget never enter the map, so only core, one and two remain:
    // three assets.
    EXPECT_EQ(nullptr, m_map.Find(Id(late)));
    EXPECT_EQ(3u, m_map.GetAssets().size());
    EXPECT_EQ(1, m_map.GetPaks()[0].shouldDownload) << "not an expansion PAK";
}

TEST_F(AssetMapTest, WithoutAnExpansionLimitEveryPakIsAdmittedSilently)
{
    Pak("ep1_assets/one.pak");
    Asset(0, "x");
    Load();
    EXPECT_EQ(1, m_map.GetPaks()[0].shouldDownload);
    // No limit was set, so no skip line may appear at all.
    for (const test::RecordingLogger::Line& line : m_log->lines)
        EXPECT_EQ(std::string::npos, line.text.find("[Skipping]"));
}

TEST_F(AssetMapTest, DiffPaksComeFirstThenTheMostCandidateBytesAndEachAssetGoesToOnePak)
{
    const uint32_t big = Pak("assets/big.pak");
    const uint32_t patch = Pak("assets/patch_001.pak");
    const uint32_t later = Pak("assets/later.pak");
    const uint32_t tail = Pak("assets/tail.pak");
    // Two assets in both the patch PAK and the larger big PAK; the big PAK has one more.
    for (const char* content : {"first changed asset", "second changed asset"}) {
        Asset(big, content);
        Asset(patch, content);
    }
    const uint32_t own = Asset(big, std::string(500, 'b'));
    // later.pak holds only a copy of an asset big.pak brings; tail.pak one asset of its own.
    Asset(later, std::string(500, 'b'));
    Asset(tail, "t");
    Load();
    // SelectPaks pauses downloads, issues core PAKs (none here), resumes, resets progress to the
    // core total (0) and sends progress.
    ASSERT_TRUE(m_map.SelectPaks());
    // Assignment walks patch_001, big, later, tail; the queue is ordered by mean priority (all
    // 1 here), then by the bytes each PAK brings.
    EXPECT_EQ((std::vector<std::string>{"assets/big.pak", "assets/patch_001.pak", "assets/tail.pak"}),
              Names(m_map.GetNonCorePaks()));
    EXPECT_TRUE(m_map.GetCorePaks().empty());
    // Both patch rows are needed. The first MB figure rounds to 0.00 for these tiny rows; the
    // second is the whole PAK size.
    EXPECT_TRUE(Logged("Selected assets/patch_001.pak to download because it contains 2/2 (0.00MB/" +
                       FormatTextString("{0:F2}", m_builder.paks[patch].size / 1000000.0) +
                       "MB) assets that we need."));
    EXPECT_TRUE(
        Logged("Selected assets/big.pak to download because it contains 1/3 (0.00MB/0.00MB) assets that we need."));
    EXPECT_TRUE(Logged("Selected 0 core PAKs and 3 non-core PAKs to download."));
    // later.pak received nothing and is not queued, but the walk had not ended there: it counts.
    EXPECT_EQ(uint64_t{m_builder.paks[big].size} + m_builder.paks[patch].size + m_builder.paks[later].size +
                  m_builder.paks[tail].size,
              m_host.statistics.selectedPakSize);
    // own is assigned once, to big.pak; the copy in later.pak is not taken again.
    EXPECT_EQ(1, m_map.Find(Id(own))->assigned);
    EXPECT_EQ((std::vector<std::string>{"pause", "resume", "reset 0", "progress"}), m_host.events);
    EXPECT_EQ(uint64_t{m_builder.paks[patch].size} + m_builder.paks[big].size + m_builder.paks[tail].size,
              m_host.statistics.totalNonCoreSize);

    m_host.events.clear();
    // Queueing announces the phase first. It then issues each non-core PAK in queue order at
    // priority 200 between pause and resume, and resets progress to the non-core total.
    m_map.QueueNonCorePaks();
    EXPECT_TRUE(Logged("2 core PAKs have been downloaded. Queueing non-core assets for download."));
    EXPECT_EQ((std::vector<std::string>{"phase 11", "pause", "assets/big.pak@200", "assets/patch_001.pak@200",
                                        "assets/tail.pak@200", "resume",
                                        "reset " + std::to_string(m_host.statistics.totalNonCoreSize), "progress"}),
              m_host.events);
}

TEST_F(AssetMapTest, WithoutNonCorePaksQueueingOnlyAnnouncesThePhase)
{
    Pak("assets/core.pak");
    // Flag 1 makes the asset core, so its PAK goes to the core list and the non-core list stays
    // empty.
    Asset(0, "core", 1);
    Load();
    ASSERT_TRUE(m_map.SelectPaks());
    m_host.events.clear();
    m_map.QueueNonCorePaks();
    EXPECT_EQ(std::vector<std::string>{"phase 11"}, m_host.events);
}

TEST_F(AssetMapTest, EqualCandidateBytesKeepManifestOrderAndTheWalkStopsOnceAllAreAssigned)
{
    const uint32_t first = Pak("assets/first.pak");
    const uint32_t second = Pak("assets/second.pak");
    const uint32_t third = Pak("assets/third.pak");
    Asset(first, "same bytes");
    Asset(second, "same bytes");
    Asset(third, "other stuff");  // 11 bytes, a different asset
    Load();
    ASSERT_TRUE(m_map.SelectPaks());
    // first.pak and second.pak tie; first.pak keeps its place and takes the shared asset.
    // third.pak (11 bytes) outranks both (10 bytes) and is walked first.
    EXPECT_EQ((std::vector<std::string>{"assets/third.pak", "assets/first.pak"}), Names(m_map.GetNonCorePaks()));
    // After first.pak every needed asset is assigned: second.pak is never walked.
    EXPECT_EQ(uint64_t{m_builder.paks[first].size} + m_builder.paks[third].size, m_host.statistics.selectedPakSize);
}

TEST_F(AssetMapTest, OneCoreAssetMakesACorePakAndHigherMeanPriorityGoesFirst)
{
    const uint32_t low = Pak("assets/low.pak");
    const uint32_t high = Pak("assets/high.pak");
    const uint32_t core = Pak("assets/core.pak");
    Asset(low, std::string(900, 'l'), 0, 1);
    // Priority 9 against 1: the higher mean priority puts high.pak ahead of low.pak's 900 bytes.
    Asset(high, "h", 0, 9);
    Asset(core, "core asset", 1, 5);
    Asset(core, "plain asset", 0, 5);
    // Turns on the per-asset selection log lines checked at the end.
    m_host.analyze = 1;
    Load();
    ASSERT_TRUE(m_map.SelectPaks());
    EXPECT_EQ((std::vector<std::string>{"assets/core.pak"}), Names(m_map.GetCorePaks()));
    EXPECT_EQ((std::vector<std::string>{"assets/high.pak", "assets/low.pak"}), Names(m_map.GetNonCorePaks()));
    // Core PAKs are issued inside SelectPaks at priority 250, and progress is reset to the core
    // PAK size.
    EXPECT_EQ((std::vector<std::string>{"pause", "assets/core.pak@250", "resume",
                                        "reset " + std::to_string(m_builder.paks[core].size), "progress"}),
              m_host.events);
    EXPECT_EQ(m_builder.paks[core].size, m_host.statistics.totalCoreSize);
    EXPECT_TRUE(Logged("Queueing assets/core.pak for download."));
    // assets[1] is the one-byte "h" asset in high.pak, printed as 0.00KB.
    EXPECT_TRUE(Logged("  Selected asset " + AssetIdToHex(m_builder.assets[1].id) + " (0.00KB)."));
}

TEST_F(AssetMapTest, TheDiskEstimateCountsTargetBytesAndAFailedCheckSelectsNothing)
{
    const uint32_t pak = Pak("assets/a.pak");
    DepotAsset zlibKept;
    zlibKept.pak = pak;
    // LZMA2 in the PAK but zlib in the store, so its share of the estimate is the stored size
    // times 1.35, the same rule TargetBytes applies.
    zlibKept.content = test::PatternBytes(4000, 4);
    zlibKept.pakForm = test::kFormLzma2;
    zlibKept.storeForm = test::kFormZlib;
    const uint32_t packed = m_builder.AddAsset(zlibKept);
    const uint32_t plain = Asset(pak, std::string(1000, 'p'));
    Load();
    m_host.diskOk = false;
    EXPECT_FALSE(m_map.SelectPaks());
    // Worked sum: truncated storedSize × 1.35 for the packed row, plus the full 1000 bytes of the
    // plain row.
    EXPECT_EQ(static_cast<uint64_t>(m_builder.assets[packed].storedSize * 1.35) + 1000, m_host.requiredBytes);
    EXPECT_TRUE(m_map.GetCorePaks().empty());
    EXPECT_TRUE(m_map.GetNonCorePaks().empty());
    // The disk check comes before any pause, so a failed check leaves no events and no PAK lists.
    EXPECT_TRUE(m_host.events.empty());
    (void)plain;
}

TEST_F(AssetMapTest, PrepareDownloadsBindsTheStoreBeforeSelectingAndACancelledRunSelectsNothing)
{
    const uint32_t pak = Pak("assets/a.pak");
    const uint32_t stored = Asset(pak, std::string(100, 's'));
    const uint32_t missing = Asset(pak, std::string(100, 'm'));
    Load();

    // The store holds the first asset, complete.
    const DepotAsset& row = m_builder.assets[stored];
    // A store file with one entry at offset 65536 holding the stored asset's 100 bytes, fully
    // written and carrying its SHA-1 so it can be verified.
    store_test::StoreFileSpec spec;
    spec.size = 65536 + 100;
    spec.entries = {{.index = 0, .assetId = row.id, .offset = 65536, .size = 100, .written = 100, .sha1 = row.sha1}};
    spec.Link();
    std::string bytes = spec.Bytes();
    store_test::PutRegion(bytes, 65536, std::string(100, 's'));
    m_folder.Write("assets/assets.001", bytes);

    // The store looks its entries up in this map, as the run does.
    class MapHost : public store_test::RecordingHost {
    public:
        // Routes the store's id lookups into m_map, so opening and verifying bind store entries to
        // the map's own asset states.
        explicit MapHost(AssetMap& map) : m_map(map) {}
        AssetState* FindAssetState(uint64_t id) override { return m_map.Find(id); }

    private:
        AssetMap& m_map;
    } storeHost(m_map);
    AssetStore store(storeHost);
    store.SetFolder(m_folder / "assets");
    ASSERT_TRUE(store.OpenStore(false));

    // While cancelled, PrepareDownloads still returns true but binds nothing and sends no events.
    m_host.cancelled = true;
    EXPECT_TRUE(m_map.PrepareDownloads(store, false));
    EXPECT_TRUE(m_host.events.empty());
    EXPECT_FALSE(m_map.Find(row.id)->IsStored()) << "a cancelled run binds nothing";

    m_host.cancelled = false;
    // Verification reports phase 9 and binds the stored asset, which then stays unassigned. Only
    // the missing asset's 100 bytes are asked for on disk.
    ASSERT_TRUE(m_map.PrepareDownloads(store, true));
    EXPECT_EQ(std::vector<uint32_t>{9}, storeHost.phases);
    EXPECT_EQ(1u, storeHost.statistics.verifiedAssetCount);
    EXPECT_TRUE(m_map.Find(row.id)->IsStored());
    EXPECT_EQ(0, m_map.Find(row.id)->assigned) << "a stored asset is not needed";
    EXPECT_EQ(1, m_map.Find(Id(missing))->assigned);
    EXPECT_EQ(100u, m_host.requiredBytes);
    EXPECT_EQ((std::vector<std::string>{"assets/a.pak"}), Names(m_map.GetNonCorePaks()));
}

}  // namespace
}  // namespace ZEL
