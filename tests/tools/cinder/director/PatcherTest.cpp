// The patcher's own rules: versions-file lines, server paths, and the closest recovery version.
#include <gtest/gtest.h>

#include <filesystem>

#include "cinder/codec/CompressionCallback.h"
#include "cinder/director/LogCallback.h"
#include "cinder/director/PatchVersionCallback.h"
#include "cinder/director/Patcher.h"
#include "cinder/manifest/Manifest.h"
#include "support/TempFolder.h"

namespace ZEL::test {
namespace {

// Joins the four fields of each reported line with commas, so a whole file's results compare as
// one vector.
class VersionLines : public PatchVersionCallback {
public:
    void OnVersion(const char* a, const char* b, const char* c, const char* d) override
    {
        lines.push_back(std::string(a) + "," + b + "," + c + "," + d);
    }
    std::vector<std::string> lines;
};

TEST(PatcherTest, VersionsFileLines)
{
    TempFolder dir;
    // The lines cover a CRLF ending, three fields, two fields, an empty field, five fields, a
    // blank line, and a last line with no newline.
    std::string path = dir.Write("versions.txt",
                                 "1.0|2.0|a|b\r\n"
                                 "3.0|c|d\n"
                                 "two|fields\n"
                                 "a||b|c\n"
                                 "1|2|3|4|5\n"
                                 "\n"
                                 "last|x|y");
    Patcher patcher;
    VersionLines lines;
    EXPECT_TRUE(patcher.ReadVersionsFile(path.c_str(), &lines));
    // For a three-field line, the first field is repeated as the second ("3.0|c|d" gives
    // "3.0,3.0,c,d"), and an empty second field is filled the same way. A fifth field is dropped,
    // and "two|fields" and the blank line are skipped. The CR is stripped and the unterminated
    // last line is still read.
    EXPECT_EQ((std::vector<std::string>{"1.0,2.0,a,b", "3.0,3.0,c,d", "a,a,b,c", "1,2,3,4", "last,last,x,y"}),
              lines.lines);

    VersionLines none;
    // A file whose only line has two fields fails, as does a missing file, and neither reports any
    // line.
    EXPECT_FALSE(patcher.ReadVersionsFile(dir.Write("short.txt", "a|b\n").c_str(), &none));
    EXPECT_FALSE(patcher.ReadVersionsFile((dir / "missing.txt").c_str(), &none));
    EXPECT_TRUE(none.lines.empty());
}

TEST(PatcherTest, ServerPaths)
{
    TempFolder dir;
    std::string manifest = dir.Write("manifest.txt", "version 1.0\nf\n");
    Patcher patcher;
    // The local manifest supplies the starting version 1.0 that appears in the download manifest
    // name.
    ASSERT_TRUE(patcher.LoadLocalManifest(manifest.c_str()));
    patcher.SetVersionName("2.0");
    char out[1024];
    patcher.GetVersionsFilePath("http://h", out, sizeof out);
    EXPECT_STREQ("http://h/versions.txt", out);
    patcher.GetRemoteManifestPath("http://h", out, sizeof out);
    EXPECT_STREQ("http://h/2.0/2.0.manifest", out);
    patcher.GetDownloadManifestPath(out, sizeof out);
    // Before SetVersionFolder is called, the folder prefix here equals the version name 2.0.
    EXPECT_STREQ("2.0/download.1.0-2.0.txt", out);
    patcher.SetVersionFolder("v2");
    patcher.GetRecoveryManifestPath(out, sizeof out);
    EXPECT_STREQ("v2/recovery/recovery.manifest", out);
    // The backslash in the file path is kept as given, not turned into a slash.
    patcher.GetRecoveryFilePath("data\\a.pak", out, sizeof out);
    EXPECT_STREQ("v2/recovery/data\\a.pak", out);
    // In a recovery mode the patch starts from version "0".
    patcher.SetFullRecovery();
    patcher.GetDownloadManifestPath(out, sizeof out);
    EXPECT_STREQ("v2/download.0-2.0.txt", out);
    // Buffers are always terminated.
    char small[8];
    patcher.GetRemoteManifestPath("http://h", small, sizeof small);
    EXPECT_STREQ("http://", small);
}

TEST(PatcherTest, ClosestVersionTakesTheLargestOverlapAndTheFirstOfEquals)
{
    TempFolder dir;
    dir.Write("install/a", "aaaa");
    dir.Write("install/b", "bb");
    Patcher patcher;
    ASSERT_TRUE(patcher.GenerateLocalManifest((dir / "install").c_str(), {}, nullptr));
    Manifest local = patcher.GetLocalManifest();
    // Builds a manifest of the given version holding copies of the local entries for the named
    // paths, so each copy matches the file on disk exactly.
    auto candidate = [&](const char* version, std::initializer_list<const char*> paths) {
        Manifest m;
        m.SetVersion(version);
        for (const char* p : paths)
            m.InsertCopy(*local.Find(p));
        return m;
    };
    Manifest other;
    other.SetVersion("9");
    other.AddEntry("zzz").size = 100;  // not on disk: no overlap
    // Writes the manifests back to back into one file, in the layout of a recovery manifest list.
    auto writeList = [&](const std::vector<Manifest>& list) {
        std::string path = dir / "recovery.manifest";
        FILE* f = std::fopen(path.c_str(), "wb");
        for (const Manifest& m : list)
            WriteManifest(m, f);
        std::fclose(f);
        return path;
    };
    Manifest closest;
    uint64_t overlap = 0;
    // Overlap counts the bytes of matching files. "9" has 0, "1" matches b for 2, and "2" and "3"
    // both match a for 4. The tie goes to the first one listed, so the result is "2" with 4.
    std::string list = writeList({other, candidate("1", {"b"}), candidate("2", {"a"}), candidate("3", {"a"})});
    ASSERT_TRUE(patcher.FindClosestVersion(list.c_str(), closest, overlap));
    EXPECT_EQ("2", closest.Version());
    EXPECT_EQ(4u, overlap);
    list = writeList({other});
    // A list whose only manifest matches no file on disk gives false.
    EXPECT_FALSE(patcher.FindClosestVersion(list.c_str(), closest, overlap));
}

// Receives both patcher log lines and compression reports; Progress always clears cancel, so the
// work it reports runs to the end.
class Lines : public LogCallback, public CompressionCallback {
public:
    void Log(const char* text) override { logs.emplace_back(text); }
    void Error(const char* text) override { errors.emplace_back(text); }
    void Begin(uint64_t) override {}
    void Progress(uint64_t, bool& cancel) override { cancel = false; }
    void ErrorLine(const char* text) override { errors.emplace_back(text); }
    void LogLine(const char* text) override { logs.emplace_back(text); }
    std::vector<std::string> logs;
    std::vector<std::string> errors;
};

TEST(PatcherTest, DeleteInconsistentFilesRemovesOnlyFilesThatDifferFromTheClosestVersion)
{
    TempFolder dir;
    dir.Write("install/same", "1111");
    dir.Write("install/differs", "2222");
    dir.Write("install/local-only", "33");
    const std::string install = dir / "install";
    Patcher patcher;
    ASSERT_TRUE(patcher.GenerateLocalManifest(install.c_str(), {}, nullptr));
    Manifest closest;
    closest.SetVersion("1.0");
    // "same" is an exact copy, "differs" has its first digest byte flipped, "absent" is listed but
    // not on disk, and "local-only" is on disk but not listed.
    closest.InsertCopy(*patcher.GetLocalManifest().Find("same"));
    ManifestEntry differs = *patcher.GetLocalManifest().Find("differs");
    differs.digest[0] ^= 1;
    closest.InsertCopy(differs);
    closest.AddEntry("absent").size = 5;
    Lines lines;
    const std::string manifestFile = dir / "manifest.txt";
    ASSERT_TRUE(patcher.DeleteInconsistentFiles(manifestFile.c_str(), closest, install.c_str(), &lines));
    // Only the file that is on disk with a different digest is deleted and logged. The listed but
    // absent file causes no error, and the unlisted file is left alone.
    EXPECT_EQ((std::vector<std::string>{"\tDeleting inconsistent file differs"}), lines.logs);
    EXPECT_TRUE(lines.errors.empty());
    EXPECT_TRUE(std::filesystem::exists(install + "/same"));
    EXPECT_FALSE(std::filesystem::exists(install + "/differs"));
    EXPECT_TRUE(std::filesystem::exists(install + "/local-only"));
    // The installation now claims the closest version.
    Manifest saved;
    ASSERT_TRUE(LoadManifest(saved, manifestFile));
    EXPECT_EQ("1.0", saved.Version());
    EXPECT_EQ(3u, saved.GetEntries().size());
}

TEST(PatcherTest, DecompressionSkipsAFileWhoseSizeAlreadyDiffers)
{
    TempFolder dir;
    const std::string file = dir.Write("bundle.0", "already plain");
    Lines lines;
    // The file holds 13 bytes but 1000 are expected. A size mismatch is taken to mean the file is
    // already plain, so it is left unchanged and no .tmp file remains.
    EXPECT_TRUE(DecompressPatchFile(file.c_str(), 1000, 1, &lines));
    EXPECT_EQ("already plain", TempFolder::Read(file));
    EXPECT_EQ(
        (std::vector<std::string>{"\tDecompressing '" + file + "' to '" + file + ".tmp'\n",
                                  "\tSkipping decompression for '" + file + "' because it's already uncompressed.\n"}),
        lines.logs);
    EXPECT_FALSE(std::filesystem::exists(file + ".tmp"));
    // A missing file fails without a message of its own.
    Lines missing;
    // A missing file returns false and adds no error line.
    EXPECT_FALSE(DecompressPatchFile((dir / "missing").c_str(), 10, 1, &missing));
    EXPECT_TRUE(missing.errors.empty());
}

TEST(PatcherTest, LoadPatchesNeedsAPatchDescriptionInTheDownloadManifest)
{
    TempFolder dir;
    Manifest download;
    download.SetVersion("2.0");
    // The download manifest holds this single entry; with it, LoadPatches fails even though no
    // receiver is passed.
    download.AddEntry("1.0-2.0.0").size = 10;
    const std::string manifest = dir / "download.txt";
    ASSERT_TRUE(SaveManifest(download, manifest));
    Patcher patcher;
    ASSERT_TRUE(patcher.LoadDownloadManifest(manifest.c_str()));
    EXPECT_FALSE(patcher.LoadPatches(dir.Path().c_str(), nullptr));
}

}  // namespace
}  // namespace ZEL::test
