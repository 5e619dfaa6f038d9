// The report flow as a player meets it: the stand-in game crashes, its real reporter shows the
// pages (answered through the dialog's window socket, as another program would press them),
// sends the report to the loopback crash service and starts the game again.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "ReporterTest.h"
#include "StandInClient.h"
#include "support/TestServer.h"

namespace ZEL {
namespace {

// The choice page's commands and the common OK.
constexpr int kButtonSend = 1213;
constexpr int kButtonSkipOrSave = 1214;

class ReportFlowProcessTest : public test::ReporterTest {
protected:
    void SetUp() override
    {
        ReporterTest::SetUp();
        m_server = std::make_unique<test::TestServer>(m_folder / "www");
        m_server->SetRule("/v2/archive/*", R"({"status": 201, "body": ""})");
    }

    void TearDown() override
    {
        m_server.reset();
        ReporterTest::TearDown();
    }

    std::string Config(const std::string& settings)
    {
        return m_folder.Write("client.cfg",
                              "[CrashDump]\nReportCrashDumpToServer = True\nCrashServiceServer = localhost:" +
                                  std::to_string(m_server->HttpsPort()) +
                                  "\nCrashServiceCaFile = " + test::TestServer::CaFile() + "\n" + settings);
    }

    int Posts() const
    {
        int posts = 0;
        for (const test::ServerRequest& request : m_server->Requests()) {
            posts += request.method == "POST" ? 1 : 0;
        }
        return posts;
    }

    std::unique_ptr<test::TestServer> m_server;
};

TEST_F(ReportFlowProcessTest, TheGameCrashesTheReportIsSentAndTheGameStartsAgain)
{
    test::StandInClient client(m_folder);
    const std::string record = m_folder / "restarted.txt";
    ASSERT_TRUE(client.Start(
        "crash", {"--config", Config(""), "--restarted-mode", "record", "--record-file", record, "--credential-block",
                  "-k", "0", "--annotate", "RealmId=12", "--annotate", "CharacterId=34"}));
    ASSERT_TRUE(client.PressOnPage("choice", kButtonSend));
    ASSERT_TRUE(client.PressOnPage("final", 1));
    const test::ProcessEnd reporter = client.WaitForReporter();
    const std::string output = client.GetOutput();
    SCOPED_TRACE(output);
    EXPECT_TRUE(reporter.ended && reporter.exited && reporter.code == 0);
    EXPECT_EQ(1, Posts());
    EXPECT_EQ(1, client.CountLines("INF the game starts again as process"));

    // The game started again with the hand-over, which it took.
    const std::string recorded = test::TempFolder::Read(record);
    EXPECT_NE(std::string::npos, recorded.find("arg --token\n"));
    EXPECT_NE(std::string::npos, recorded.find("arg --realm=12\narg --character=34\n"));
    EXPECT_NE(std::string::npos, recorded.find("/memfd:"));
    EXPECT_NE(std::string::npos, recorded.find("event set\n"));
    EXPECT_EQ(std::string::npos, recorded.find("arg -k\n"));
    EXPECT_TRUE(Counters().empty());
}

TEST_F(ReportFlowProcessTest, SkippingEndsTheGameWithoutAReport)
{
    test::StandInClient client(m_folder);
    ASSERT_TRUE(client.Start("crash", {"--config", Config(""), "--annotate", "Restartable=false"}));
    ASSERT_TRUE(client.PressOnPage("choice", kButtonSkipOrSave));
    const test::ProcessEnd reporter = client.WaitForReporter();
    EXPECT_TRUE(reporter.ended && reporter.exited && reporter.code == 0) << client.GetOutput();
    EXPECT_TRUE(client.WaitForClient().ended);
    EXPECT_EQ(0, Posts());
    EXPECT_EQ(0, client.CountLines("report page progress"));
}

// A reporter killed while it sends its report leaves its temporary files (the report's XML files,
// the archive being sent and the emptied folder of the dump) in folders of its own, never in the
// reports folder; the next reporter's start removes them.
TEST_F(ReportFlowProcessTest, TheTemporaryFilesOfAKilledReporterGoAtTheNextStart)
{
    const std::filesystem::path temporary = m_folder / "tmp";
    std::filesystem::create_directories(temporary);
    const test::TempFolder nextFolder;  // the next client's output, apart from the first's
    struct TemporaryFolderVariable {
        explicit TemporaryFolderVariable(const std::string& value)
        {
            const char* old = std::getenv("TMPDIR");
            had = old != nullptr;
            saved = old != nullptr ? old : "";
            ::setenv("TMPDIR", value.c_str(), 1);
        }
        ~TemporaryFolderVariable()
        {
            if (had) {
                ::setenv("TMPDIR", saved.c_str(), 1);
            } else {
                ::unsetenv("TMPDIR");
            }
        }
        bool had = false;
        std::string saved;
    } variable(temporary.string());
    m_server->SetRule("/v2/archive/*", R"({"hold": true})");
    {
        test::StandInClient client(m_folder);
        ASSERT_TRUE(client.Start("crash", {"--config", Config(""), "--annotate", "Restartable=false"}));
        ASSERT_TRUE(client.PressOnPage("choice", kButtonSend));
        EXPECT_TRUE(m_server->WaitForLog([](const std::vector<test::ServerRequest>& requests) {
            for (const test::ServerRequest& request : requests) {
                if (request.held) {
                    return true;
                }
            }
            return false;
        }));
        ::kill(client.ReporterPid(), SIGKILL);
        const test::ProcessEnd reporter = client.WaitForReporter();
        EXPECT_TRUE(reporter.ended && !reporter.exited && reporter.signal == SIGKILL) << client.GetOutput();
        // The reports folder (the settings folder here) holds saved reports only.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(client.SettingsFolder()))
            EXPECT_NE(".zip", entry.path().extension()) << entry.path();
    }
    int files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(temporary)) {
        EXPECT_EQ(0u, entry.path().lexically_relative(temporary).string().rfind("vesk-report-", 0)) << entry.path();
        files += entry.is_regular_file() ? 1 : 0;
    }
    EXPECT_EQ(3, files);  // the two XML files and the archive; the dump went once the archive was made
    m_server->Clear();

    test::StandInClient next(nextFolder);
    ASSERT_TRUE(next.Start("exit", {"--config", Config("")}));
    EXPECT_TRUE(next.WaitForClient().ended);
    EXPECT_TRUE(next.WaitForReporter().ended) << next.GetOutput();
    EXPECT_TRUE(std::filesystem::is_empty(temporary));
}

}  // namespace
}  // namespace ZEL
