// The report flow as a player meets it: the stand-in game crashes, its real reporter shows the
// pages (answered through the dialog's window socket, as another program would press them),
// sends the report to the loopback crash service and starts the game again.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "ReporterTest.h"
#include "StandInClient.h"
#include "support/TestServer.h"
#include "support/ZipReading.h"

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

    // The reports kept for a later report to send ("ErrorReports" in the settings folder).
    static std::vector<std::filesystem::path> KeptReports(const test::StandInClient& client)
    {
        std::vector<std::filesystem::path> kept;
        const std::filesystem::path folder = std::filesystem::path(client.SettingsFolder()) / "ErrorReports";
        std::error_code failure;
        for (const auto& entry : std::filesystem::directory_iterator(folder, failure)) {
            kept.push_back(entry.path());
        }
        std::sort(kept.begin(), kept.end());
        return kept;
    }

    // Starts the client with no display at all (no X, no Wayland, no platform of Qt's named) and
    // makes it report: a crash, or a forced report (the idle client, told by SIGUSR1), after which
    // the game goes on until the test ends it. The reporter's line on its standard error.
    static std::string ReportWithoutDisplay(test::StandInClient& client, const std::string& mode,
                                            const std::string& config)
    {
        client.SetEnvironment({"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"});
        EXPECT_TRUE(client.Start(mode, {"--config", config, "--annotate", "Restartable=false"}));
        if (mode == "idle") {
            EXPECT_NE(0u, client.WaitUntilTraced()) << client.GetOutput();
            ::kill(client.GetPid(), SIGUSR1);
            EXPECT_TRUE(client.WaitForLine("veskerrorhandler: ")) << client.GetOutput();
            // The game went on; the reporter follows it again.
            EXPECT_EQ(0, ::kill(client.GetPid(), 0));
            ::kill(client.GetPid(), SIGKILL);
        }
        EXPECT_TRUE(client.WaitForClient().ended);
        const test::ProcessEnd reporter = client.WaitForReporter();
        EXPECT_TRUE(reporter.ended && reporter.exited && reporter.code == 0) << client.GetOutput();
        return client.LineAfter("veskerrorhandler: ");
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

// With no display the reporter cannot ask the player, and Qt would abort it: it makes the report
// all the same and keeps it where "Send later" keeps one, ends the game as after a saved report
// (a forced report lets it go on) and says in one line where the report lies.
TEST_F(ReportFlowProcessTest, WithoutADisplayTheReportIsKeptForTheNextOneToSend)
{
    const std::string config = Config("");
    const struct {
        std::string mode;
    } rows[] = {{"crash"}, {"idle"}};
    std::vector<std::filesystem::path> before;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.mode);
        if (std::filesystem::exists(m_folder / "output")) {
            std::filesystem::resize_file(m_folder / "output", 0);  // the last row's lines
        }
        test::StandInClient client(m_folder);
        const std::string line = ReportWithoutDisplay(client, row.mode, config);
        const std::string output = client.GetOutput();
        SCOPED_TRACE(output);
        EXPECT_EQ(std::string::npos, output.find("Qt platform plugin"));
        EXPECT_EQ(std::string::npos, output.find("could not connect to display"));
        EXPECT_EQ(1, client.CountLines("veskerrorhandler: "));

        // One more kept report: this one.
        const std::vector<std::filesystem::path> kept = KeptReports(client);
        std::vector<std::filesystem::path> added;
        std::set_difference(kept.begin(), kept.end(), before.begin(), before.end(), std::back_inserter(added));
        before = kept;
        ASSERT_EQ(1u, added.size());
        const std::filesystem::path& report = added[0];
        EXPECT_NE(std::string::npos, line.find("kept in " + report.string())) << line;
        std::vector<test::ZipEntryRead> entries;
        ASSERT_TRUE(test::ReadZipFile(report, entries)) << report;
        bool dump = false;
        for (const test::ZipEntryRead& entry : entries) {
            dump = dump || (entry.name == "ZEL_crash.dmp" && !entry.data.empty());
        }
        EXPECT_TRUE(dump) << report;
    }
    EXPECT_EQ(0, Posts());
    EXPECT_TRUE(Counters().empty());
}

// A report kept without a display goes to the server with the next report of a reporter that has
// one, and leaves the kept-reports folder. Needs an X display (the Xvfb run).
TEST_F(ReportFlowProcessTest, AReportKeptWithoutADisplayGoesWithTheNextReport)
{
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
        GTEST_SKIP() << "needs an X display (the Xvfb run)";
    }
    std::string kept;
    {
        test::StandInClient client(m_folder);
        ReportWithoutDisplay(client, "crash", Config(""));
        ASSERT_EQ(1u, KeptReports(client).size()) << client.GetOutput();
        kept = KeptReports(client)[0].filename().string();
    }
    std::filesystem::resize_file(m_folder / "output", 0);  // the lines of the first
    test::StandInClient client(m_folder);
    client.SetEnvironment({"QT_QPA_PLATFORM=xcb"});
    ASSERT_TRUE(
        client.Start("crash", {"--config", Config("SendAutomatically = True\n"), "--annotate", "Restartable=false"}));
    ASSERT_TRUE(client.PressOnPage("final", 1)) << client.GetOutput();
    const test::ProcessEnd reporter = client.WaitForReporter();
    SCOPED_TRACE(client.GetOutput());
    EXPECT_TRUE(reporter.ended && reporter.exited && reporter.code == 0);
    EXPECT_EQ(2, Posts());
    bool keptSent = false;
    for (const test::ServerRequest& request : m_server->Requests()) {
        keptSent = keptSent || (request.method == "POST" && request.rawPath.ends_with("/" + kept));
    }
    EXPECT_TRUE(keptSent) << kept;
    EXPECT_TRUE(KeptReports(client).empty());
}

}  // namespace
}  // namespace ZEL
