/*
 * Checks manifest generation, directory verification, digest cancellation and saving and loading
 * against a small temporary folder tree. SetUp writes six files under game: one in a top-level
 * Logs folder, one in a nested Logs folder and two whose names contain pdb. List builds a manifest
 * of a folder with the "logs" exclusion and an optional Findings recorder. Findings collects every
 * verification callback into vectors and passes cancelNow back through Progress, so a test can
 * stop a long operation. The tests compare listed paths, sizes, digests and findings with fixed
 * expectations.
 */
#include "tools/cinder/CoreTestSupport.h"

#include "cinder/manifest/Manifest.h"
#include "cinder/manifest/VerifyCallback.h"

#include <vector>

namespace {

using namespace cinder_test;

// Records every verification callback: each reported path goes into the vector of its kind, and a
// listing failure sets a flag.
struct Findings : ZEL::VerifyCallback {
    // Keeps the last done count and answers every progress report with cancelNow, so setting that
    // flag before a call cancels it at the first report.
    void Progress(uint64_t done, uint64_t, bool& cancel) override
    {
        lastDone = done;
        cancel = cancelNow;
    }
    void LogLine(const char*) override {}
    void ErrorLine(const char*) override {}
    void FileVerified(const char* p) override { verified.push_back(p); }
    void BadData(const char* p, uint64_t, uint64_t) override { bad.push_back(p); }
    void FileMissing(const char* p) override { missing.push_back(p); }
    void ExtraFile(const char* p) override { extra.push_back(p); }
    void ListingFailure(const char*) override { listingFailed = true; }
    std::vector<std::string> verified, bad, missing, extra;
    uint64_t lastDone = 0;
    bool cancelNow = false, listingFailed = false;
};

class ManifestFolderTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        WriteFile(Path("game/a.txt"), "alpha");
        // Seed 1 makes the 70000 bytes repeatable; this size is the largest term of the progress
        // total checked in the first test.
        WriteFile(Path("game/Sub/b.bin"), RandomBytes(70000, 1));
        WriteFile(Path("game/Sub/deep/Logs/c.txt"), "deep");
        WriteFile(Path("game/Logs/skip.txt"), "excluded");
        WriteFile(Path("game/Debug.PDB"), "blacklisted");
        WriteFile(Path("game/x.pdbfile"), "blacklisted too");
    }
    // Lists folder (relative to the temporary root) with "logs" excluded. A failed
    // GenerateManifest is reported, but the manifest is still returned. With sizeOnly the digests
    // keep their default value, as the first test checks.
    ZEL::Manifest List(bool sizeOnly, Findings* findings = nullptr, const std::string& folder = "game")
    {
        ZEL::Manifest m;
        m.SetBaseFolder(Path(folder));
        m.SetVersion("5");
        EXPECT_TRUE(ZEL::GenerateManifest(m, "", sizeOnly, {"logs"}, findings));
        return m;
    }
};

TEST_F(ManifestFolderTest, ListsRecursivelyWithBackslashesSkippingExcludedAndBlacklisted)
{
    Findings f;
    ZEL::Manifest m = List(false, &f);
    std::vector<std::string> paths;
    for (const auto& [p, e] : m.GetEntries())
        paths.push_back(p);
    // The expected order is byte order, where uppercase "Sub" comes before "a.txt". Only the
    // top-level Logs folder is excluded, so Sub\deep\Logs stays listed. Both pdb-named files are
    // absent.
    EXPECT_EQ(paths, (std::vector<std::string>{"Sub\\b.bin", "Sub\\deep\\Logs\\c.txt", "a.txt"}));
    EXPECT_EQ(m.Find("a.txt")->size, 5u);
    // Progress counts only listed bytes: 70000 (b.bin) + 5 (a.txt) + 4 (c.txt). Excluded and
    // skipped files add nothing.
    EXPECT_EQ(f.lastDone, 70000u + 5 + 4);
    // The same files written in the opposite order (a folder may list them in creation order)
    // give the same manifest.
    for (const char* name : {"x.pdbfile", "Debug.PDB", "Logs/skip.txt", "Sub/deep/Logs/c.txt", "Sub/b.bin", "a.txt"})
        WriteFile(Path(std::string("again/") + name), ReadFile(Path(std::string("game/") + name)));
    EXPECT_TRUE(List(false, nullptr, "again") == m);
    EXPECT_EQ(List(true).Find("a.txt")->digest, ZEL::FileDigest{});
}

