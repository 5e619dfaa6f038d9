// Prepares a patch between two trees the way the server side does (manifests, xdelta3 deltas,
// bundles compressed as LZMA2 files), then applies it offline the way a player's run does.
#include "tools/cinder/CoreTestSupport.h"

#include "cinder/bundle/BundleSet.h"
#include "cinder/codec/Lzma2File.h"
#include "cinder/manifest/Manifest.h"
#include "cinder/patch/PatchSet.h"
#include "cinder/util/FileOperations.h"

namespace {

using namespace cinder_test;

class EndToEndTest : public TempFolderTest {
protected:
    void MakeTrees()
    {
        std::string big = RandomBytes(300000, 1);
        std::string text = TextBytes(200000, 2);
        WriteFile(Path("old/data/big.bin"), big);
        WriteFile(Path("old/data/text.txt"), text);
        WriteFile(Path("old/same.txt"), "unchanged content\n");
        WriteFile(Path("old/gone.txt"), "removed in the new version\n");
        WriteFile(Path("old/empty.txt"), "");

        std::string big2 = big.substr(0, 100000) + "inserted bytes" + big.substr(100000, 150000) +
                           RandomBytes(5000, 3) + big.substr(250000);
        std::string text2 = text;
        text2.replace(1000, 50, "a changed sentence in the middle of the text file");
        WriteFile(Path("new/data/big.bin"), big2);
        WriteFile(Path("new/data/text.txt"), text2);
        WriteFile(Path("new/same.txt"), "unchanged content\n");
        WriteFile(Path("new/added/fresh.bin"), RandomBytes(70000, 4));
        WriteFile(Path("new/empty.txt"), "now has content");
    }

    ZEL::Manifest Generate(const std::string& folder, const std::string& version)
    {
        ZEL::Manifest manifest;
        manifest.SetBaseFolder(folder);
        manifest.SetVersion(version);
        EXPECT_TRUE(ZEL::GenerateManifest(manifest, "", false, {}, nullptr));
        return manifest;
    }

    // Makes both trees, their manifests (versions "1" and "2") and the patch between them.
    void CreatePatch()
    {
        MakeTrees();
        oldManifest = Generate(Path("old"), "1");
        newManifest = Generate(Path("new"), "2");
        ASSERT_TRUE(patch.Create(Path("old"), oldManifest, Path("new"), newManifest));
    }

    // Options that rebuild the new tree from the old one into "rebuilt"; the caller says where
    // the added bytes come from.
    ZEL::ApplyPatchOptions RebuildOptions()
    {
        ZEL::ApplyPatchOptions options;
        options.baseFolder = Path("old");
        options.outputFolder = Path("rebuilt");
        return options;
    }

    // The tree made again from the rebuilt files holds the same entries as the new one.
    void ExpectRebuiltEqualsNew()
    {
        ZEL::Manifest rebuilt = Generate(Path("rebuilt"), "2");
        EXPECT_EQ(rebuilt.GetEntries(), newManifest.GetEntries());
    }

