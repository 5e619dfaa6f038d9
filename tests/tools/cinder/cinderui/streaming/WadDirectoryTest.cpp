/*
 * Tests the directory stored in the first 65,536 bytes of a WAD store file. That space holds a
 * 20-byte header and then 1,489 entries of 44 bytes each (20 + 1,489 × 44 = 65,536). Each test
 * copies store bytes into a Region and works on them through WadDirectory, so the assertions can
 * read back the raw bytes the directory wrote. Used entries are chained through 1-based next
 * indices, where 0 ends the list and the header's head names the newest entry. The parameterised
 * check runs each damaged file twice, once read-only and once writable, and the repaired result
 * must then pass a read-only check.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "StoreTestSupport.h"
#include "cinder/cinderui/streaming/WadDirectory.h"
#include "log/Logger.h"

namespace ZEL {
namespace {

using store_test::EntrySpec;
using store_test::StoreFileSpec;

// The mapped directory region of a store file: its first 65,536 bytes, aligned like a view.
class Region {
public:
    // 8,192 zeroed 64-bit words give 65,536 bytes at 8-byte alignment, and any part that the input
    // does not fill stays zero.
    explicit Region(const std::string& bytes) : m_words(8192, 0)
    {
        // Input longer than the region is cut at 65,536 bytes, the same as a view that maps only
        // the directory.
        std::memcpy(m_words.data(), bytes.data(), std::min<size_t>(bytes.size(), 65536));
    }
    uint8_t* data() { return reinterpret_cast<uint8_t*>(m_words.data()); }
    // Reads raw bytes back at an offset into the region: the header starts at 0 and entry i starts
    // at 20 + 44 × i.
    std::string Bytes(size_t at, size_t count) { return std::string(reinterpret_cast<char*>(data()) + at, count); }

private:
    std::vector<uint64_t> m_words;
};

TEST(WadDirectory, ACreatedFileHasTheHeaderOfTheFormat)
{
    Region region(std::string(65536, '\0'));
    // Starts from an all-zero region, so everything the initializer does not write must still be
    // zero afterwards.
    WadDirectory::InitializeCreated(region.data());
    EXPECT_EQ(std::string("ZEAD\x01\x00\x00\x00\x14\x00\x00\x00\xD1\x05\x00\x00\x00\x00\x00\x00", 20),
              region.Bytes(0, 20));
    EXPECT_EQ(std::string(65536 - 20, '\0'), region.Bytes(20, 65536 - 20));
    WadDirectory directory(region.data());
    // 1,489 entries fill the region exactly after the 20-byte header.
    EXPECT_EQ(1489u, directory.GetEntryCount());
    // A freshly created directory has no used entries, so the lowest free slot is 0.
    EXPECT_EQ(0u, directory.FindFreeEntry());
}

TEST(WadDirectory, PlacingFillsTheEntryBytesAndPublishesItAtTheHead)
{
    Region region(std::string(65536, '\0'));
    WadDirectory::InitializeCreated(region.data());
    WadDirectory directory(region.data());
    std::string sha1;
    for (int i = 0; i < 20; ++i)
        sha1 += static_cast<char>(0xA0 + i);
    // Flag bits above the compression survive a placement.
    region.data()[20 + 44 + 23] = 0x12;
    // Entry 0 is placed first, so its next stays 0 and it ends the list. Entry 1 then becomes the
    // head and points at entry 0.
    directory.Place(0, 0x1122334455667788ull, 65536, 300, 2, store_test::Digest(sha1));
    // 65,836 is 65,536 + 300, so this data starts right where entry 0's data ends.
    directory.Place(1, 0x0102030405060708ull, 65836, 0x01020304, 1, store_test::Digest(sha1));

    EXPECT_EQ(std::string("\x88\x77\x66\x55\x44\x33\x22\x11"  // asset id
                          "\x00\x00\x01\x00"                  // data offset 65,536
                          "\x2C\x01\x00\x00"                  // size 300
                          "\x00\x00\x00\x00"                  // bytes written 0
                          "\x00\x00"                          // next: end of the list
                          "\x02\x00",                         // flags: LZMA2
                          24) +
                  sha1,
              region.Bytes(20, 44));
    EXPECT_EQ(std::string("\x08\x07\x06\x05\x04\x03\x02\x01"
                          "\x2C\x01\x01\x00"
                          "\x04\x03\x02\x01"
                          "\x00\x00\x00\x00"
                          "\x01\x00"   // next: entry 1
                          "\x01\x12",  // zlib, the other flag bits kept
                          24) +
                  sha1,
              region.Bytes(64, 44));
    // The head is 1-based: 2 names entry 1, the one placed last.
    EXPECT_EQ(std::string("\x02\x00\x00\x00", 4), region.Bytes(16, 4)) << "head = the newest entry";

    // Bytes written start at 0 when an entry is placed, and the entry counts as complete only once
    // the published count reaches its size (300 here).
    directory.GetEntry(0).PublishBytesWritten(300);
    EXPECT_EQ(std::string("\x2C\x01\x00\x00", 4), region.Bytes(20 + 16, 4));
    EXPECT_TRUE(directory.GetEntry(0).IsComplete());
    // Entry 1 was placed with 0 bytes written and nothing was published for it.
    EXPECT_FALSE(directory.GetEntry(1).IsComplete());
}

TEST(WadDirectory, ClearingUnlinksTheEntryBeforeZeroingIt)
{
    Region region(std::string(65536, '\0'));
    WadDirectory::InitializeCreated(region.data());
    WadDirectory directory(region.data());
    const std::string sha1(20, '\x5A');
    // Places entries 0, 1 and 2 at offsets 65,536, 65,546 and 65,556 with asset ids 100 to 102.
    for (uint32_t i = 0; i < 3; ++i)
        directory.Place(i, 100 + i, 65536 + 10 * i, 10, 0, store_test::Digest(sha1));
    // List 3 -> 2 -> 1; take out the middle, then the head.
    directory.Clear(1);
    // Clearing a middle entry leaves the head unchanged and makes its predecessor (entry 2) skip
    // to its successor (1-based 1).
    EXPECT_EQ(3u, directory.GetHeader().GetHead());
    EXPECT_EQ(1u, directory.GetEntry(2).GetNext());
    // The cleared entry's 44 bytes, at 20 + 44, are all zero afterwards.
    EXPECT_EQ(std::string(44, '\0'), region.Bytes(20 + 44, 44));
    directory.Clear(2);
    // Clearing the head moves the head to the cleared entry's next, which is 1-based 1 (entry 0).
    EXPECT_EQ(1u, directory.GetHeader().GetHead());
    EXPECT_EQ(1u, directory.CountUsed());
    // Entry 1 was the first one cleared and is the lowest free slot; entry 2 is free as well.
    EXPECT_EQ(1u, directory.FindFreeEntry()) << "the lowest free slot";
}

TEST(WadDirectory, RebuildLinksUsedEntriesFromTheHighestIndexDown)
{
    StoreFileSpec spec;
    spec.entries = {{.index = 0, .offset = 65536, .size = 1},
                    {.index = 4, .offset = 65537, .size = 1},
                    {.index = 2, .offset = 65538, .size = 1}};
    Region region(spec.Bytes());
    WadDirectory directory(region.data());
    // Rebuild returns the number of used entries it linked, here 3.
    EXPECT_EQ(3u, directory.Rebuild());
    // The highest used index, 4, becomes the head as 1-based 5. The chain then goes 5 → 3 → 1 → 0,
    // and unused slots 1 and 3 are skipped.
    EXPECT_EQ(5u, directory.GetHeader().GetHead());
    EXPECT_EQ(3u, directory.GetEntry(4).GetNext());
    EXPECT_EQ(1u, directory.GetEntry(2).GetNext());
    EXPECT_EQ(0u, directory.GetEntry(0).GetNext());
}

// One store file damaged one way, checked writable and read-only.
struct CheckRow {
    // The test name of the row, printed by the instantiation below.
    const char* name;
    StoreFileSpec spec;
    bool validReadOnly;
    bool validWritable;
    // Checked against the first error-level message only. A row with 0 expects no error message at
    // all.
    int32_t code;                // the ERR line's code, 0 for none
    // What the row expects in the first error's systemError field. In the rows this is a count,
    // such as the entry count, or the code named in the "Exception … thrown" text.
    uint32_t systemError;        // of that line
    const char* warning;         // the first warning, "" for none
    // How many times the writable check rebuilt the list. A broken list and a broken entry each
    // cost one rebuild (see ListAndEntry).
    uint32_t rebuilds;           // writable
    uint32_t cleared;            // writable
    // Walked from the head after the writable check, and compared only when that check returned
    // valid.
    std::vector<uint32_t> list;  // writable: the 1-based indices on the list afterwards
};

// Builds a file with a 70,000-byte default size, so store data can go past the 65,536-byte
// directory region. spec.Link() sets the list links for the given entries.
StoreFileSpec Linked(std::vector<EntrySpec> entries, uint64_t size = 70000)
{
    StoreFileSpec spec;
    spec.size = size;
    spec.entries = std::move(entries);
    spec.Link();
    return spec;
}

// Takes the spec by value, so each row changes its own copy. Captureless lambdas convert to the
// function pointer.
StoreFileSpec With(StoreFileSpec spec, void (*change)(StoreFileSpec&))
{
    change(spec);
    return spec;
}

// kA covers 65,536–65,636, kB covers 65,700–65,750 and kC covers 65,800–65,810. None of them
// overlap, and kC has 0 bytes written, which is still valid.
const EntrySpec kA{.index = 0, .assetId = 1, .offset = 65536, .size = 100, .written = 100};
const EntrySpec kB{.index = 1, .assetId = 2, .offset = 65700, .size = 50, .written = 50};
const EntrySpec kC{.index = 2, .assetId = 3, .offset = 65800, .size = 10, .written = 0};

std::vector<CheckRow> CheckRows()
{
    // Healthy lists 3 → 2 → 1, the reverse of index order, the same order the entries are passed
    // to Linked.
    return {
        {"Healthy", Linked({kC, kB, kA}), true, true, 0, 0, "", 0, 0, {3, 2, 1}},
        {"Empty", StoreFileSpec{}, true, true, 0, 0, "", 0, 0, {}},
        {"BadMagic", With(Linked({kA}), [](StoreFileSpec& s) { s.magic = "ZEAM"; }), false, false, 0, 0, "", 0, 0, {}},
        {"AnyMinorOfVersion1",
         With(Linked({kA}), [](StoreFileSpec& s) { s.minor = 7; }),
         true,
         true,
         0,
         0,
         "",
         0,
         0,
         {1}},
        {"Version0", With(Linked({kA}), [](StoreFileSpec& s) { s.major = 0; }), true, true, 0, 0, "", 0, 0, {1}},
        {"Version2", With(Linked({kA}), [](StoreFileSpec& s) { s.major = 2; }), false, false, 3121, 2, "", 0, 0, {}},
        {"TooManyEntries",
         With(StoreFileSpec{}, [](StoreFileSpec& s) { s.entryCount = 65536 / 44 + 1; }),
         false,
         false,
         3122,
         65536 / 44 + 1,
         "",
         0,
         0,
         {}},
        {"DirectoryPastTheFile",
         With(StoreFileSpec{}, [](StoreFileSpec& s) { s.directoryOffset = 65536; }),
         false,
         false,
         3123,
         1489,
         "",
         0,
         0,
         {}},
        {"DirectoryPastTheMappedRegion",
         With(StoreFileSpec{},
              [](StoreFileSpec& s) {
                  // The directory ends at 20 + 2,000 × 44 = 88,020: inside the 200,000-byte file
                  // but past the mapped 65,536 bytes.
                  s.size = 200000;
                  s.entryCount = 2000;
              }),
         false,
         false,
         3120,
         0xC0000005,
         "",
         0,
         0,
         {}},
        {"DirectoryOverTheHeader",
         With(StoreFileSpec{}, [](StoreFileSpec& s) { s.directoryOffset = 8; }),
         false,
         false,
         3120,
         0xC0000005,
         "",
         0,
         0,
         {}},
        {"DirectoryNotAligned",
         With(StoreFileSpec{},
              [](StoreFileSpec& s) {
                  // 22 is not a multiple of the alignment the check expects, while 20 (the
                  // default) is. This row expects code 3120 with a different systemError from the
                  // mapped-region rows.
                  s.directoryOffset = 22;
                  s.entryCount = 100;
              }),
         false,
         false,
         3120,
         0x80000002,
         "",
         0,
         0,
         {}},
        {"HeadPastTheEntries",
         With(Linked({kA}), [](StoreFileSpec& s) { s.head = 1490; }),
         false,
         true,
         0,
         0,
         "Asset linked list in WAD file F is corrupt. Head points to invalid index 1490.",
         1,
         0,
         {1}},
        {"NextPastTheEntries",
         With(Linked({kB, kA}), [](StoreFileSpec& s) { s.entries[1].next = 2000; }),
         false,
         true,
         0,
         0,
         "Asset linked list in WAD file F is corrupt. Entry at index 1 points to invalid index 2000.",
         1,
         0,
         {2, 1}},
        {"Loop",
         With(Linked({kB, kA}), [](StoreFileSpec& s) { s.entries[1].next = 2; }),
         false,
         true,
         0,
         0,
         "Asset linked list in WAD file F is corrupt. Loop detected at index 2.",
         1,
         0,
         {2, 1}},
        {"UsedEntryNotOnTheList",
         With(Linked({kB, kA}), [](StoreFileSpec& s) { s.entries[0].next = 0; }),
         false,
         true,
         0,
         0,
         "Asset linked list in WAD file F is corrupt. Only 1 of 2 valid entries are reachable.",
         1,
         0,
         {2, 1}},
        {"ListedEntryIsFree",
         With(Linked({kB, kA}),
              [](StoreFileSpec& s) {
                  // A slot with no asset, size or offset counts as free. Pointing kB's next at
                  // 1-based 6 puts this free slot on the list, and from there it points back to
                  // entry 0.
                  s.entries.push_back({.index = 5, .next = 1});
                  s.entries[0].next = 6;
              }),
         false,
         true,
         0,
         0,
         "Asset linked list in WAD file F is corrupt. Entry at index 6 is invalid.",
         1,
         0,
         {2, 1}},
        {"Overlap",
         Linked({{.index = 0, .assetId = 1, .offset = 65536, .size = 100},
                 {.index = 1, .assetId = 2, .offset = 65600, .size = 10},
                 {.index = 2, .assetId = 3, .offset = 65636, .size = 5}}),
         false,
         true,
         0,
         0,
         "Asset entry 1 in WAD file F is corrupt. Asset at offset 65600 overlaps another asset.",
         1,
         1,
         {3, 1}},
        // The third region starts past the cleared second one but inside the kept first one.
        {"OverlapPastAClearedEntry",
         Linked({{.index = 0, .assetId = 1, .offset = 65536, .size = 100},
                 {.index = 1, .assetId = 2, .offset = 65600, .size = 10},
                 {.index = 2, .assetId = 3, .offset = 65620, .size = 5}}),
         false,
         true,
         0,
         0,
         "Asset entry 1 in WAD file F is corrupt. Asset at offset 65600 overlaps another asset.",
         1,
         2,
         {1}},
        {"OffsetInTheDirectory",
         Linked({{.index = 0, .assetId = 1, .offset = 65535, .size = 1}, kB}),
         false,
         true,
         0,
         0,
         "Asset entry 0 in WAD file F is corrupt. Invalid asset offset 65535.",
         1,
         1,
         {2}},
        {"WrittenAboveSize",
         Linked({{.index = 0, .assetId = 1, .offset = 65536, .size = 5, .written = 6}, kB}),
         false,
         true,
         0,
         0,
         "Asset entry 0 in WAD file F is corrupt. Asset at offset 65536 has current size 6 which is larger than size "
         "5.",
         1,
         1,
         {2}},
        {"SizeZero",
         Linked({{.index = 0, .assetId = 1, .offset = 65536, .size = 0}, kB}),
         false,
         true,
         0,
         0,
         "Asset entry 0 in WAD file F is corrupt. Asset at offset 65536 has size zero.",
         1,
         1,
         {2}},
        {"EndsPastTheFile",
         Linked({kA, {.index = 1, .assetId = 2, .offset = 69990, .size = 11}}),
         false,
         true,
         0,
         0,
         "Asset entry 1 in WAD file F is corrupt. Asset at offset 69990 and size 11 has truncated data.",
         1,
         1,
         {1}},
        // 0xFFFFFF00 + 0x200 wraps to 0x100 in 32 bits, inside any file.
        {"EndWrapsPast4GiB",
         Linked({kA, {.index = 1, .assetId = 2, .offset = 0xFFFFFF00u, .size = 0x200}}),
         false,
         true,
         0,
         0,
         "Asset entry 1 in WAD file F is corrupt. Asset at offset 4294967040 and size 512 has truncated data.",
         1,
         1,
         {1}},
        // A broken list and a broken entry: two rebuilds.
        {"ListAndEntry",
         With(Linked({kB, {.index = 0, .assetId = 1, .offset = 65536, .size = 0}}),
              [](StoreFileSpec& s) { s.head = 1600; }),
         false,
         true,
         0,
         0,
         "Asset linked list in WAD file F is corrupt. Head points to invalid index 1600.",
         2,
         1,
         {2}},
    };
}

// Each CheckRow becomes one test case, named after the row.
class WadDirectoryCheck : public testing::TestWithParam<CheckRow> {};

TEST_P(WadDirectoryCheck, ReadOnlyRefusesWithoutChangingAndWritableRepairs)
{
    const CheckRow& row = GetParam();
    // The same bytes feed both passes, so the read-only result cannot depend on anything the
    // writable pass changed.
    const std::string bytes = row.spec.Bytes();

    Region readOnly(bytes);
    WadDirectory::CheckResult seen = WadDirectory(readOnly.data()).Check("F", row.spec.size, false);
    EXPECT_EQ(row.validReadOnly, seen.valid);
    // The whole region is compared byte for byte, so a read-only check that wrote anything into
    // the directory fails here even when its verdict is right.
    EXPECT_EQ(readOnly.Bytes(0, 65536), bytes.substr(0, 65536)) << "a read-only check changes nothing";

    Region writable(bytes);
    WadDirectory directory(writable.data());
    // Only this pass may repair: it relinks the list and clears bad entries in the region.
    WadDirectory::CheckResult repaired = directory.Check("F", row.spec.size, true);
    EXPECT_EQ(row.validWritable, repaired.valid);
    EXPECT_EQ(row.rebuilds, repaired.listRebuilds);
    EXPECT_EQ(row.cleared, repaired.clearedEntries);

    const WadDirectory::Message* error = nullptr;
    const WadDirectory::Message* warning = nullptr;
    // Takes the first error and the first warning only, because one check can log several messages
    // (OverlapPastAClearedEntry clears two entries but names only entry 1 first).
    for (const WadDirectory::Message& message : repaired.messages) {
        if (message.level == LogLevelError && error == nullptr)
            error = &message;
        if (message.level == LogLevelWarning && warning == nullptr)
            warning = &message;
    }
    if (row.code == 0) {
        EXPECT_EQ(nullptr, error);
    } else {
        ASSERT_NE(nullptr, error);
        EXPECT_EQ(row.code, error->code);
        EXPECT_EQ(row.systemError, static_cast<uint32_t>(error->systemError));
    }
    if (*row.warning == '\0') {
        EXPECT_EQ(nullptr, warning);
    } else {
        ASSERT_NE(nullptr, warning);
        EXPECT_EQ(row.warning, warning->text);
    }
    // An invalid writable result leaves nothing defined to walk.
    if (!repaired.valid)
        return;
    std::vector<uint32_t> list;
    // The walk stops after 1,490 steps, so a loop that the repair failed to break gives a too-long
    // list instead of a test that never ends.
    for (uint32_t index = directory.GetHeader().GetHead(); index != 0 && list.size() <= 1489;
         index = directory.GetEntry(index - 1).GetNext())
        list.push_back(index);
    EXPECT_EQ(row.list, list);
    // Every used entry must be on the list, and only used entries.
    EXPECT_EQ(row.list.size(), directory.CountUsed());
    // What was repaired now passes read-only.
    EXPECT_TRUE(directory.Check("F", row.spec.size, false).valid);
}

INSTANTIATE_TEST_SUITE_P(Rows, WadDirectoryCheck, testing::ValuesIn(CheckRows()),
                         [](const testing::TestParamInfo<CheckRow>& info) { return std::string(info.param.name); });

TEST(WadDirectory, CheckTextsOfTheHeaderErrors)
{
    StoreFileSpec spec;
    spec.major = 2;
    spec.minor = 3;
    Region region(spec.Bytes());
    // Version 2.3 is refused with a message that names both parts of the version.
    WadDirectory::CheckResult result = WadDirectory(region.data()).Check("/a/assets.001", 65536, true);
    ASSERT_EQ(1u, result.messages.size());
    EXPECT_EQ(
        "WAD file /a/assets.001 is of an unsupported version 2.3. Only WAD files up to version 1.* are supported.",
        result.messages[0].text);

    spec = StoreFileSpec{};
    // With the default 1,489 entries, a directory at 60,000 ends at 60,000 + 65,516 = 125,516,
    // past the 65,536-byte file.
    spec.directoryOffset = 60000;
    region = Region(spec.Bytes());
    result = WadDirectory(region.data()).Check("/a/assets.001", 65536, true);
    ASSERT_EQ(1u, result.messages.size());
    EXPECT_EQ(
        "Asset directory in WAD file /a/assets.001 is corrupt. Directory end is at offset 125516 but file is "
        "only 65536 bytes long.",
        result.messages[0].text);

    // 20 + 1,490 × 44 = 65,580 is within the 70,000-byte file but past the mapped region. The
    // check reports this as the exception text rather than as a size error.
    spec.directoryOffset = 20;
    spec.entryCount = 1490;
    region = Region(spec.Bytes());
    result = WadDirectory(region.data()).Check("/a/assets.001", 70000, true);
    ASSERT_EQ(1u, result.messages.size());
    EXPECT_EQ("Exception C0000005 thrown while checking WAD file /a/assets.001.", result.messages[0].text);
}

TEST(WadDirectory, GapsRunFromTheRegionEndToTheFileEnd)
{
    // Entries are given in index order 3, 1, but the gaps are reported in offset order.
    StoreFileSpec spec = Linked({{.index = 3, .assetId = 1, .offset = 65600, .size = 100},
                                 {.index = 1, .assetId = 2, .offset = 66000, .size = 50}});
    Region region(spec.Bytes());
    std::vector<std::pair<uint32_t, uint32_t>> gaps;
    WadDirectory(region.data()).ForEachGap(70000, [&](uint32_t offset, uint32_t size) {
        gaps.push_back({offset, size});
    });
    // The first gap runs from the region end to 65,600. Then 65,700 to 66,000 lies between the two
    // assets, and 66,050 to 70,000 runs to the file end.
    EXPECT_EQ((std::vector<std::pair<uint32_t, uint32_t>>{{65536, 64}, {65700, 300}, {66050, 3950}}), gaps);
}

}  // namespace
}  // namespace ZEL