TEST_F(ManifestFolderTest, NestedExcludedFolderMatchesWithEitherSeparator)
{
    // The exclusion matches whatever the case and whichever separator is used. sub/deep removes
    // c.txt, while the top-level Logs folder is listed because "logs" is not excluded here.
    for (const char* excluded : {"sub/deep", "Sub\\Deep"}) {
        ZEL::Manifest m;
        m.SetBaseFolder(Path("game"));
        m.SetVersion("5");
        ASSERT_TRUE(ZEL::GenerateManifest(m, "", true, {excluded}, nullptr));
        std::vector<std::string> paths;
        for (const auto& [p, e] : m.GetEntries())
            paths.push_back(p);
        EXPECT_EQ(paths, (std::vector<std::string>{"Logs\\skip.txt", "Sub\\b.bin", "a.txt"})) << excluded;
    }
}

TEST_F(ManifestFolderTest, VerifyDirectoryReportsMissingBadAndExtra)
{
    ZEL::Manifest reference = List(false);
    // gone.txt exists only in the reference, not on disk.
    reference.AddEntry("gone.txt").size = 3;
    WriteFile(Path("game/a.txt"), "ALPHA");  // same size, other bytes
    WriteFile(Path("game/new.txt"), "n");
    Findings f;
    ZEL::Manifest failures;
    // Mode 0 compares digests as well as sizes.
    EXPECT_FALSE(ZEL::VerifyDirectory(reference, Path("game"), 0, {"logs"}, &f, &failures));
    EXPECT_EQ(f.missing, (std::vector<std::string>{"gone.txt"}));
    EXPECT_EQ(f.bad, (std::vector<std::string>{"a.txt"}));
    EXPECT_EQ(f.extra, (std::vector<std::string>{"new.txt"}));
    // There are three findings but only two entries in the failures manifest.
    EXPECT_EQ(failures.Size(), 2u);

    // Sizes only: the changed bytes go unnoticed.
    reference.Remove("gone.txt");
    Findings sizes;
    // new.txt is still on disk as an extra file, yet the sizes-only run returns true, so an extra
    // file alone does not fail this mode. a.txt kept its 5-byte size.
    EXPECT_TRUE(ZEL::VerifyDirectory(reference, Path("game"), ZEL::kVerifySizeOnly, {"logs"}, &sizes, nullptr));

    // A reference entry marked compressed never equals a listed (uncompressed) file in full mode.
    ZEL::Manifest compressed = List(false);
    compressed.Find("Sub\\b.bin")->compression = 1;
    Findings full;
    EXPECT_FALSE(ZEL::VerifyDirectory(compressed, Path("game"), 0, {"logs"}, &full, nullptr));
    EXPECT_EQ(full.bad, (std::vector<std::string>{"Sub\\b.bin"}));
}

TEST_F(ManifestFolderTest, CancelStopsDigestsAndSaveLoadRoundTrips)
{
    ZEL::Manifest m = List(true);
    Findings cancel;
    cancel.cancelNow = true;
    // Progress passes cancel=true back at once, so ComputeDigests returns false.
    EXPECT_FALSE(m.ComputeDigests(&cancel));
    ZEL::Manifest full = List(false);
    ASSERT_TRUE(ZEL::SaveManifest(full, Path("m.txt")));
    ZEL::Manifest back;
    ASSERT_TRUE(ZEL::LoadManifest(back, Path("m.txt")));
    EXPECT_TRUE(back == full);
    EXPECT_FALSE(ZEL::LoadManifest(back, Path("absent.txt")));
    // Saving fails when the target folder does not exist.
    EXPECT_FALSE(ZEL::SaveManifest(full, Path("no/such/folder/m.txt")));
}

}  // namespace
