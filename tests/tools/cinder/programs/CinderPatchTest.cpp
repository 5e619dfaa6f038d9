// cinder-mkserver and cinder-patch run as a release engineer and a player run them: real
// processes, a patch server on 127.0.0.1, installations with folders several levels deep and
// names with blanks, "#" and UTF-8.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <signal.h>

#include "cinder/codec/Lzma2File.h"
#include "cinder/manifest/Manifest.h"
#include "support/ChildProcess.h"
#include "support/NginxServer.h"
#include "support/StreamingDepotBuilder.h"
#include "support/TempFolder.h"
#include "support/TestServer.h"

namespace ZEL::test {
namespace {

namespace fs = std::filesystem;

constexpr double kProgramSeconds = 180;  // generous: sanitizers on a loaded machine

const std::string kNested = "data/maps/region 1/map #2.dat";
const std::string kUtf8 =
    "data/gr\xc3\xbc\xc3\x9f"
    "e/\xc3\xa9t\xc3\xa9 1.pak";

std::map<std::string, std::string> ReadTree(const std::string& root)
{
    std::map<std::string, std::string> files;
    if (!fs::exists(root))
        return files;
    for (const auto& item : fs::recursive_directory_iterator(root)) {
        if (!item.is_regular_file())
            continue;
        std::string relative = fs::relative(item.path(), root).string();
        if (relative != "manifest.txt")
            files[relative] = TempFolder::Read(item.path().string());
    }
    return files;
}

// Paths below root whose name holds a backslash (a wire path used as a local name).
std::vector<std::string> BackslashNames(const std::string& root)
{
    std::vector<std::string> found;
    if (fs::exists(root))
        for (const auto& item : fs::recursive_directory_iterator(root))
            if (item.path().filename().string().find('\\') != std::string::npos)
                found.push_back(item.path().string());
    return found;
}

class CinderPatchTest : public testing::Test {
protected:
    void SetUp() override
    {
        const std::string exe = PatternBytes(200000, 1);
        std::string exe2 = exe;
        exe2.replace(100000, 3000, PatternBytes(3000, 2));
        const std::string utf8 = PatternBytes(30000, 3);
        std::string utf82 = utf8;
        utf82.replace(1000, 500, PatternBytes(500, 4));
        const std::map<std::string, std::string> common = {
            {"data/core.pak", PatternBytes(300000, 5)},
            {kNested, PatternBytes(40000, 6)},
        };
        for (const auto& [name, bytes] : common) {
            dir.Write("old/" + name, bytes);
            dir.Write("new/" + name, bytes);
        }
        dir.Write("old/Vesk.exe", exe);
        dir.Write("old/" + kUtf8, utf8);
        dir.Write("old/data/gone.pak", PatternBytes(20000, 7));
        dir.Write("old/readme.txt", "version 1.0\n");
        dir.Write("new/Vesk.exe", exe2);
        dir.Write("new/" + kUtf8, utf82);
        dir.Write("new/data/new.pak", PatternBytes(50000, 8));
        dir.Write("new/readme.txt", "version 2.0, with more text\n");
        fs::copy(dir / "old", Install(), fs::copy_options::recursive);
    }

    std::string Install() const { return dir / "install"; }
    std::string Server() const { return dir / "server"; }

    // cinder-mkserver from the old to the new tree; the installation's manifest is the old one.
    void BuildServer(const std::vector<std::string>& options = {})
    {
        std::vector<std::string> arguments = {ZEL_CINDER_MKSERVER};
        arguments.insert(arguments.end(), options.begin(), options.end());
        for (const std::string& a : {std::string("--old-manifest"), Install() + "/manifest.txt", dir / "old",
                                     std::string("1.0"), dir / "new", std::string("2.0"), Server()})
            arguments.push_back(a);
        const ProgramRun run = RunProgram(arguments, kProgramSeconds);
        ASSERT_EQ(0, run.exitCode) << run.out << run.err;
        // Local paths in its lines are native.
        EXPECT_EQ(std::string::npos, run.out.find("2.0\\")) << run.out;
        EXPECT_EQ(std::string::npos, run.out.find("new\\")) << run.out;
        server = std::make_unique<TestServer>(Server());
    }

    ProgramRun Patch(bool verbose = false, const std::vector<std::string>& options = {})
    {
        return PatchWhile(verbose, options, {}, {});
    }

