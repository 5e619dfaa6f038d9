#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "os/Resource.h"
#include "support/CodeSigning.h"
#include "support/PeWriter.h"
#include "support/TempFolder.h"
#include "support/TestServer.h"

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

}  // namespace
}  // namespace ZEL
