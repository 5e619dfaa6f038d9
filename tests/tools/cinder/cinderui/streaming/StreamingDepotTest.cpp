// The streaming-depot builder and its program: the depot they write is whole for the readers,
// and the layouts they write are pinned.
#include "StreamingTestSupport.h"

#include "cinder/depot/PatchDepotConfig.h"
#include "cinder/manifest/Manifest.h"

#include <cstdlib>
#include <filesystem>
#include <set>

namespace {

using namespace streaming_test;
using ZEL::AssetManifest;
using ZEL::test::TempFolder;

// Turns each byte into lowercase hex, high nibble first, so a file can be compared with a readable
// expected string. For example, the bytes of "ab" give "6162".
std::string Hex(const std::string& bytes)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += kDigits[c >> 4];
        out += kDigits[c & 15];
    }
    return out;
}

// One PAK with three directory entries. The 16-byte header and three 60-byte entries make 196
// bytes, so "ab" starts at 196. The empty asset sits at 198, which is also the file size because
// it adds no bytes.
TEST(StreamingDepotTest, BuilderWritesThePakLayout)
{
    Depot depot;
    const uint32_t pak = depot.builder.AddPak("assets/p.pak");
    // Asks for one entry without data, which the expected layout places between the two asset
    // entries.
    depot.builder.paks[pak].emptyEntries = 1;
    DepotAsset asset;
    asset.content = "ab";
    asset.filenameHash = 0x11;
    depot.builder.AddAsset(asset);
    asset.content = "";
    asset.filenameHash = 0x22;
    depot.builder.AddAsset(asset);
    depot.Write();
    // clang-format off
    const std::string expected =
        // header: 3 entries (not read), 0, directory at 16, 180 bytes
        "03000000" "00000000" "10000000" "b4000000"
        // "ab": id = SHA-1 "da23614e...", data, hash 0x11, sizes 2 and 2, plain, at 196
        "da23614e02469a0d" "01000000" "11000000" "02000000" "02000000" "00000000" "00000000" "c4000000"
        "000000000000000000000000000000000000000000000000"
        // an entry without data: flag bit 0 clear, sizes that are not read
        "0000000000000000" "10000000" "0100ffff" "00000000" "e7030000" "00000000" "00000000" "00000000"
        "000000000000000000000000000000000000000000000000"
        // "": the SHA-1 of nothing, size 0, at 198
        "da39a3ee5e6b4b0d" "01000000" "22000000" "00000000" "00000000" "00000000" "00000000" "c6000000"
        "000000000000000000000000000000000000000000000000"
        "6162";
    // clang-format on
    EXPECT_EQ(Hex(TempFolder::Read(depot.PakFile(depot.builder.paks[0]))), expected);
    EXPECT_EQ(depot.builder.assets[0].offset, 196u);
    EXPECT_EQ(depot.builder.assets[1].offset, 198u);
    EXPECT_EQ(depot.builder.paks[0].size, 198u);
}

