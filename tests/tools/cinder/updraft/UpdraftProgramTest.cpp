#include <gtest/gtest.h>

#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "cinder/updraft/updater/UpdaterTexts.h"
#include "os/Resource.h"
#include "support/ChildProcess.h"
#include "support/CodeSigning.h"
#include "support/PeWriter.h"
#include "support/TempFolder.h"
#include "support/TestServer.h"
#include "support/X11Windows.h"

namespace ZEL {
namespace {

using test::TempFolder;

// Sets environment variables for the programs a test starts, and restores them.
class ScopedEnvironment {
public:
    void Set(const std::string& name, const std::string& value)
    {
        if (!m_saved.count(name)) {
            const char* old = std::getenv(name.c_str());
            m_saved[name] = old ? std::make_pair(true, std::string(old)) : std::make_pair(false, std::string());
        }
        setenv(name.c_str(), value.c_str(), 1);
    }
    ~ScopedEnvironment()
    {
        for (const auto& [name, old] : m_saved) {
            if (old.first)
                setenv(name.c_str(), old.second.c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }

private:
    std::map<std::string, std::pair<bool, std::string>> m_saved;
};

TEST(UpdraftProgram, CarriesItsAddressAndRootsAsResources)
{
    std::string address;
    ASSERT_EQ(os::ResourceError::kNone, os::LoadResource(ZEL_UPDRAFT_PROGRAM, 103, address));
    EXPECT_EQ(ZEL_UPDRAFT_URL, address);
    EXPECT_EQ(0u, address.rfind("https://", 0));
    std::string roots;
    ASSERT_EQ(os::ResourceError::kNone, os::LoadResource(ZEL_UPDRAFT_PROGRAM, 104, roots));
    EXPECT_EQ(TempFolder::Read(ZEL_UPDRAFT_CODESIGN_ROOTS), roots);
}

// The real program, with its address and roots swapped for the loopback server's and the test
// root: it saves the package beside itself, hands it to xdg-open, shows nothing else, ends with 0.
TEST(UpdraftProgram, GivenAVersionFetchesTheSignedPackageAndStartsIt)
{
    TempFolder install, served, config, bin;
    const std::string package = "/patcher/public/live/vesk-live.exe";
    const std::string plain = bin.Write("plain.exe", test::MakePeImage(test::PeWriterOptions{}));
    std::filesystem::create_directories(served.Path() / "patcher/public/live");
    ASSERT_TRUE(test::SignPeFile(plain, served / package.substr(1), test::TestSigner::kMorva));
    test::TestServer server(served.Path().string());

    const std::string program = install / "updraft";
    std::filesystem::copy_file(ZEL_UPDRAFT_PROGRAM, program);
    const std::string address = bin.Write("address", server.HttpsUrl(package));
    ASSERT_EQ(0, test::RunProgram({ZEL_OBJCOPY, "--update-section", ".vesk.rsrc.103=" + address, "--update-section",
                                   ".vesk.rsrc.104=" + test::CodeSigningRootFile(), program}));

    config.Write("VESK/veskpatch.cfg", "[Patcher]\nTrustedCaFile=" + test::TestServer::CaFile() + "\n");
    const std::string opener = bin.Write("xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/argv\"\n");
    std::filesystem::permissions(opener, std::filesystem::perms::owner_all);

    ScopedEnvironment environment;
    environment.Set("PATH", bin.Path().string() + ":" + std::getenv("PATH"));
    environment.Set("XDG_CONFIG_HOME", config.Path().string());
    environment.Set("QT_QPA_PLATFORM", "offscreen");
    environment.Set("LANG", "de_DE.UTF-8");
    std::string output;
    EXPECT_EQ(0, test::RunProgram({program, "2.0", "beta"}, &output));
    EXPECT_EQ("", output);

    EXPECT_EQ(install / "vesk-live.exe" + "\n", TempFolder::Read(bin / "argv"));
    EXPECT_EQ(TempFolder::Read(served / package.substr(1)), TempFolder::Read(install / "vesk-live.exe"));
    const auto requests = server.RequestsFor(package);
    ASSERT_EQ(1u, requests.size());
    EXPECT_EQ("version=2%2E0%20beta", requests[0].query);
}

// The shown window of the process whose title starts with the text (X adds the program's name).
std::optional<test::ShownWindow> Shown(uint32_t pid, const QString& title)
{
    for (const test::ShownWindow& window : test::ShownWindowsOf(pid))
        if (window.title.rfind(title.toStdString(), 0) == 0)
            return window;
    return std::nullopt;
}

// The real program on the X display, in German: the player closes the dialog while the package
// is still on its way, and the download fails while the cancel question is open. One box at a
// time: the failure closes the question and is told alone; once the player has read it the
// program ends with 0 and starts nothing.
TEST(UpdraftProgram, ADownloadThatFailsWhileTheCancelQuestionIsOpenClosesTheQuestion)
{
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0')
        GTEST_SKIP() << "needs an X display (the Xvfb run)";
    TempFolder install, served, config, bin;
    const std::string package = "/patcher/public/live/vesk-live.exe";
    test::TestServer server(served.Path().string());
    server.SetRule(package, R"({"hold": true, "status": 404})");

    const std::string program = install / "updraft";
    std::filesystem::copy_file(ZEL_UPDRAFT_PROGRAM, program);
    const std::string address = bin.Write("address", server.HttpsUrl(package));
    ASSERT_EQ(0, test::RunProgram({ZEL_OBJCOPY, "--update-section", ".vesk.rsrc.103=" + address, program}));
    config.Write("VESK/veskpatch.cfg", "[Patcher]\nTrustedCaFile=" + test::TestServer::CaFile() + "\n");

    const UpdaterLanguage german = UpdaterLanguage::kGerman;
    bool questionShown = false;
    bool failureAlone = false;
    const test::ProgramRun run = test::RunProgram(
        {program, "2.0"}, 240,
        {"XDG_CONFIG_HOME=" + config.Path().string(), "QT_QPA_PLATFORM=xcb", "LANG=de_DE.UTF-8",
         "LC_ALL=", "LC_MESSAGES="},
        [&](pid_t pid) {
            const uint32_t id = static_cast<uint32_t>(pid);
            if (!test::WaitUntil([&] { return server.HeldCount(package) == 1 && Shown(id, DialogCaption(german)); },
                                 120))
                return;
            // A close that reaches a window still being set up is lost: asked until the question shows.
            questionShown = test::WaitUntil(
                [&] {
                    if (const auto dialog = Shown(id, DialogCaption(german)))
                        test::CloseWindow(dialog->id);
                    return Shown(id, LoadResString(kCancelQuestionText, german)).has_value();
                },
                60);
            if (!questionShown)
                return;
            server.Release(package);
            failureAlone = test::WaitUntil(
                [&] {
                    return Shown(id, LoadResString(kDownloadFailedText, german)) &&
                           !Shown(id, LoadResString(kCancelQuestionText, german));
                },
                60);
            // The player reads the notice and closes it; the program ends.
            test::WaitUntil(
                [&] {
                    if (const auto notice = Shown(id, LoadResString(kDownloadFailedText, german)))
                        test::CloseWindow(notice->id);
                    return ::kill(pid, 0) != 0 || test::ShownWindowsOf(id).empty();
                },
                60);
        });
    EXPECT_TRUE(questionShown);
    EXPECT_TRUE(failureAlone);
    EXPECT_EQ(0, run.exitCode) << run.err;
    EXPECT_EQ(1u, server.RequestsFor(package).size());
}

}  // namespace
}  // namespace ZEL