    // Patch() with variables added to the program's environment and a test's hand on the running
    // program (to stop or kill it).
    ProgramRun PatchWhile(bool verbose, const std::vector<std::string>& options,
                          const std::vector<std::string>& environment, const std::function<void(pid_t)>& whileRunning)
    {
        std::string depot;
        const std::string remote = remoteUrl.empty() ? server->HttpUrl() : remoteUrl;
        for (const auto& [key, value] : {std::pair<std::string, std::string>{"RemoteUrl", remote},
                                         {"LocalDir", Install()},
                                         {"DownloadDir", dir / "download"},
                                         {"ApplyDir", dir / "apply"},
                                         {"OldDir", dir / "oldfiles"}})
            depot += "<" + key + ">" + value + "</" + key + ">";
        depot += depotElements;
        const std::string config =
            dir.Write("veskpatch.xml", "<Config><Depots><Depot Name=\"Test\">" + depot + "</Depot></Depots></Config>");
        std::vector<std::string> arguments = {ZEL_CINDER_PATCH, config};
        if (verbose)
            arguments.insert(arguments.begin() + 1, "--verbose");
        arguments.insert(arguments.begin() + 1, options.begin(), options.end());
        return RunProgram(arguments, kProgramSeconds, environment, whileRunning);
    }

    bool InstallEquals(const std::string& tree) const { return ReadTree(Install()) == ReadTree(dir / tree); }

    // Replaces a server file and gives its download-manifest entry the new size and digest, as a
    // server that made the file that way would.
    void ReplaceServedFile(const std::string& name, const std::string& bytes)
    {
        std::ofstream(Server() + "/2.0/" + name, std::ios::binary | std::ios::trunc) << bytes;
        const std::string listPath = Server() + "/2.0/download.1.0-2.0.txt";
        Manifest list;
        ASSERT_TRUE(LoadManifest(list, listPath));
        ManifestEntry* entry = list.Find(name);
        ASSERT_NE(entry, nullptr) << name;
        ASSERT_TRUE(GetFileInfo(*entry, Server() + "/2.0", false, nullptr));
        ASSERT_TRUE(SaveManifest(list, listPath));
    }

