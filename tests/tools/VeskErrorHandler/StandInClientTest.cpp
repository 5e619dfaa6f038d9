// The reporter as a real process, started by the stand-in game client the way the game starts
// it: each mode of the client ends in the reporter's decision.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/wait.h>

#include "ReporterTest.h"
#include "StandInClient.h"
#include "VeskErrorHandler/core/ReporterLogger.h"
#include "os/Process.h"
#include "support/ChildProcess.h"

namespace ZEL {
namespace {

struct ModeCase {
    const char* mode;
    std::vector<std::string> extra;
    const char* hangSeconds;  // [Client] HangDetectionTime of the user configuration, or nullptr
    bool clientExits;         // else it is ended by SIGKILL
    int exitCode;
    const char* report;  // the report that is due, or nullptr
    int attachments;
};

void PrintTo(const ModeCase& row, std::ostream* out)
{
    *out << row.mode;
}

class ClientModes : public test::ReporterTest, public ::testing::WithParamInterface<ModeCase> {};
class ReporterProcessTest : public test::ReporterTest {};

TEST_P(ClientModes, EachModeEndsInTheReportersDecision)
{
    const ModeCase& row = GetParam();
    test::StandInClient client(m_folder);
    if (row.hangSeconds != nullptr) {
        m_folder.Write("settings/vesk.cfg", std::string("[Client]\nHangDetectionTime = ") + row.hangSeconds + "\n");
    }
    ASSERT_TRUE(client.Start(row.mode, row.extra));
    const test::ProcessEnd end = client.WaitForClient();
    const test::ProcessEnd reporter = client.WaitForReporter();
    SCOPED_TRACE(client.GetOutput());
    ASSERT_TRUE(end.ended);
    EXPECT_EQ(row.clientExits, end.exited);
    if (row.clientExits) {
        EXPECT_EQ(row.exitCode, end.code);
    } else {
        EXPECT_EQ(SIGKILL, end.signal);
    }
    ASSERT_TRUE(reporter.ended);
    EXPECT_TRUE(reporter.exited);
    EXPECT_EQ(0, reporter.code);

    EXPECT_EQ(row.attachments, client.CountLogLines("DBG attaching to process"));
    EXPECT_EQ(row.report != nullptr ? 1 : 0, client.CountLines("report due:"));
    if (row.report != nullptr) {
        EXPECT_EQ(1, client.CountLines(std::string("report due: ") + row.report + " of process"));
        EXPECT_EQ(1, client.CountLines("(Vesk_Client)"));
        const std::string hung = std::string(row.report) == "hang" ? "True" : "False";
        const std::string forcing = std::string(row.report) == "forced report" ? "True" : "False";
        EXPECT_EQ(1, client.CountLines("AppHung " + hung + ", ForcingDiagnostics " + forcing + ","));
    }
    // Nothing failed inside the reporter; a forced report's second attachment that finds the
    // client gone already is none of its failures either.
    EXPECT_TRUE(Counters().empty());
}

INSTANTIATE_TEST_SUITE_P(
    StandIn, ClientModes,
    ::testing::Values(ModeCase{"crash", {}, nullptr, false, 0, "crash", 1},
                      ModeCase{"handled", {}, nullptr, true, 3, nullptr, 1},
                      ModeCase{"reraise", {}, nullptr, false, 0, "crash", 1},
                      ModeCase{"forced", {}, nullptr, true, 0, "forced report", 2},
                      ModeCase{"hang", {}, "2", false, 0, "hang", 1},
                      // A timer signal every 10 ms stops the client all the time; the checks still run.
                      ModeCase{"hang-alarm", {}, "2", false, 0, "hang", 1},
                      // The client is ending: no hang, however long the heartbeat stays silent.
                      ModeCase{"shutdown", {"--wait-ms", "3500"}, "1", true, 0, nullptr, 1},
                      // The hang time of the configuration resource comes before the user configuration's.
                      ModeCase{"hang", {"--resource-id", "102"}, "60", false, 0, "hang", 1},
                      ModeCase{"silent", {"--resource-id", "103", "--wait-ms", "3500"}, "1", true, 0, nullptr, 1},
                      ModeCase{"exit", {}, nullptr, true, 0, nullptr, 1}),
    [](const ::testing::TestParamInfo<ModeCase>& info) {
        std::string name = info.param.mode;
        for (size_t i = 0; i + 1 < info.param.extra.size(); ++i) {
            if (info.param.extra[i] == "--resource-id") {
                name += "_resource_" + info.param.extra[i + 1];
            }
        }
        for (char& c : name) {
            c = c == '-' ? '_' : c;
        }
        return name;
    });

// A program that ended before its reporter could attach (a worker with nothing to do) is no
// failure of the reporter: it ends with 0, counts nothing and reports nothing, whether the
// ended program is still a zombie its parent has not reaped, or gone.
TEST_F(ReporterProcessTest, AProgramThatEndedBeforeTheAttachEndsItQuietly)
{
    for (const bool reaped : {false, true}) {
        SCOPED_TRACE(reaped ? "gone" : "zombie");
        const uint32_t ended = StartEndedProcess(reaped);
        ASSERT_NE(0u, ended);
        const test::ProgramRun run =
            test::RunProgram({ZEL_ERROR_HANDLER, "-attach", "-pid", std::to_string(ended)}, 60.0);
        EXPECT_EQ(0, run.exitCode) << run.err;
        // Its routine lines belong in its own log, never in the output of the program it was
        // started beside (a window program that ended at once for want of a display, say).
        EXPECT_EQ("", run.err);
        EXPECT_EQ("", run.out);
        const std::string log = test::TempFolder::Read(ReporterLogger::DefaultLogPath());
        EXPECT_NE(std::string::npos, log.find(" DBG attaching to process " + std::to_string(ended) + "\n")) << log;
        EXPECT_NE(std::string::npos,
                  log.find(" DBG process " + std::to_string(ended) + " had ended before the attach\n"))
            << log;
        EXPECT_EQ(std::string::npos, log.find(" ERR ")) << log;
        EXPECT_EQ(std::string::npos, log.find("no report")) << log;
        EXPECT_TRUE(Counters().empty()) << run.err;
        if (!reaped) {
            ASSERT_EQ(static_cast<pid_t>(ended), ::waitpid(static_cast<pid_t>(ended), nullptr, 0));
        }
    }
}

// A client ends with _Exit or is killed (by its reporter, by its test), and the names of its
// events stay in the machine's shared memory: the next client's start removes those that no
// running client holds, so that test runs do not pile them up there.
class StandInClientNames : public test::ReporterTest {};

TEST_F(StandInClientNames, TheEventNamesOfAKilledClientGoWithTheNextClientsStart)
{
    const auto names = [](pid_t pid) {
        return std::vector<std::string>{"/dev/shm/Vesk.StandIn.Heartbeat." + std::to_string(pid),
                                        "/dev/shm/Vesk.StandIn.Shutdown." + std::to_string(pid)};
    };
    pid_t killed = 0;
    {
        test::StandInClient client(m_folder);
        ASSERT_TRUE(client.Start("idle", {"--no-reporter"}));
        ASSERT_TRUE(client.WaitUntilRunning());
        killed = client.GetPid();
        for (const std::string& name : names(killed))
            ASSERT_TRUE(std::filesystem::exists(name)) << name;
    }  // killed and waited for: its names stay until a client starts (here, or in a test beside this one)
    test::StandInClient next(m_folder);
    ASSERT_TRUE(next.Start("idle", {"--no-reporter"}));
    ASSERT_TRUE(next.WaitUntilRunning());
    for (const std::string& name : names(killed))
        EXPECT_FALSE(std::filesystem::exists(name)) << name;
    for (const std::string& name : names(next.GetPid()))
        EXPECT_TRUE(std::filesystem::exists(name)) << name;
}

TEST(Reporter, WithoutAProcessIdItEndsAtOnce)
{
    const std::vector<std::vector<std::string>> lines = {
        {}, {"-pid"}, {"-attach", "-section", "x", "-pid"}, {"-pid", "0"}, {"-pid", "abc"}};
    for (const std::vector<std::string>& line : lines) {
        std::vector<std::string> arguments = {ZEL_ERROR_HANDLER};
        arguments.insert(arguments.end(), line.begin(), line.end());
        uint32_t pid = 0;
        ASSERT_TRUE(os::StartProcess(ZEL_ERROR_HANDLER, arguments, pid));
        int status = 0;
        ASSERT_EQ(static_cast<pid_t>(pid), ::waitpid(static_cast<pid_t>(pid), &status, 0));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << line.size();
    }
}

}  // namespace
}  // namespace ZEL