// The program's depot, read back whole: every PAK file against its row, every asset at its
// offset, the installed copy, the classic installation and the depot entry.
TEST(StreamingDepotTest, ProgramWritesADepotTheReadersAcceptWhole)
{
    TempFolder folder;
    const std::string out = folder / "depot";
    // Runs the ZEL_MKSTREAM program through the shell with a fixed seed, sending its output to
    // log.txt. That log is printed if the exit status is not 0.
    const std::string command = std::string(ZEL_MKSTREAM) +
                                " --seed 3 --paks 5 --assets 50 --max-size 30000 --minor 0 --long-rows 5"
                                " --installed --classic 3 --version 2.0 --url http://127.0.0.1:1234 " +
                                out + " > " + (folder / "log.txt");
    ASSERT_EQ(std::system(command.c_str()), 0) << TempFolder::Read(folder / "log.txt");

    ZEL::AssetManifest manifest;
    ASSERT_TRUE(manifest.Open(out + "/game/assets.manifest"));
    EXPECT_EQ(manifest.GetHeader()->GetMinorVersion(), 0);
    EXPECT_EQ(manifest.GetHeader()->GetAssetRowSize(), 57u);
    ASSERT_EQ(manifest.GetPakEntries().size(), 5u);
    std::set<uint8_t> forms;
    uint32_t notFetched = 0;
    for (uint32_t p = 0; p < 5; ++p) {
        const auto& row = *manifest.GetPakEntries()[p];
        const std::string name = manifest.GetPakName(row);
        SCOPED_TRACE(name);
        forms.insert(row.GetCompression());
        const std::string plain = TempFolder::Read(out + "/server/2.0/" + name);
        ASSERT_EQ(plain.size(), row.GetSize());
        EXPECT_EQ(ZEL::test::DepotSha1(plain), Bytes(row.GetSha1(), 20));
        // Served files carry .zlib or .lzma2 after the plain name for compression 1 or 2. Plain
        // PAKs are served under their own name.
        const std::string suffix = row.GetCompression() == 1 ? ".zlib" : row.GetCompression() == 2 ? ".lzma2" : "";
        const std::string served = TempFolder::Read(out + "/server/2.0/" + name + suffix);
        // The row's Size and Sha1 describe the plain file, while FileSize and FileSha1 describe
        // the served file.
        EXPECT_EQ(served.size(), row.GetFileSize());
        EXPECT_EQ(ZEL::test::DepotSha1(served), Bytes(row.GetFileSha1(), 20));
        auto reader = OpenReader(out + "/server/2.0/" + name + suffix, row.GetCompression());
        ASSERT_NE(reader, nullptr);
        EXPECT_EQ(ReadAll(*reader), plain);
        // The installed copy holds the file the server sends.
        EXPECT_EQ(TempFolder::Read(out + "/installed/assets/" + name + suffix), served);

        AssetManifest::AssetList assets;
        manifest.GetPakAssets(p, assets);
        for (const auto* asset : assets) {
            // Assets at offset 0 are counted as not fetched and skipped; the seed must produce at
            // least one.
            if (asset->GetOffset() == 0) {
                ++notFetched;
                continue;
            }
            // Widened to 64 bits so that offset plus size cannot wrap before the bounds check.
            ASSERT_LE(uint64_t{asset->GetOffset()} + asset->GetStoredSize(), plain.size());
            const std::string stored = plain.substr(asset->GetOffset(), asset->GetStoredSize());
            EXPECT_EQ(ZEL::test::DepotSha1(stored), Bytes(asset->GetSha1(), 20));
            if (row.GetCompression() != 0) {
                EXPECT_EQ(asset->GetPakCompression(), 0);  // a compressed PAK holds plain assets
            }
            std::string content;
            ASSERT_TRUE(Decode(stored, asset->GetPakCompression(), asset->GetFullSize(), content));
            EXPECT_EQ(IdOf(ZEL::test::DepotSha1(content)), asset->GetAssetId());
        }
    }
    // The run must have produced all three forms: plain, zlib and LZMA2.
    EXPECT_EQ(forms, (std::set<uint8_t>{0, 1, 2}));
    EXPECT_GT(notFetched, 0u);

    ZEL::AssetManifest installed;
    ASSERT_TRUE(installed.Open(out + "/installed/assets/installed.manifest"));
    EXPECT_EQ(installed.GetAssets().size(), manifest.GetAssets().size());

    ZEL::PatchDepotConfigs depots;
    // depot.xml must hold exactly one HTTP-streaming depot with the URL, manifest name and asset
    // folder given above.
    ASSERT_TRUE(ZEL::LoadPatchConfigFile(depots, (out + "/depot.xml").c_str()));
    ASSERT_EQ(depots.size(), 1u);
    EXPECT_EQ(depots[0].PatchType, kPatchTypeHttpStreaming);
    EXPECT_STREQ(depots[0].RemoteUrl.c_str(), "http://127.0.0.1:1234");
    EXPECT_STREQ(depots[0].AssetManifestName.c_str(), "assets.manifest");
    EXPECT_STREQ(depots[0].AssetDir.c_str(), "assets");

    ZEL::Manifest classic;
    ASSERT_TRUE(ZEL::LoadManifest(classic, out + "/classic/manifest.txt"));
    // --classic 3 gives three entries in the classic manifest.
    EXPECT_EQ(classic.Size(), 3u);
    EXPECT_NE(classic.Find("assets\\classic\\part1\\data001.pak"), nullptr);
}