    TempFolder dir;
    std::unique_ptr<TestServer> server;
    std::string remoteUrl;      // the server Patch() names; empty: the test server
    std::string depotElements;  // more of the depot's elements, as XML
};

TEST_F(CinderPatchTest, PatchesAndRepairsFilesSeveralFoldersDeep)
{
    BuildServer();
    // Damaged with another size: the run finds it and fetches it whole from the recovery folder.
    std::ofstream(Install() + "/" + kNested, std::ios::binary | std::ios::trunc) << "damaged";
    const ProgramRun run = Patch();
    EXPECT_EQ(0, run.exitCode) << run.out << run.err;
    EXPECT_NE(std::string::npos, run.out.find("Result code: 10 (patched)")) << run.out;
    EXPECT_TRUE(InstallEquals("new"));
    EXPECT_NE(std::string::npos, run.out.find("Installation: " + Install() + " (version 2.0)")) << run.out;
    EXPECT_TRUE(BackslashNames(dir.Path().string()).empty());
}

// The launcher's way: the patch runner starts veskpatch as its worker process, which patches
// and reports back over the channel. The server names where the release notes are.
TEST_F(CinderPatchTest, PatchesThroughTheWorkerProcess)
{
    BuildServer({"--release-notes", "https://notes.vesk.example/2.0_en.html"});
    EXPECT_EQ("2.0|2.0|Version 2.0|https://notes.vesk.example/2.0_en.html\n",
              TempFolder::Read(Server() + "/versions.txt"));
    const ProgramRun run = Patch(false, {"--worker", ZEL_VESKPATCH});
    EXPECT_EQ(0, run.exitCode) << run.out << run.err;
    EXPECT_NE(std::string::npos, run.out.find("Patching through the worker process")) << run.out;
    EXPECT_NE(std::string::npos, run.out.find("Result code: 10 (patched)")) << run.out;
    EXPECT_TRUE(InstallEquals("new"));
    EXPECT_NE(std::string::npos, run.out.find("Installation: " + Install() + " (version 2.0)")) << run.out;
}

// A streaming depot through the worker: its classic step brings the asset manifest, its streaming
// run the PAK files. Every line of the run is the run's: the worker's lines come out with the
// others (here with --verbose), none of them on standard error.
TEST_F(CinderPatchTest, AStreamingRunsLinesAreInItsOutputNotOnStandardError)
{
    StreamingDepotBuilder builder;
    RandomDepotOptions random;
    random.pakCount = 2;
    random.assetCount = 12;
    random.expansions = 0;
    random.patchPaks = 0;
    builder.AddRandom(random);
    std::string error;
    ASSERT_TRUE(builder.WritePaks(dir / "paks", error)) << error;
    ASSERT_TRUE(builder.WriteManifest(dir / "new/assets.manifest", error)) << error;
    BuildServer();
    fs::copy(dir / "paks", Server() + "/2.0", fs::copy_options::recursive);
    depotElements =
        "<PatchType>httpstreaming</PatchType><HttpsSupport>0</HttpsSupport><AssetDir>assets</AssetDir>"
        "<AssetManifestName>assets.manifest</AssetManifestName><AssetLanguage>all</AssetLanguage>";

    const ProgramRun run = PatchWhile(true, {"--worker", ZEL_VESKPATCH}, {"XDG_CONFIG_HOME=" + (dir / "config")}, {});
    ASSERT_EQ(0, run.exitCode) << run.out << run.err;
    for (const char* line :
         {"Initializing streaming manager.", "Streaming started.", "Terminating streaming successfully (result 10)."}) {
        EXPECT_NE(std::string::npos, run.out.find(std::string("\n  ") + line + "\n")) << line << "\n" << run.out;
        EXPECT_EQ(std::string::npos, run.err.find(line)) << run.err;
    }
    EXPECT_TRUE(fs::exists(Install() + "/assets"));
}

// Arguments that cannot make a server are refused before anything is written: a release-notes
// address that would split the versions line, and version folders that are not there (a
// mistyped path once gave an empty server).
TEST_F(CinderPatchTest, ArgumentsThatCannotMakeAServerAreRefused)
{
    dir.Write("plain-file", "not a folder");
    struct Row {
        std::vector<std::string> arguments;
        std::string error;
    };
    const std::string old = dir / "old";
    const std::string fresh = dir / "new";
    const std::vector<Row> rows = {
        {{"--release-notes", "notes/a|b.html", old, "1.0", fresh, "2.0"},
         "cinder-mkserver: the release-notes address cannot hold"},
        {{dir / "missing-old", "1.0", fresh, "2.0"},
         "cinder-mkserver: the old version's folder " + (dir / "missing-old") + " does not exist"},
        {{old, "1.0", dir / "missing-new", "2.0"},
         "cinder-mkserver: the new version's folder " + (dir / "missing-new") + " does not exist"},
        {{old, "1.0", dir / "plain-file", "2.0"},
         "cinder-mkserver: the new version's folder " + (dir / "plain-file") + " is not a folder"},
    };
    for (const Row& row : rows) {
        std::vector<std::string> arguments = {ZEL_CINDER_MKSERVER};
        arguments.insert(arguments.end(), row.arguments.begin(), row.arguments.end());
        arguments.push_back(Server());
        const ProgramRun run = RunProgram(arguments, kProgramSeconds);
        EXPECT_EQ(1, run.exitCode) << row.error << run.out << run.err;
        EXPECT_NE(std::string::npos, run.err.find(row.error)) << run.err;
        EXPECT_FALSE(fs::exists(Server())) << row.error;
    }
}

// The same update served by nginx, the kind of server depots are served by: the engine's requests,
// the byte range of a download resumed from a partial file among them, against a real HTTP server.
TEST_F(CinderPatchTest, PatchesFromNginxResumingAPartialDownload)
{
    if (!NginxServer::Available())
        GTEST_SKIP() << NginxServer::MissingMessage();
    BuildServer();
    NginxServer nginx(Server());
    remoteUrl = nginx.HttpUrl();
    const std::string bundle = TempFolder::Read(Server() + "/2.0/1.0-2.0.0");
    ASSERT_GT(bundle.size(), 16384u);
    // Half of the bundle already fetched by an interrupted run; the engine goes on a little
    // before its end, in case the last bytes written were damaged.
    const size_t kept = bundle.size() / 2;
    dir.Write("download/2.0/1.0-2.0.0", bundle.substr(0, kept));
    const ProgramRun run = Patch();
    EXPECT_EQ(0, run.exitCode) << run.out << run.err;
    EXPECT_NE(std::string::npos, run.out.find("Result code: 10 (patched)")) << run.out;
    EXPECT_TRUE(InstallEquals("new"));

    const std::vector<NginxRequest> resumed = nginx.RequestsFor("/2.0/1.0-2.0.0");
    ASSERT_EQ(1u, resumed.size());
    const size_t from = kept - 4096;
    EXPECT_EQ("bytes=" + std::to_string(from) + "-", resumed[0].range);
    EXPECT_EQ(206, resumed[0].status);
    EXPECT_EQ(bundle.size() - from, resumed[0].bodyBytes);
    // Everything else was fetched whole, and nothing went to the test server.
    const std::vector<NginxRequest> all = nginx.Requests();
    EXPECT_GT(all.size(), 3u);
    for (const NginxRequest& r : all) {
        if (r.path != "/2.0/1.0-2.0.0") {
            EXPECT_EQ(200, r.status) << r.method << " " << r.path;
        }
    }
    EXPECT_TRUE(server->Requests().empty());
}

// A run killed between opening the installation's manifest for its new version and writing it
// leaves the manifest it had: the next run patches from the version that names instead of
// rebuilding the manifest from the files (the recovery list and its downloads).
TEST_F(CinderPatchTest, ARunKilledWhileItSavesTheManifestLeavesTheOldOne)
{
    BuildServer();
    const ProgramRun killed = PatchWhile(false, {}, {"ZEL_STOP_AT=manifest-opened"}, [](pid_t pid) {
        if (WaitUntilStopped(static_cast<uint32_t>(pid), kProgramSeconds))
            ::kill(pid, SIGKILL);
    });
    ASSERT_EQ(128 + SIGKILL, killed.exitCode) << killed.out << killed.err;
    Manifest kept;
    EXPECT_TRUE(LoadManifest(kept, Install() + "/manifest.txt"));
    EXPECT_EQ("1.0", kept.Version());

    server->Clear();
    const ProgramRun next = Patch(true);
    EXPECT_EQ(0, next.exitCode) << next.out << next.err;
    EXPECT_NE(std::string::npos, next.out.find("Result code: 10 (patched)")) << next.out;
    EXPECT_EQ(std::string::npos, next.out.find("Starting recovery")) << next.out;
    EXPECT_TRUE(server->RequestsFor("/2.0/recovery/recovery.manifest").empty());
    // Nothing of the interrupted save is left beside the manifest.
    EXPECT_TRUE(InstallEquals("new"));
    Manifest saved;
    EXPECT_TRUE(LoadManifest(saved, Install() + "/manifest.txt"));
    EXPECT_EQ("2.0", saved.Version());
}

// A run killed while a list it fetches (the versions file, the new version's manifest) is still
// open leaves nothing in the temporary folder, and the next run patches.
class CinderPatchKilledDuringAFetch : public CinderPatchTest, public testing::WithParamInterface<const char*> {};

TEST_P(CinderPatchKilledDuringAFetch, LeavesNoFileBehind)
{
    const std::string path = GetParam();
    BuildServer();
    const std::string temporary = dir / "tmp";
    fs::create_directories(temporary);
    server->SetRule(path, R"({"hold": true})");
    const ProgramRun killed = PatchWhile(false, {}, {"TMPDIR=" + temporary}, [&](pid_t pid) {
        // The file is made before its request goes out: held, the program is inside the fetch.
        server->WaitForLog([&](const std::vector<ServerRequest>& requests) {
            return std::any_of(requests.begin(), requests.end(),
                               [&](const ServerRequest& r) { return r.path == path && r.held; });
        });
        ::kill(pid, SIGKILL);
    });
    ASSERT_EQ(128 + SIGKILL, killed.exitCode) << killed.out << killed.err;
    server->SetRule(path, "{}");
    server->Release(path);
    EXPECT_TRUE(fs::is_empty(temporary));

    const ProgramRun next = PatchWhile(false, {}, {"TMPDIR=" + temporary}, {});
    EXPECT_EQ(0, next.exitCode) << next.out << next.err;
    EXPECT_TRUE(InstallEquals("new"));
    EXPECT_TRUE(fs::is_empty(temporary));
}

INSTANTIATE_TEST_SUITE_P(Lists, CinderPatchKilledDuringAFetch, testing::Values("/versions.txt", "/2.0/2.0.manifest"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             return std::string(info.index == 0 ? "Versions" : "Manifest");
                         });

// A download that an interrupted run left in the download folder in another form than the server
// sends it: the bundle it had already decompressed in place (smaller than the download, so it
// reads as a partial download and is resumed), or one damaged with its size kept (it reads as
// complete). The check finds it; it is fetched again, whole, and the same run patches.
TEST_F(CinderPatchTest, ADownloadLeftInAnotherFormIsFetchedAgainInTheSameRun)
{
    BuildServer();
    const std::string served = Server() + "/2.0/1.0-2.0.0";
    const std::string decompressed = dir / "decompressed";
    {
        FILE* in = std::fopen(served.c_str(), "rb");
        FILE* out = std::fopen(decompressed.c_str(), "wb");
        ASSERT_TRUE(in && out);
        ASSERT_TRUE(Lzma2DecompressFile(in, out, nullptr));
        std::fclose(in);
        std::fclose(out);
    }
    std::string damaged = TempFolder::Read(served);
    damaged[damaged.size() / 2] = static_cast<char>(damaged[damaged.size() / 2] ^ 0x55);
    const struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {{"decompressed", TempFolder::Read(decompressed)}, {"damaged", damaged}};
    ASSERT_LT(cases[0].bytes.size(), damaged.size());
    const std::string oldManifest = TempFolder::Read(Install() + "/manifest.txt");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir / "download");
        dir.Write("download/2.0/1.0-2.0.0", c.bytes);
        const ProgramRun run = Patch();
        EXPECT_EQ(0, run.exitCode) << run.out << run.err;
        EXPECT_NE(std::string::npos, run.out.find("Result code: 10 (patched)")) << run.out;
        EXPECT_TRUE(InstallEquals("new"));
        fs::remove_all(Install());
        fs::copy(dir / "old", Install(), fs::copy_options::recursive);
        dir.Write("install/manifest.txt", oldManifest);
    }
}