    ZEL::Manifest oldManifest;
    ZEL::Manifest newManifest;
    ZEL::PatchSet patch;
};

TEST_F(EndToEndTest, RebuildsTheNewTreeFromBundlesAndCompressedData)
{
    // Server side: description, deltas through xdelta3, bundles compressed as LZMA2 files.
    ASSERT_NO_FATAL_FAILURE(CreatePatch());
    ASSERT_TRUE(ZEL::CreateDirectories(Path("server")));
    ASSERT_TRUE(patch.SaveBinary(Path("server/1-2.patch")));
    ZEL::BundleSet prepared;
    prepared.SetCompression(1);
    prepared.SetDataFolder(Path("new"));
    prepared.SetBundleFolder(Path("server"));
    prepared.SetBaseName("1-2");
    prepared.AddPatchSet(patch);
    ASSERT_TRUE(prepared.SaveAll());
    ASSERT_EQ(prepared.Bundles().size(), 1u);

    // Player side: decompress the downloaded bundle, load the description, apply.
    ASSERT_TRUE(ZEL::CreateDirectories(Path("download")));
    FILE* in = ZEL::OpenFileUtf8(Path("server/1-2.0"), "rb");
    FILE* out = ZEL::OpenFileUtf8(Path("download/1-2.0"), "wb");
    ASSERT_NE(in, nullptr);
    ASSERT_NE(out, nullptr);
    ASSERT_TRUE(ZEL::Lzma2DecompressFile(in, out, nullptr));
    std::fclose(in);
    std::fclose(out);

    ZEL::PatchSet loaded;
    ASSERT_TRUE(loaded.Load(Path("server/1-2.patch")));
    EXPECT_EQ(loaded.FromVersion(), "1");
    EXPECT_EQ(loaded.ToVersion(), "2");
    ZEL::BundleSet bundles;
    bundles.SetDataFolder(Path("download"));
    ASSERT_TRUE(bundles.OpenBundle("1-2.0"));

    ZEL::ApplyPatchOptions options = RebuildOptions();
    options.bundleSet = &bundles;
    ASSERT_TRUE(ZEL::ApplyPatch(loaded, options));

    // Unchanged files are copied whole and deleted files are not produced, so the rebuilt tree
    // is exactly the new one.
    ExpectRebuiltEqualsNew();
    EXPECT_EQ(ReadFile(Path("rebuilt/data/big.bin")), ReadFile(Path("new/data/big.bin")));

    // The delta for the big file ships only a small part of it.
    const ZEL::PatchInstruction* big = loaded.Find("data\\big.bin");
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(big->m_type, ZEL::PatchInstruction::MODIFY);
    EXPECT_LT(big->m_deltas.GetStatistics().addBytes, 20000u);
}

TEST_F(EndToEndTest, TextDescriptionWithDeltaFolderAppliesToo)
{
    ASSERT_NO_FATAL_FAILURE(CreatePatch());
    ASSERT_TRUE(ZEL::CreateDirectories(Path("server")));
    ASSERT_TRUE(patch.SaveText(Path("server/1-2.patch")));

    ZEL::PatchSet loaded;
    ASSERT_TRUE(loaded.Load(Path("server/1-2.patch")));
    EXPECT_EQ(loaded.Instructions().size(), patch.Instructions().size());
    ZEL::ApplyPatchOptions options = RebuildOptions();
    options.deltaFolder = Path("new");  // the new files hold every added byte at its own offset
    ASSERT_TRUE(ZEL::ApplyPatch(loaded, options));
    ExpectRebuiltEqualsNew();
}

TEST_F(EndToEndTest, DamagedOldFileFailsOnlyThatFile)
{
    ASSERT_NO_FATAL_FAILURE(CreatePatch());

    std::string damaged = ReadFile(Path("old/data/text.txt"));
    damaged[5] ^= 1;  // same size, different content
    WriteFile(Path("old/data/text.txt"), damaged);
    ZEL::ApplyPatchOptions options = RebuildOptions();
    options.deltaFolder = Path("new");
    EXPECT_FALSE(ZEL::ApplyPatch(patch, options));
    EXPECT_EQ(ReadFile(Path("rebuilt/data/big.bin")), ReadFile(Path("new/data/big.bin")));
    EXPECT_FALSE(std::filesystem::exists(Path("rebuilt/data/text.txt")));
}

TEST_F(EndToEndTest, DeltaListsOfAddedAndUnchangedFiles)
{
    WriteFile(Path("old/empty"), "");
    WriteFile(Path("new/empty"), "");
    WriteFile(Path("old/same"), "12345");
    WriteFile(Path("new/same"), "12345");
    WriteFile(Path("new/fresh"), "abc");
    WriteFile(Path("new/fresh-empty"), "");
    ZEL::PatchSet patch;
    ASSERT_TRUE(patch.Create(Path("old"), Generate(Path("old"), "1"), Path("new"), Generate(Path("new"), "2")));
    struct Case {
        const char* path;
        int32_t type;
        const char* text;  // the list as the text form writes it
    } cases[] = {
        {"empty", ZEL::PatchInstruction::MODIFY, "c0,0,0\nf\n"},
        {"same", ZEL::PatchInstruction::MODIFY, "c0,5,0\nf\n"},
        {"fresh", ZEL::PatchInstruction::ADD, "a0,3\nf\n"},
        {"fresh-empty", ZEL::PatchInstruction::ADD, "a0,0\nf\n"},
    };
    for (const Case& c : cases) {
        const ZEL::PatchInstruction* i = patch.Find(c.path);
        ASSERT_NE(i, nullptr) << c.path;
        EXPECT_EQ(i->m_type, c.type) << c.path;
        FILE* f = std::tmpfile();
        i->m_deltas.WriteText(f);
        EXPECT_EQ(FileContents(f), c.text) << c.path;
        std::fclose(f);
    }
    // Both kinds apply: the unchanged files come back from their base, the added ones from data.
    WriteFile(Path("delta/fresh"), "abc");
    WriteFile(Path("delta/fresh-empty"), "");
    ZEL::ApplyPatchOptions options;
    options.baseFolder = Path("old");
    options.deltaFolder = Path("delta");
    options.outputFolder = Path("out");
    EXPECT_TRUE(ZEL::ApplyPatch(patch, options));
    EXPECT_EQ(ReadFile(Path("out/same")), "12345");
    EXPECT_EQ(ReadFile(Path("out/fresh")), "abc");
    EXPECT_EQ(ZEL::GetFileSize(Path("out/empty")), 0);
    EXPECT_EQ(ZEL::GetFileSize(Path("out/fresh-empty")), 0);
}

}  // namespace
