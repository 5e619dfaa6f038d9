// The Vantel publisher launcher hand-off: the area arguments, and the stop tool and the launcher
// started as real programs (stand-ins that record their arguments) from a game folder made the
// current folder.
#include "cinder/cinderui/accounts/VantelLauncher.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "PublisherFolder.h"
#include "support/RecordingLogger.h"
#include "text/CommandLine.h"
#include "text/StringUtils.h"

namespace ZEL {
namespace {

using test::PublisherFolder;

TEST(VantelLauncherText, NamesTheAppTheSingletonAndTheGame)
{
    const std::u16string text =
        VantelLauncher::LauncherArguments(u"dlls/vantel/qerlogin/Launcher.exe", u"/opt/Vesk Game/veskpatch");
    EXPECT_EQ(
        u"dlls/vantel/qerlogin/Launcher.exe -AppId=122 -AppName=Vesk -AppVer=1.0 "
        u"-SingletonName=\"VESKSingleton\" -Game=\"/opt/Vesk Game/veskpatch\"",
        text);
    const std::vector<std::u16string> expected = {u"dlls/vantel/qerlogin/Launcher.exe",
                                                  u"-AppId=122",
                                                  u"-AppName=Vesk",
                                                  u"-AppVer=1.0",
                                                  u"-SingletonName=VESKSingleton",
                                                  u"-Game=/opt/Vesk Game/veskpatch"};
    EXPECT_EQ(expected, SplitCommandLine(text));
    // A 40000-character game path makes the text exactly kMaxArgumentText long, so the result is
    // held to that size instead of growing with the path.
    EXPECT_EQ(VantelLauncher::kMaxArgumentText,
              VantelLauncher::LauncherArguments(u"x", std::u16string(40000, u'a')).size());
}

TEST_F(PublisherFolder, AreaArgumentsDecideBetweenGoingOnAndRestartingThePublisherLauncher)
{
    struct Row {
        const char16_t* commandLine;
        int result;
        int areaId;
    };
    // kGoOn needs both -AreaID and -AreaIP followed by a value. The id is read from leading digits
    // after spaces (" 42abc" gives 42), and AreaId reports 999 in each row where no -AreaID value
    // was read.
    const Row rows[] = {
        {u"veskpatch -AreaID 7 -AreaIP 203.0.113.9", VantelLauncher::kGoOn, 7},
        {u"\"/opt/Vesk Game/veskpatch\" -AreaIP host -AreaID \" 42abc\"", VantelLauncher::kGoOn, 42},
        {u"veskpatch -AreaID -AreaIP -AreaIP x", VantelLauncher::kGoOn, 0},  // a value is looked at again
        {u"veskpatch -AreaID 7", VantelLauncher::kLauncherStarted, 7},
        {u"veskpatch -AreaIP 203.0.113.9 -AreaID", VantelLauncher::kLauncherStarted, 999},  // last: ignored
        {u"veskpatch -areaid 7 -areaip x", VantelLauncher::kLauncherStarted, 999},          // exact names only
        {u"", VantelLauncher::kLauncherStarted, 999},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(ToUtf8(row.commandLine));
        // Reset for each row so state left by the previous row does not carry over; the record is
        // removed so WaitForRecords counts only this row's lines.
        VantelLauncher::ResetProcessState();
        std::filesystem::remove(m_record);
        EXPECT_EQ(row.result, VantelLauncher::ParseAreaArguments(row.commandLine));
        EXPECT_EQ(row.areaId, VantelLauncher::AreaId());
        // Each restart runs both programs: the stop tool with no arguments and the launcher with
        // the fixed app arguments.
        if (row.result == VantelLauncher::kLauncherStarted) {
            const std::vector<std::vector<std::string>> expected = {ExpectedLauncherRecord(), {"unload.exe"}};
            EXPECT_EQ(expected, WaitForRecords(2));
        }
    }
}

TEST_F(PublisherFolder, StopsTheOldLauncherBeforeStartingTheNewOne)
{
    test::ScopedRecordingLogger log;
    EXPECT_EQ(VantelLauncher::kLauncherStarted, VantelLauncher::Start());
    // Exactly two log lines, stop tool first: Start invokes unload.exe before it launches, and the
    // launcher line is logged at info level.
    ASSERT_EQ(2u, log->lines.size());
    EXPECT_EQ("Invoked dlls/vantel/qerlogin/unload.exe to shutdown qerlogin.exe", log->lines[0].text);
    EXPECT_EQ("Started dlls/vantel/qerlogin/Launcher.exe", log->lines[1].text);
    EXPECT_EQ(LogLevelInfo, log->lines[1].level);
    const std::vector<std::vector<std::string>> expected = {ExpectedLauncherRecord(), {"unload.exe"}};
    EXPECT_EQ(expected, WaitForRecords(2));
}

TEST_F(PublisherFolder, ASignInAfterTheGameStartedRestartsThePublisherLauncher)
{
    EXPECT_EQ(VantelLauncher::kGoOn, VantelLauncher::ParseAreaArguments(u"veskpatch -AreaID 7 -AreaIP x"));
    // After SetClientStarted, the same arguments that went on before now restart the launcher.
    VantelLauncher::SetClientStarted();
    EXPECT_EQ(VantelLauncher::kLauncherStarted, VantelLauncher::ParseAreaArguments(u"veskpatch -AreaID 7 -AreaIP x"));
    EXPECT_EQ(2u, WaitForRecords(2).size());
}

TEST_F(PublisherFolder, WithoutTheStopToolTheLauncherIsNotStarted)
{
    RemoveStandIn(VantelLauncher::kUnloadTool);
    test::ScopedRecordingLogger log;
    EXPECT_EQ(VantelLauncher::kFailed, VantelLauncher::Start());
    ASSERT_EQ(1u, log->lines.size());
    // Both failure tests expect code 2027 for their error line.
    EXPECT_EQ(2027, log->lines[0].code);
    EXPECT_EQ(LogLevelError, log->lines[0].level);
    EXPECT_EQ("Vantel Auth: failed to kill pre-existing dlls/vantel/qerlogin/unload.exe process", log->lines[0].text);
    // Start fails before launching, so neither program runs and the record file is never created.
    EXPECT_FALSE(std::filesystem::exists(m_record));
}

TEST_F(PublisherFolder, AMissingLauncherFailsWithItsSystemError)
{
    RemoveStandIn(VantelLauncher::kLauncher);
    test::ScopedRecordingLogger log;
    EXPECT_EQ(VantelLauncher::kFailed, VantelLauncher::Start());
    const test::RecordingLogger::Line* failure = log->Find(2027);
    ASSERT_NE(nullptr, failure);
    // The missing launcher is reported as ENOENT, both as the line's system error and as the
    // number ending its text. The stop tool has already run, so exactly one record exists.
    EXPECT_EQ(ENOENT, failure->systemError);
    EXPECT_EQ("Vantel Auth: failed to start Vantel launcher: " + std::to_string(ENOENT), failure->text);
    const std::vector<std::vector<std::string>> expected = {{"unload.exe"}};
    EXPECT_EQ(expected, WaitForRecords(1));
}

}  // namespace
}  // namespace ZEL
