/*
 * Tests the reader of the streaming asset manifest: a binary header followed by tables of PAK
 * rows, asset rows, group rows and member rows. AssetManifestTables::Build checks a byte buffer
 * and returns a status with a reason. AssetManifest::Open reads a file, logs numbered errors and
 * then answers lookups by PAK, filename hash and group. Test data comes from a hand-written hex
 * literal and from StreamingDepotBuilder, and the two are checked against each other.
 * Parameterized suites vary the minor version and row sizes, or damage a valid manifest one field
 * at a time to check its error code, log text and that the object stays closed.
 */
#include "StreamingTestSupport.h"

#include "support/RecordingLogger.h"

#include <cerrno>
#include <filesystem>
#include <functional>
#include <map>
#include <set>

namespace {

using namespace streaming_test;
using ZEL::AssetManifest;
using ZEL::test::ScopedRecordingLogger;
using ZEL::test::TempFolder;

// Only 0-9 and lower-case a-f count; spaces and anything else are skipped, so the literal can be
// split into readable words. Digits pair high nibble first, and a lone final digit is dropped.
std::string FromHex(const char* hex)
{
    std::string out;
    int high = -1;
    for (const char* p = hex; *p; ++p) {
        int v;
        if (*p >= '0' && *p <= '9')
            v = *p - '0';
        else if (*p >= 'a' && *p <= 'f')
            v = *p - 'a' + 10;
        else
            continue;
        if (high < 0) {
            high = v;
        } else {
            out.push_back(static_cast<char>(high << 4 | v));
            high = -1;
        }
    }
    return out;
}

// Builds consecutive byte values, e.g. Sequence(1, 3) gives 01 02 03, matching the hash fields
// written in the literal.
std::string Sequence(int first, int count)
{
    std::string out;
    for (int i = 0; i < count; ++i)
        out.push_back(static_cast<char>(first + i));
    return out;
}

// One PAK, one asset, one group, minor version 1, written out byte by byte.
// clang-format off
const char kLiteralManifest[] =
    // header: magic, 2.1, file size (not read), 0, PAK table 68 present, 1 row of 53,
    "5a45414d 0200 0100 ce000000 00000000 44000000 01000000 01000000 35000000"
    // asset table at 121, 0, 1 row of 56; group table at 177, 0, 1 row of 12; members of 4
    "79000000 00000000 01000000 38000000 b1000000 00000000 01000000 0c000000 04000000"
    // PAK row: name at 193, size 0x1234, compressed 0x567, LZMA2, SHA-1 01..14, SHA-1 21..34
    "c1000000 34120000 67050000 02"
    "0102030405060708090a0b0c0d0e0f1011121314 2122232425262728292a2b2c2d2e2f3031323334"
    // asset row: id, filename hash, offset 0x10, stored 0x20, full 0x30, PAK 0, filler,
    // core, forms 1 in the PAK / 2 in the store, priority 7, language 3, SHA-1 41..54,
    // content set 0x12345
    "0102030405060708 aabbccdd 10000000 20000000 30000000 0000 a5a5 01 21 07 03"
    "4142434445464748494a4b4c4d4e4f5051525354 45230100"
    // group row: id 0x0badf00d, 1 member at 189; the member; the name
    "0df0ad0b 01000000 bd000000 00000000 6173736574732f612e70616b00";
// clang-format on

TEST(AssetManifestBytesTest, ReadsEveryFieldOfALiteralManifest)
{
    // Catches a typo in the literal: a missing or extra digit would shift every field after it.
    const std::string bytes = FromHex(kLiteralManifest);
    ASSERT_EQ(bytes.size(), 0xceu);
    ZEL::AssetManifestTables tables;
    const auto result = tables.Build(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    ASSERT_TRUE(result.Ok()) << result.reason;
    EXPECT_EQ(tables.GetHeader()->GetMinorVersion(), 1);

    ASSERT_EQ(tables.GetPakEntries().size(), 1u);
    const auto& pak = *tables.GetPakEntries()[0];
    EXPECT_STREQ(tables.GetPakName(pak), "assets/a.pak");
    EXPECT_EQ(pak.GetSize(), 0x1234u);
    EXPECT_EQ(pak.GetCompressedSize(), 0x567u);
    EXPECT_EQ(pak.GetCompression(), 2);
    EXPECT_EQ(Bytes(pak.GetSha1(), 20), Sequence(1, 20));
    EXPECT_EQ(Bytes(pak.GetCompressedSha1(), 20), Sequence(0x21, 20));
    // For a compressed PAK, the file size and file hash are the compressed ones.
    EXPECT_EQ(pak.GetFileSize(), 0x567u);
    EXPECT_EQ(pak.GetFileSha1(), pak.GetCompressedSha1());

    ASSERT_EQ(tables.GetAssets().size(), 1u);
    const auto& asset = *tables.GetAssets()[0];
    EXPECT_EQ(asset.GetAssetId(), 0x0807060504030201ull);
    EXPECT_EQ(asset.GetFilenameHash(), 0xddccbbaau);
    EXPECT_EQ(asset.GetOffset(), 0x10u);
    EXPECT_EQ(asset.GetStoredSize(), 0x20u);
    EXPECT_EQ(asset.GetFullSize(), 0x30u);
    EXPECT_EQ(asset.GetPakIndex(), 0);
    EXPECT_TRUE(asset.IsCore());
    EXPECT_EQ(asset.GetPakCompression(), 1);
    EXPECT_EQ(asset.GetStoreCompression(), 2);
    EXPECT_EQ(asset.GetPriority(), 7);
    EXPECT_EQ(asset.GetLanguage(), 3);
    EXPECT_EQ(Bytes(asset.GetSha1(), 20), Sequence(0x41, 20));
    EXPECT_EQ(tables.GetContentSet(asset), 0x12345u);
    // Lookup is by PAK index and filename hash.
    EXPECT_EQ(tables.FindAsset(0, 0xddccbbaa), &asset);

    ZEL::AssetManifestTables::AssetList group;
    tables.GetGroupAssets(0x0badf00d, group);
    ASSERT_EQ(group.size(), 1u);
    EXPECT_EQ(group[0], &asset);
}

// The builder must produce exactly the literal's bytes, so reader and writer are both pinned to
// one fixed reference.
TEST(AssetManifestBytesTest, BuilderWritesTheLiteralManifest)
{
    StreamingDepotBuilder builder;
    builder.AddPak("assets/a.pak", ZEL::test::kFormLzma2);
    DepotPak& pak = builder.paks[0];
    pak.size = 0x1234;
    pak.compressedSize = 0x567;
    pak.sha1 = Sequence(1, 20);
    pak.compressedSha1 = Sequence(0x21, 20);
    DepotAsset asset;
    asset.id = 0x0807060504030201ull;
    asset.filenameHash = 0xddccbbaa;
    asset.offset = 0x10;
    asset.storedSize = 0x20;
    asset.fullSize = 0x30;
    // Flag bit 0 marks the asset as core.
    asset.flags = 1;
    asset.pakForm = 1;
    asset.storeForm = 2;
    asset.priority = 7;
    asset.language = 3;
    asset.sha1 = Sequence(0x41, 20);
    asset.contentSet = 0x12345;
    builder.AddAsset(asset);
    builder.AddGroup(0x0badf00d, {0});
    EXPECT_EQ(builder.ManifestBytes(), FromHex(kLiteralManifest));
}

// Every row of a random depot as the builder wrote it, under several table layouts.
struct Layout {
    const char* name;
    uint16_t minor;
    uint32_t extra;  // bytes added to every row
};

// Lets gtest print the layout by name in failure messages.
void PrintTo(const Layout& layout, std::ostream* os)
{
    *os << layout.name;
}

class AssetManifestLayoutTest : public ::testing::TestWithParam<Layout> {};

TEST_P(AssetManifestLayoutTest, ReadsBackEveryRowTheBuilderWrote)
{
    const Layout& layout = GetParam();
    Depot depot;
    ZEL::test::RandomDepotOptions options;
    // The seed differs between layouts, so each case also gets a different random depot.
    options.seed = 11 + layout.minor + layout.extra;
    options.pakCount = 5;
    options.assetCount = 40;
    options.maxAssetSize = 600;
    depot.builder.AddRandom(options);
    depot.builder.layout.minorVersion = layout.minor;
    // With no extra bytes the builder keeps its default sizes. Otherwise every row grows, and the
    // reader must step by the row sizes in the header. Asset rows start at 52 bytes for minor 0
    // and 56 otherwise.
    if (layout.extra != 0) {
        depot.builder.layout.pakRowSize = 53 + layout.extra;
        depot.builder.layout.assetRowSize = (layout.minor == 0 ? 52 : 56) + layout.extra;
        depot.builder.layout.groupRowSize = 12 + layout.extra;
        depot.builder.layout.memberRowSize = 4 + layout.extra;
    }
    depot.Write();
    const auto& built = depot.builder;

    AssetManifest manifest;
    ASSERT_TRUE(manifest.Open(depot.manifest));
    EXPECT_EQ(manifest.GetHeader()->GetMinorVersion(), layout.minor);

    ASSERT_EQ(manifest.GetPakEntries().size(), built.paks.size());
    for (size_t i = 0; i < built.paks.size(); ++i) {
        const auto& row = *manifest.GetPakEntries()[i];
        const DepotPak& pak = built.paks[i];
        EXPECT_STREQ(manifest.GetPakName(row), pak.name.c_str());
        EXPECT_EQ(row.GetSize(), pak.size);
        EXPECT_EQ(row.GetCompression(), pak.compression);
        EXPECT_EQ(Bytes(row.GetSha1(), 20), pak.sha1);
        // Compressed size and hash are compared only for compressed PAKs.
        if (pak.compression != 0) {
            EXPECT_EQ(row.GetCompressedSize(), pak.compressedSize);
            EXPECT_EQ(Bytes(row.GetCompressedSha1(), 20), pak.compressedSha1);
        }
    }

    AssetManifest::AssetList all;
    manifest.GetAllAssets(all);
    ASSERT_EQ(all.size(), built.assets.size());
    // The row each (PAK, filename hash) finds: the last one of the table.
    std::map<std::pair<uint32_t, uint32_t>, size_t> last;
    std::map<uint32_t, std::multiset<const AssetManifest::AssetEntry*>> perPak;
    for (size_t i = 0; i < built.assets.size(); ++i) {
        const auto& row = *all[i];
        const DepotAsset& a = built.assets[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(row.GetAssetId(), a.id);
        EXPECT_EQ(row.GetFilenameHash(), a.filenameHash);
        // Assets that are not fetchable read back with offset 0.
        EXPECT_EQ(row.GetOffset(), a.fetchable ? a.offset : 0u);
        EXPECT_EQ(row.GetStoredSize(), a.storedSize);
        EXPECT_EQ(row.GetFullSize(), a.fullSize);
        EXPECT_EQ(row.GetPakIndex(), a.pak);
        EXPECT_EQ(row.IsCore(), (a.flags & 1) != 0);
        EXPECT_EQ(row.GetPakCompression(), a.pakForm);
        EXPECT_EQ(row.GetStoreCompression(), a.storeForm);
        EXPECT_EQ(row.GetPriority(), a.priority);
        EXPECT_EQ(row.GetLanguage(), a.language);
        EXPECT_EQ(Bytes(row.GetSha1(), 20), a.sha1);
        // Minor 0 keeps only the low 16 bits of the content set, e.g. 0x12345 reads back as
        // 0x2345.
        EXPECT_EQ(manifest.GetContentSet(row), layout.minor == 0 ? a.contentSet & 0xFFFF : a.contentSet);
        // Later rows overwrite earlier ones in the map, matching FindAsset, which returns the last
        // row for a key.
        last[{a.pak, a.filenameHash}] = i;
    }
    for (const auto& [key, index] : last) {
        EXPECT_EQ(manifest.FindAsset(key.first, key.second), all[static_cast<uint32_t>(index)]);
        perPak[key.first].insert(all[static_cast<uint32_t>(index)]);
    }
    for (uint32_t p = 0; p < built.paks.size(); ++p) {
        AssetManifest::AssetList list;
        list.push_back(nullptr);  // appended to, not replaced
        manifest.GetPakAssets(p, list);
        // Each PAK's list holds only the rows FindAsset can reach, so shadowed duplicates are left
        // out. Order is not checked, hence the multisets.
        ASSERT_EQ(list.size(), perPak[p].size() + 1);
        EXPECT_EQ(list[0], nullptr);
        EXPECT_EQ(std::multiset<const AssetManifest::AssetEntry*>(list.begin() + 1, list.end()), perPak[p]);
    }

    // Groups: members in order, rows with one id concatenated.
    std::map<uint32_t, std::vector<const AssetManifest::AssetEntry*>> groups;
    // Group rows that share an id are joined in table order.
    for (const auto& group : built.groups)
        for (uint32_t member : group.members)
            groups[group.id].push_back(all[member]);
    for (const auto& [id, members] : groups) {
        AssetManifest::AssetList list;
        manifest.GetGroupAssets(id, list);
        EXPECT_EQ(std::vector<const AssetManifest::AssetEntry*>(list.begin(), list.end()), members) << id;
    }
}

// The LongRows cases force the reader to skip unknown trailing bytes. Minor 9 shows that a newer
// minor version is read with the minor 1 fields.
INSTANTIATE_TEST_SUITE_P(Layouts, AssetManifestLayoutTest,
                         ::testing::Values(Layout{"Minor0", 0, 0}, Layout{"Minor1", 1, 0},
                                           Layout{"Minor9LongRows", 9, 13}, Layout{"Minor0LongRows", 0, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

// Duplicate keys and repeated group ids keep every row, and lookups see the later one.
TEST(AssetManifestTest, DuplicateRowsAndGroupsKeepEveryRow)
{
    Depot depot;
    StreamingDepotBuilder& b = depot.builder;
    b.AddPak("assets/a.pak");
    DepotAsset first;
    first.content = "first";
    first.filenameHash = 77;
    const uint32_t r0 = b.AddAsset(first);
    DepotAsset second = first;
    second.content = "second";
    const uint32_t r1 = b.AddAsset(second);
    // This overload takes a PAK index and content, and returns the new row's index.
    const uint32_t r2 = b.AddAsset(0, "");  // a zero-size asset
    // Repeated members stay; group 5 gets a second row further down.
    b.AddGroup(5, {r2, r0, r2});
    b.AddGroup(6, {});
    b.AddGroup(5, {r1});
    depot.Write();

    AssetManifest manifest;
    ASSERT_TRUE(manifest.Open(depot.manifest));
    const auto& all = manifest.GetAssets();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(manifest.FindAsset(0, 77), all[r1]);  // the later row of the two
    EXPECT_EQ(all[r2]->GetFullSize(), 0u);

    AssetManifest::AssetList list;
    manifest.GetGroupAssets(5, list);
    EXPECT_EQ(std::vector<const AssetManifest::AssetEntry*>(list.begin(), list.end()),
              (std::vector<const AssetManifest::AssetEntry*>{all[r2], all[r0], all[r2], all[r1]}));
    list.push_back(all[r0]);
    // For a known id the list is cleared before filling, unlike GetPakAssets, which appends.
    manifest.GetGroupAssets(6, list);  // a known group without members empties the list
    EXPECT_TRUE(list.empty());
    list.push_back(all[r0]);
    manifest.GetGroupAssets(1234, list);  // an unknown id leaves it
    EXPECT_EQ(list.size(), 1u);

    // A PAK index equal to the PAK count finds nothing and appends nothing.
    EXPECT_EQ(manifest.FindAsset(1, 77), nullptr);
    manifest.GetPakAssets(1, list);
    EXPECT_EQ(list.size(), 1u);
}

// A depot with no PAKs or assets still opens, and every lookup comes back empty or zero.
TEST(AssetManifestTest, EmptyTablesOpenWithEmptyListsAndMaps)
{
    Depot depot;
    depot.Write();
    AssetManifest manifest;
    ASSERT_TRUE(manifest.Open(depot.manifest));
    EXPECT_TRUE(manifest.GetPakEntries().empty());
    EXPECT_TRUE(manifest.GetAssets().empty());
    EXPECT_EQ(manifest.FindAsset(0, 0), nullptr);
    EXPECT_EQ(manifest.GetExpansionAssetSize(0), 0u);
}

// An expansion number of 0 or less gives "assets/"; n gives "ep<n>_assets/".
TEST(AssetManifestTest, ExpansionPrefixesAndSizes)
{
    EXPECT_EQ(AssetManifest::GetExpansionPrefix(-1), "assets/");
    EXPECT_EQ(AssetManifest::GetExpansionPrefix(0), "assets/");
    EXPECT_EQ(AssetManifest::GetExpansionPrefix(12), "ep12_assets/");

    Depot depot;
    StreamingDepotBuilder& b = depot.builder;
    const char* names[] = {"assets/a.pak", "ep1_assets/b.pak", "ep2_assets/c.pak", "other/d.pak"};
    for (uint32_t i = 0; i < 4; ++i) {
        // Compression cycles 0, 1, 2, 0, and asset sizes double: 100, 200, 400, 800.
        b.AddPak(names[i], static_cast<uint8_t>(i % 3));
        b.AddAsset(i, std::string(100u << i, 'x'));
    }
    depot.Write();
    AssetManifest manifest;
    ASSERT_TRUE(manifest.Open(depot.manifest));
    ScopedRecordingLogger log;
    // "assets/" is inside the expansion names too, so expansion 0 counts them.
    EXPECT_EQ(manifest.GetExpansionAssetSize(0), uint64_t{b.paks[0].size} + b.paks[1].size + b.paks[2].size);
    EXPECT_EQ(manifest.GetExpansionAssetSize(1), b.paks[1].size);  // uncompressed size
    EXPECT_EQ(manifest.GetExpansionAssetSize(3), 0u);
    // Each call logs one info line, so the second line belongs to the expansion 1 call.
    ASSERT_EQ(log->lines.size(), 3u);
    EXPECT_EQ(log->lines[1].level, ZEL::LogLevelInfo);
    EXPECT_EQ(log->lines[1].text, "Total Asset size for Expansion 1 is " + std::to_string(b.paks[1].size));
}

// GetString takes a pointer to a 32-bit offset field and returns the NUL-terminated string at that
// offset, or null when the string would not end inside the buffer.
TEST(AssetManifestTest, GetStringStaysInsideTheFile)
{
    const std::string bytes = FromHex(kLiteralManifest);
    ZEL::AssetManifestTables tables;
    ASSERT_TRUE(tables.Build(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()).Ok());
    const uint8_t* base = reinterpret_cast<const uint8_t*>(bytes.data());
    EXPECT_STREQ(tables.GetString(base + 68), "assets/a.pak");
    EXPECT_STREQ(tables.GetString(base + 0xbd), "ZEAM\x02");        // the member field holds offset 0
    EXPECT_EQ(tables.GetString(base + 4), nullptr);                 // 0x00010002: past the end
    EXPECT_EQ(tables.GetString(base + bytes.size() - 2), nullptr);  // a field that is not inside
}

// A missing file and a folder both fail with code 3011. The log line carries the errno as its
// system error.
TEST(AssetManifestTest, MissingFileAndFolderFailToOpen)
{
    TempFolder folder;
    ScopedRecordingLogger log;
    AssetManifest manifest;
    const std::string missing = folder / "none.manifest";
    EXPECT_FALSE(manifest.Open(missing));
    ASSERT_EQ(log->Codes(), std::vector<int32_t>{3011});
    EXPECT_EQ(log->lines[0].text,
              "Couldn't open asset manifest file " + missing + ". CreateFile returned " + std::to_string(ENOENT) + ".");
    EXPECT_EQ(log->lines[0].systemError, ENOENT);
    EXPECT_EQ(log->lines[0].level, ZEL::LogLevelError);
    EXPECT_FALSE(manifest.Open(folder.Path().string()));
    EXPECT_EQ(log->Codes(), (std::vector<int32_t>{3011, 3011}));
    EXPECT_FALSE(manifest.IsOpen());
}

// Malformed manifests, each made by damaging a valid one.
struct Damage {
    const char* name;
    std::function<void(std::string&)> damage;
    int32_t code;
    const char* text;  // part of the ERR line, or of the reason line before 3016
};

// A valid manifest with two PAKs, four assets and two groups, made without PAK files.
std::string ValidManifest(const std::string& firstName = "assets/a.pak")
{
    // ComputeRowsOnly fills the rows without writing PAK files, which is enough to produce
    // manifest bytes.
    StreamingDepotBuilder b;
    b.AddPak(firstName);
    b.AddPak("assets/b.pak", ZEL::test::kFormZlib);
    for (uint32_t i = 0; i < 4; ++i)
        b.AddAsset(i % 2, "asset " + std::to_string(i));
    b.AddGroup(1, {0, 1});
    b.AddGroup(2, {3});
    std::string error;
    EXPECT_TRUE(b.ComputeRowsOnly(error)) << error;
    return b.ManifestBytes();
}

// Field offsets in ValidManifest's bytes.
constexpr size_t kPakTable = 68;
// Two PAK rows of 53 bytes put the asset table at byte 174. Four 56-byte asset rows put the groups
// at 398, and two 12-byte group rows put the members at 422.
constexpr size_t kAssetTable = kPakTable + 2 * 53;
constexpr size_t kGroupTable = kAssetTable + 4 * 56;
constexpr size_t kMembers = kGroupTable + 2 * 12;

void PrintTo(const Damage& damage, std::ostream* os)
{
    *os << damage.name;
}

class AssetManifestDamageTest : public ::testing::TestWithParam<Damage> {};

// Only the expected code may appear in the log, and a failed Open must leave no header or tables
// behind.
TEST_P(AssetManifestDamageTest, FailsWithItsCodeAndLeavesTheObjectClosed)
{
    const Damage& d = GetParam();
    std::string bytes = ValidManifest();
    d.damage(bytes);
    TempFolder folder;
    const std::string path = folder.Write("assets.manifest", bytes);
    ScopedRecordingLogger log;
    AssetManifest manifest;
    EXPECT_FALSE(manifest.Open(path));
    ASSERT_EQ(log->Codes(), std::vector<int32_t>{d.code});
    const auto& error = *log->Find(d.code);
    EXPECT_EQ(error.level, ZEL::LogLevelError);
    std::string all;
    for (const auto& line : log->lines)
        all += line.text + "\n";
    EXPECT_NE(all.find(d.text), std::string::npos) << all;
    EXPECT_FALSE(manifest.IsOpen());
    EXPECT_EQ(manifest.GetHeader(), nullptr);
    EXPECT_TRUE(manifest.GetPakEntries().empty());
    EXPECT_TRUE(manifest.GetAssets().empty());
    // Only a manifest whose tables do not hold together is deleted.
    EXPECT_EQ(std::filesystem::exists(path), d.code != 3016);
    if (d.code == 3016) {
        EXPECT_EQ(error.systemError, static_cast<int32_t>(0xC0000005));
        EXPECT_EQ(error.text,
                  "Error processing asset manifest '" + path +
                      "'. Unhandled exception C0000005 while processing manifest. The manifest will be deleted");
    }
}

// Returns a damage that overwrites one 32-bit field of the manifest.
auto Set32(size_t at, uint32_t value)
{
    return [=](std::string& b) { Store32(b, at, value); };
}

// Writes the value low byte first.
auto Set16(size_t at, uint16_t value)
{
    return [=](std::string& b) {
        b[at] = static_cast<char>(value);
        b[at + 1] = static_cast<char>(value >> 8);
    };
}

// Rebuilds the whole manifest, because a name of a different length moves every offset after it.
auto WithName(const std::string& name)
{
    return [=](std::string& b) { b = ValidManifest(name); };
}

// 3012 is a mapping failure, 3014 a bad magic, 3015 an unsupported major version and 3016 tables
// that do not hold together. The magic appears reversed in the log, with unprintable bytes shown
// as '.', and a two-byte file still counts as a bad magic.
const Damage kDamages[] = {
    {"Empty", [](std::string& b) { b.clear(); }, 3012, "CreateFileMapping returned 22."},
    {"OtherMagic", [](std::string& b) { b.replace(0, 4, "ABCD"); }, 3014, "Unknown magic signature 'DCBA'."},
    {"MagicWithControlBytes", [](std::string& b) { b.replace(0, 4, "\x01\nBC"); }, 3014, "signature 'CB..'."},
    {"TwoBytes", [](std::string& b) { b.resize(2); }, 3014, "signature '..EZ'."},
    {"Major1", Set16(4, 1), 3015, "The manifest version is 1.1, but only manifests versions 2.0 - 2.x are supported."},
    {"Major3", Set16(4, 3), 3015, "version is 3.1,"},
    {"CutAfterMagic", [](std::string& b) { b.resize(6); }, 3016, "the header ends after the magic"},
    {"CutInHeader", [](std::string& b) { b.resize(60); }, 3016, "the header needs 68 bytes"},
    {"PakTablePastEnd", Set32(16, 0xFFFFFF00u), 3016, "the PAK table ends at byte"},
    {"PakRowsTooShort", Set32(28, 52), 3016, "PAK rows of 52 bytes, shorter than the 53 bytes read"},
    {"PakCountWithoutPresence", Set32(20, 0), 3016, "2 rows counted without a PAK table"},
    {"AssetRowsTooShortForMinor1", Set32(44, 52), 3016, "asset rows of 52 bytes, shorter than the 56"},
    {"AssetTablePastEnd", Set32(32, 0x7FFFFFFF), 3016, "the asset table ends at byte"},
    {"AssetCountHuge", Set32(40, 0x10000000), 3016, "the asset table ends at byte"},
    {"AssetCountWithoutTable", Set32(32, 0), 3016, "4 rows counted without a asset table"},
    {"AssetNamesPakPastCount", Set16(kAssetTable + 56 + 24, 2), 3016, "asset row 1 names PAK 2 of 2"},
    {"GroupRowsTooShort", Set32(60, 11), 3016, "group rows of 11 bytes"},
    {"GroupTablePastEnd", Set32(56, 1000), 3016, "the group table ends at byte"},
    {"MemberIndexOutOfRange", Set32(kMembers + 4, 4), 3016, "member 1 of group row 0 names asset row 4 of 4"},
    {"MemberListPastEnd", Set32(kGroupTable + 8, 0xFFFFFFF0u), 3016, "the member list of group row 0 ends"},
    {"MemberRowsTooShort", Set32(64, 3), 3016, "member rows of 3 bytes"},
    {"MemberCountHuge", Set32(kGroupTable + 4, 0x40000000), 3016, "the member list of group row 0 ends"},
    {"NameOffsetOutside", [](std::string& b) { Store32(b, kPakTable, static_cast<uint32_t>(b.size())); }, 3016,
     "the name of PAK 0"},
    {"NameWithoutNul", [](std::string& b) { b.back() = 'x'; }, 3016, "the name of PAK 1"},
    {"NameGoesUp", WithName("../up.pak"), 3016, "PAK 0 has the unsafe name \"../up.pak\""},
    {"NameGoesUpInside", WithName("assets/../../x.pak"), 3016, "unsafe name"},
    {"NameAbsolute", WithName("/etc/x.pak"), 3016, "unsafe name"},
    {"NameWithDrive", WithName("C:/x.pak"), 3016, "unsafe name"},
    {"NameBackslashAbsolute", WithName("\\x.pak"), 3016, "unsafe name"},
    {"NameWithControlCharacter", WithName("assets/a\n.pak"), 3016, "unsafe name \"assets/a?.pak\""},
    {"NameEmpty", WithName(""), 3016, "unsafe name \"\""},
};

INSTANTIATE_TEST_SUITE_P(Damages, AssetManifestDamageTest, ::testing::ValuesIn(kDamages),
                         [](const auto& info) { return std::string(info.param.name); });

// One PAK row and one asset row put the group table at byte 177. Each group row holds its count 4
// bytes in and its member offset 8 bytes in.
TEST(AssetManifestTest, OverlappingMemberListsCannotAskForMoreThanTheFileHolds)
{
    StreamingDepotBuilder b;
    b.AddPak("assets/a.pak");
    b.AddAsset(0, "x");
    b.AddGroup(1, std::vector<uint32_t>(600, 0));
    b.AddGroup(2, std::vector<uint32_t>(600, 0));
    std::string error;
    ASSERT_TRUE(b.ComputeRowsOnly(error));
    std::string bytes = b.ManifestBytes();
    const size_t groupTable = 68 + 53 + 56;
    const uint32_t firstList = Load32(bytes, groupTable + 8);
    {
        // Two lists over the same rows, within the file: accepted.
        std::string shared = bytes;
        // Overlapping lists are allowed as long as each one stays inside the file.
        Store32(shared, groupTable + 12 + 8, firstList);
        ZEL::AssetManifestTables tables;
        EXPECT_TRUE(tables.Build(reinterpret_cast<const uint8_t*>(shared.data()), shared.size()).Ok());
    }
    // The second list starts inside the first and is longer than the file's rows allow.
    Store32(bytes, groupTable + 12 + 4, 1100);
    Store32(bytes, groupTable + 12 + 8, firstList);
    ZEL::AssetManifestTables tables;
    const auto result = tables.Build(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    EXPECT_EQ(result.status, ZEL::AssetManifestTables::Status::kBadTables);
    EXPECT_NE(result.reason.find("member lists hold"), std::string::npos) << result.reason;
}

// Any minor version under major 2 opens. One object can be reopened on new files, and Close can be
// called twice.
TEST(AssetManifestTest, OpensMinorVersionsOfMajor2AndReopens)
{
    TempFolder folder;
    AssetManifest manifest;
    for (uint16_t minor : {0, 9, 0xFFFF}) {
        std::string bytes = ValidManifest();
        // The minor version sits in bytes 6 and 7, low byte first.
        bytes[6] = static_cast<char>(minor);
        bytes[7] = static_cast<char>(minor >> 8);
        const std::string path = folder.Write("m" + std::to_string(minor), bytes);
        ASSERT_TRUE(manifest.Open(path)) << minor;
        EXPECT_EQ(manifest.GetFileName(), path);
        EXPECT_EQ(manifest.GetHeader()->GetMinorVersion(), minor);
        EXPECT_EQ(manifest.GetAssets().size(), 4u);
    }
    manifest.Close();
    manifest.Close();
    EXPECT_FALSE(manifest.IsOpen());
    EXPECT_TRUE(manifest.GetAssets().empty());
}

}  // namespace