TEST_F(CinderPatchTest, RecoversAnEmptyInstallation)
{
    BuildServer();
    fs::remove_all(Install());
    fs::create_directories(Install());
    const ProgramRun run = Patch();
    EXPECT_EQ(0, run.exitCode) << run.out << run.err;
    EXPECT_NE(std::string::npos, run.out.find("Result code: 10 (patched)")) << run.out;
    EXPECT_TRUE(InstallEquals("new"));
    EXPECT_TRUE(BackslashNames(dir.Path().string()).empty());
}

TEST_F(CinderPatchTest, RecoversALostManifestFromAListEndingInBlankLines)
{
    BuildServer();
    fs::remove(Install() + "/manifest.txt");
    std::ofstream(Server() + "/2.0/recovery/recovery.manifest", std::ios::binary | std::ios::app) << "\n\r\n";
    const ProgramRun run = Patch();
    EXPECT_EQ(0, run.exitCode) << run.out << run.err;
    EXPECT_NE(std::string::npos, run.out.find("Result code: 10 (patched)")) << run.out;
    EXPECT_TRUE(InstallEquals("new"));
}

TEST_F(CinderPatchTest, VersionFolderOfSeveralComponents)
{
    BuildServer();
    fs::create_directories(Server() + "/builds");
    fs::rename(Server() + "/2.0", Server() + "/builds/2.0");
    struct Case {
        const char* line;
        int exitCode;
        const char* result;
        const char* error;
    } cases[] = {
        {"2.0|../2.0|Version 2.0|from 1.0\n", 1, "Result code: 118",
         "error: Refused the folder '../2.0' of remote version '2.0': it holds a '.' or '..' component"},
        {"builds/2.0|builds/2.0|Version 2.0|from 1.0\n", 1, "Result code: 118",
         "error: Refused the remote version name 'builds/2.0': it must be one plain folder name"},
        {"2.0|builds/2.0|Version 2.0|from 1.0\n", 0, "Result code: 10 (patched)", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::ofstream(Server() + "/versions.txt", std::ios::trunc) << c.line;
        const ProgramRun run = Patch();
        EXPECT_EQ(c.exitCode, run.exitCode) << run.out << run.err;
        EXPECT_NE(std::string::npos, run.out.find(c.result)) << run.out;
        if (c.error) {
            EXPECT_NE(std::string::npos, run.err.find(c.error)) << run.err;
        }
    }
    EXPECT_TRUE(InstallEquals("new"));
}

TEST_F(CinderPatchTest, FileDamagedWithItsSizeKeptIsRepairedByTheNextRun)
{
    BuildServer();
    // core.pak is the same in both versions: the patch leaves it alone and only the final check,
    // which compares digests, sees the damage.
    std::string core = TempFolder::Read(Install() + "/data/core.pak");
    core[1234] = static_cast<char>(core[1234] ^ 0x55);
    std::ofstream(Install() + "/data/core.pak", std::ios::binary | std::ios::trunc) << core;

    const ProgramRun first = Patch();
    EXPECT_EQ(1, first.exitCode) << first.out << first.err;
    EXPECT_NE(std::string::npos, first.out.find("Result code: 108")) << first.out;
    EXPECT_NE(std::string::npos, first.err.find("The size is right but the content differs")) << first.err;

    const ProgramRun second = Patch();
    EXPECT_EQ(0, second.exitCode) << second.out << second.err;
    EXPECT_NE(std::string::npos, second.out.find("Result code: 10 (patched)")) << second.out;
    EXPECT_TRUE(InstallEquals("new"));

    const ProgramRun third = Patch();
    EXPECT_NE(std::string::npos, third.out.find("Result code: 11 (already up to date)")) << third.out;
}

TEST_F(CinderPatchTest, UnusableServedFilesAreNamedWithTheReasonAndChangeNothing)
{
    BuildServer({"--plain"});
    const std::string bundle = TempFolder::Read(Server() + "/2.0/1.0-2.0.0");
    const std::string description = TempFolder::Read(Server() + "/2.0/1.0-2.0.patch");
    ASSERT_GT(bundle.size(), 20u);
    // The bundle's first path (its length at byte 8, its text from byte 12) made to leave the
    // installation, and the description's name of Vesk.exe likewise; both files keep their size.
    std::string badBundle = bundle;
    badBundle.replace(12, 3, "../");
    std::string badDescription = description;
    const size_t at = badDescription.find("Vesk.exe");
    ASSERT_NE(at, std::string::npos);
    badDescription.replace(at, 8, "../x.exe");
    struct Case {
        const char* name;
        std::string file, bytes;
        const char* result;
        std::string error;
    } cases[] = {
        {"bundle", "1.0-2.0.0", badBundle, "Result code: 106 (applying the patch failed)",
         "Failed to load bundle '1.0-2.0.0'\nerror: \tBundle '1.0-2.0.0': its header names the unsafe path '../"},
        {"description", "1.0-2.0.patch", badDescription, "Result code: 111",
         "Patch description '1.0-2.0.patch' refused: it names the unsafe path '../x.exe'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReplaceServedFile(c.file, c.bytes);
        const ProgramRun run = Patch(true);
        EXPECT_EQ(1, run.exitCode) << run.out << run.err;
        EXPECT_NE(std::string::npos, run.out.find(c.result)) << run.out;
        EXPECT_NE(std::string::npos, run.err.find(c.error)) << run.err;
        // Nothing moved: the installation and its manifest are still 1.0, and it says so.
        EXPECT_TRUE(InstallEquals("old"));
        EXPECT_NE(std::string::npos, run.out.find("Installation: " + Install() + " (version 1.0)")) << run.out;
        ReplaceServedFile(c.file, c.file == "1.0-2.0.0" ? bundle : description);
        fs::remove_all(dir / "download");
    }
}

TEST_F(CinderPatchTest, OutputShowsNativePathsWholeLinesAndTheRateOfAShortRun)
{
    BuildServer();
    const ProgramRun run = Patch(true);
    ASSERT_EQ(0, run.exitCode) << run.out << run.err;
    const std::string all = run.out + run.err;
    // Lines the engine ends with a line feed of its own are not followed by an empty one.
    EXPECT_EQ(std::string::npos, run.out.find("\n\n")) << run.out;
    EXPECT_EQ(std::string::npos, run.err.find("\n\n")) << run.err;
    // Every local path (everything below the test folder up to a quote or the line's end) is in
    // its native form; wire paths elsewhere in the lines keep their backslashes.
    const std::string root = dir.Path().string();
    int localPaths = 0;
    for (size_t at = all.find(root); at != std::string::npos; ++localPaths) {
        const size_t end = std::min(all.find_first_of("'\n", at), all.size());
        const std::string path = all.substr(at, end - at);
        EXPECT_EQ(std::string::npos, path.find('\\')) << path;
        at = all.find(root, end);
    }
    EXPECT_GT(localPaths, 10);
    // Megabytes moved in well under a second still show a rate.
    bool downloadLine = false;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
        const size_t at = line.find("Downloading");
        double percent = 0, done = 0, total = 0, rate = 0;
        if (at == std::string::npos || std::sscanf(line.c_str() + at, "Downloading %lf%% %lf MiB of %lf MiB %lf MiB/s",
                                                   &percent, &done, &total, &rate) != 4)
            continue;
        downloadLine = true;
        if (done > 0.0) {
            EXPECT_GT(rate, 0.0) << line;
        }
    }
    EXPECT_TRUE(downloadLine) << run.out;
}

}  // namespace
}  // namespace ZEL::test