// Classic PAK files: the directory at the end, found through the header; assets plain or zlib.
TEST(StreamingDepotTest, ClassicPaksHoldTheirAssetsAtTheDirectoryOffsets)
{
    TempFolder folder;
    StreamingDepotBuilder builder;
    StreamingDepotBuilder::ClassicOptions options;
    options.pakCount = 3;
    options.assetsPerPak = 5;
    options.duplicates = 2;
    std::vector<DepotAsset> assets;
    std::vector<std::string> files;
    std::string error;
    ASSERT_TRUE(builder.WriteClassic(folder / "local/assets", folder / "local", options, assets, files, error))
        << error;
    ASSERT_EQ(files.size(), 3u);
    // Each PAK holds six entries, one more than assetsPerPak, so three PAKs give 18 assets and a
    // 360-byte directory each.
    ASSERT_EQ(assets.size(), 3u * 6);
    std::set<uint8_t> forms;
    for (uint32_t p = 0; p < files.size(); ++p) {
        const std::string bytes = TempFolder::Read(files[p]);
        // Classic PAKs keep their directory at the end. Header word 8 is its offset and word 12
        // its size, and together they must reach exactly the end of the file.
        const uint32_t directory = Load32(bytes, 8);
        const uint32_t size = Load32(bytes, 12);
        ASSERT_EQ(uint64_t{directory} + size, bytes.size());
        ASSERT_EQ(size, 6u * 60);
        for (uint32_t e = 0; e < 6; ++e) {
            const DepotAsset& asset = assets[p * 6 + e];
            const size_t at = directory + e * 60;
            EXPECT_EQ(Load32(bytes, at + 12), asset.filenameHash);
            // Within a classic entry, +12 is the filename hash, +20 the stored size, +28 the
            // compression and +32 the data offset.
            const std::string stored = bytes.substr(Load32(bytes, at + 32), Load32(bytes, at + 20));
            EXPECT_EQ(ZEL::test::DepotSha1(stored), asset.sha1);
            const uint32_t compression = Load32(bytes, at + 28);
            forms.insert(static_cast<uint8_t>(compression));
            std::string content;
            // Any non-zero classic compression is decoded as form 1, zlib.
            ASSERT_TRUE(Decode(stored, compression == 0 ? 0 : 1, asset.fullSize, content));
            EXPECT_EQ(IdOf(ZEL::test::DepotSha1(content)), asset.id);
        }
        EXPECT_EQ(assets[p * 6 + 5].storedSize, 0u);  // the last entry has no bytes
    }
    EXPECT_EQ(forms, (std::set<uint8_t>{0, 1}));
    // PAKs 1 and 2 repeat the content of PAK 0's first asset.
    EXPECT_EQ(assets[6].id, assets[0].id);
    EXPECT_EQ(assets[12].id, assets[0].id);
    // WriteClassic also writes manifest.txt into the local folder.
    EXPECT_TRUE(std::filesystem::exists(folder / "local/manifest.txt"));
}

// Assets from the files of a folder: each file's bytes are an asset of its own.
TEST(StreamingDepotTest, FolderContentBecomesOneAssetPerFile)
{
    // Three files, one nested and one empty. Rows are compared by index, so row i must belong to
    // files[i].
    TempFolder source;
    const std::vector<std::pair<std::string, std::string>> files = {
        {"a.bin", ZEL::test::DepotContent(1, 5000)}, {"b/c.txt", "text of c"}, {"b/empty", ""}};
    for (const auto& [name, bytes] : files)
        source.Write(name, bytes);
    Depot depot;
    std::string error;
    // The assets go into LZMA2 PAKs. The plain copy at server/<name> is what gets checked below.
    ASSERT_TRUE(depot.builder.AddFolder(source.Path().string(), 2, "assets/content_", ZEL::test::kFormLzma2, error));
    depot.Write();
    ASSERT_EQ(depot.builder.assets.size(), 3u);
    ZEL::AssetManifest manifest;
    ASSERT_TRUE(manifest.Open(depot.manifest));
    for (size_t i = 0; i < files.size(); ++i) {
        const auto& row = *manifest.GetAssets()[static_cast<uint32_t>(i)];
        const std::string& expected = files[i].second;  // the walk is in name order
        EXPECT_EQ(row.GetAssetId(), IdOf(ZEL::test::DepotSha1(expected)));
        const std::string plain = TempFolder::Read(depot.server + "/" + depot.builder.paks[row.GetPakIndex()].name);
        // The stored bytes equal the file's bytes, so assets taken from a folder sit uncompressed
        // at their offsets in the plain PAK.
        EXPECT_EQ(plain.substr(row.GetOffset(), row.GetStoredSize()), expected);
    }
}

}  // namespace
