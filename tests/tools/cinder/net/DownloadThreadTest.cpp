/*
 * Runs DownloadThread against the loopback test server, starting it with start and joining it with
 * wait. Each test sets m_url and m_localPath, then Run polls IsFinished and Percent from the test
 * thread, optionally asks for cancellation, and the test reads Result. SetUp trusts the test CA
 * and points the settings folder at a temporary config directory under the "VeskTest" name. A test
 * can therefore write the patcher config and change how the next thread checks certificates.
 */
#include "cinder/net/DownloadThread.h"
#include "cinder/net/SettingsPaths.h"

#include "tools/cinder/net/DownloaderTestSupport.h"

#include <QThread>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace ZEL {
namespace {

using test::TempFolder;

class DownloadThreadTest : public testing::Test {
protected:
    void SetUp() override
    {
        SetTrustAnchorFile(test::TestServer::CaFile().c_str());
        // Settings paths resolve under the temporary config folder, as the first test checks.
        setenv("XDG_CONFIG_HOME", config.Path().c_str(), 1);
        // Loopback requests bypass any proxy named in the environment.
        setenv("no_proxy", "*", 1);
        SetSettingsDirectoryName("VeskTest");
    }

    // Runs the thread the way the launcher's dialog does: start, then poll.
    void Run(DownloadThread& thread, bool cancel = false)
    {
        thread.start();
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // Polls for at most 20 seconds. A cancelling run asks only once some progress shows, so
        // the cancellation lands during the transfer.
        while (!thread.IsFinished() && std::chrono::steady_clock::now() < deadline) {
            if (cancel && thread.Percent() > 0)
                thread.RequestCancel();
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        }
        // Joins the thread even when the deadline passed, so it does not outlive the fixture's
        // folders and server.
        thread.wait();
    }

    TempFolder config;
    TempFolder served;
    TempFolder local;
    test::TestServer server{served.Path().string()};
};

TEST_F(DownloadThreadTest, SettingsPathsFollowTheSettingsFolder)
{
    EXPECT_EQ(PatcherConfigPath().toStdString(), (config / "VeskTest/veskpatch.cfg"));
    EXPECT_EQ(GameConfigPath().toStdString(), (config / "VeskTest/vesk.cfg"));
}

TEST_F(DownloadThreadTest, DownloadsOneFile)
{
    std::string content = test::PatternBytes(300000);
    served.Write("setup.bin", content);
    DownloadThread thread;
    EXPECT_FALSE(thread.IsFinished());
    // Before start the thread is not finished and reports 0 percent.
    EXPECT_EQ(thread.Percent(), 0.0);
    thread.m_url = server.HttpsUrl("/setup.bin").c_str();
    thread.m_localPath = (local / "setup.bin").c_str();
    Run(thread);
    EXPECT_TRUE(thread.IsFinished());
    EXPECT_TRUE(thread.Result());
    EXPECT_DOUBLE_EQ(thread.Percent(), 100.0);
    EXPECT_EQ(TempFolder::Read(local / "setup.bin"), content);
}

TEST_F(DownloadThreadTest, VerificationFollowsTheSetting)
{
    served.Write("f.bin", "data");
    {
        DownloadThread thread;
        thread.m_url = server.HttpsBadUrl("/f.bin").c_str();
        thread.m_localPath = (local / "checked").c_str();
        Run(thread);
        // The bad certificate is refused because no config turns checking off yet.
        EXPECT_FALSE(thread.Result());  // verified by default
    }
    // Written between the two runs; the next thread reads the setting and skips certificate
    // checks.
    config.Write("VeskTest/veskpatch.cfg", "[Patcher]\nVerifySslCert=false\n");
    DownloadThread thread;
    thread.m_url = server.HttpsBadUrl("/f.bin").c_str();
    thread.m_localPath = (local / "unchecked").c_str();
    Run(thread);
    EXPECT_TRUE(thread.Result());
}

TEST_F(DownloadThreadTest, CancelEndsWithFailure)
{
    served.Write("slow.bin", test::PatternBytes(400000));
    // The throttle slows the 400000 bytes so the cancel arrives before the transfer ends.
    server.SetRule("/slow.bin", R"({"throttle": 100000})");
    DownloadThread thread;
    thread.m_url = server.HttpUrl("/slow.bin").c_str();
    thread.m_localPath = (local / "slow.bin").c_str();
    Run(thread, true);
    EXPECT_TRUE(thread.IsFinished());
    EXPECT_FALSE(thread.Result());
}

}  // namespace
}  // namespace ZEL
