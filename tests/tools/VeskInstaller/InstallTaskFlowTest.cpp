// The install flow with scripted steps: which steps run, when the installation is rolled back,
// the finish record and the exit code, for a failure in each phase, a cancel at each point and
// the install modes.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "VeskInstaller/engine/VeskInstallErrorLogger.h"
#include "config/log/LoggerNames.h"
#include "tools/VeskInstaller/InstallTaskFixture.h"

namespace ZEL::test {
namespace {

// What a scripted step does. kSucceed returns true. kFail records an error and returns false.
// kCancel has the window send a cancel and then returns true, so the run itself has to notice the
// cancel.
enum class Act { kSucceed, kFail, kCancel };

// Default-constructed, this is a plain success with location 0. Step uses that default for every
// step the script does not name.
struct StepScript {
    Act act = Act::kSucceed;
    // The error location a failing step records.
    int32_t location = 0;
};

// A task whose steps do what the script says and note that they ran. A step that cancels has
// the window send a cancel, then logs a line: that send's poll takes the cancel in.
class ScriptedTask : public VeskInstallTask {
public:
    // `removable` is the answer IsSourceOnRemovableDrive gives. The tests pass `discs > 0`, so the
    // task only asks for a disc when a disc count is configured.
    ScriptedTask(const ConfigFile& config, StandInWindow& window, std::map<std::string, StepScript> script,
                 bool removable)
        : VeskInstallTask(config, InstallerLanguage::English),
          m_window(window),
          m_script(std::move(script)),
          m_removable(removable)
    {
    }

    // Each step name that ran, in order and followed by a space, with "Rollback " where Rollback
    // ran. The FlowRow `calls` strings are built the same way for an exact match.
    std::string Calls() const { return m_calls.str(); }

protected:
    bool CreateRollbackLog() override { return Step("CreateRollbackLog"); }
    bool ReadBundles() override { return Step("ReadBundles"); }
    bool CreateInstallDirectory() override { return Step("CreateInstallDirectory"); }
    bool IsSourceOnRemovableDrive() override { return m_removable; }
    // The prompt is the disc number turned into one character, so disc 2 sends u"2" (the "disc 2"
    // record). The found record follows before the scripted outcome. This means even a cancelled
    // disc wait has already sent both records.
    bool WaitForDisc(int disc) override
    {
        SendDiscPrompt(std::u16string(1, static_cast<char16_t>(u'0' + disc)));
        SendDiscFound();
        return Step("WaitForDisc");
    }
    // Each call adds 1000 bytes to the total. One disc with 400 extracted gives the "progress 40"
    // record. With two discs OpenArchives runs twice: 800 of 2000 still reads 40.
    bool OpenArchives() override
    {
        m_totalBytes += 1000;
        m_open = 1;
        return Step("OpenArchives");
    }
    // Stays 0 until OpenArchives has run once.
    size_t GetOpenArchiveCount() const override { return m_open; }
    bool CheckDiskSpace() override { return Step("CheckDiskSpace"); }
    // The 400 bytes and the cleared current file are reported before the script is consulted. A
    // failing extraction therefore still moves the bar first: "progress 40" comes before "error 0
    // 5152 7".
    bool ExtractArchivesInParallel() override
    {
        AddExtractedBytes(u"data/a.pak", 400);
        ClearCurrentFile(u"data/a.pak");
        return Step("ExtractArchivesInParallel");
    }
    bool CreateConfigurationFiles() override { return Step("CreateConfigurationFiles"); }
    bool CreateStartMenuEntries() override { return Step("CreateStartMenuEntries"); }
    bool CreateDesktopEntries() override { return Step("CreateDesktopEntries"); }
    bool CreateUninstallEntry() override { return Step("CreateUninstallEntry"); }
    bool InstallRedistributables() override { return Step("InstallRedistributables"); }
    // Undoes nothing. It only notes the call and sends the status seen as "status Rolling back..."
    // in the records.
    void Rollback() override
    {
        m_calls << "Rollback ";
        SendProgressStatus(u"Rolling back...");
    }

private:
    // The name is noted before the script is looked up, so a step that fails or cancels still
    // appears in Calls.
    bool Step(const char* name)
    {
        m_calls << name << ' ';
        const auto found = m_script.find(name);
        const StepScript script = found != m_script.end() ? found->second : StepScript();
        switch (script.act) {
        case Act::kSucceed: return true;
        // The log line after the send is what makes the task poll the channel and take the cancel
        // in. Returning true leaves the reaction to the cancel to the flow in Run.
        case Act::kCancel:
            m_window.Send(StandInWindow::CancelRecord());
            LogFormat(LogLevelInfo, "{0} done", name);
            return true;
        case Act::kFail:
            // The location and 7 come back as the record "error 0 <location> 7". Run then returns
            // the location, as in the runResult column.
            VeskInstallErrorLogger::Instance()->SetError(script.location, 7);
            LogFormat(LogLevelError, "{0} failed", name);
            return false;
        }
        // Only reached for a value outside the three enumerators.
        return false;
    }

    StandInWindow& m_window;
    std::map<std::string, StepScript> m_script;
    bool m_removable;
    std::ostringstream m_calls;
    size_t m_open = 0;
};

// Step-name fragments, each name followed by a space, so concatenations compare directly with
// Calls.
const std::string kPrepare = "CreateRollbackLog ReadBundles CreateInstallDirectory ";
const std::string kExtract = "OpenArchives CheckDiskSpace ExtractArchivesInParallel ";
const std::string kShortcuts = "CreateStartMenuEntries CreateDesktopEntries ";
// The steps after extraction in run order. The shortcut pair is split out because rows for modes 3
// and 5 expect those steps to be skipped.
const std::string kComplete =
    "CreateConfigurationFiles " + kShortcuts + "CreateUninstallEntry InstallRedistributables ";

// One row of the flow table. Per the row names, mode 1 is a new installation, 2 a repair, 4 an
// upgrade, and 3 and 5 the older repair and upgrade.
struct FlowRow {
    const char* name;
    uint32_t mode;
    std::map<std::string, StepScript> script;
    std::string calls;
    // The number in the final finish record. In the table 1 goes with a committed installation, 2
    // with a failure and 3 with a cancel.
    uint32_t finish;
    // What Run returns: the failing step's location, or 0 on success and on cancel.
    int32_t runResult;
    // 0: a fixed disk; otherwise a removable drive with this many discs configured.
    int discs = 0;
};

// A step that fails and records `location` as its error location.
StepScript Fail(int32_t location)
{
    return {Act::kFail, location};
}
const StepScript kCancel = {Act::kCancel, 0};

// Lets gtest print a row by its name instead of its bytes.
std::ostream& operator<<(std::ostream& out, const FlowRow& row)
{
    return out << row.name;
}

class InstallFlow : public InstallTaskFixture, public testing::WithParamInterface<FlowRow> {};

// Each row runs the scripted task as the copy on its own thread. It checks the steps that ran,
// Run's result, the single finish record and the install folder.
TEST_P(InstallFlow, RunsStepsAndFinishes)
{
    const FlowRow& row = GetParam();
    // Only with a disc count does the task see a removable source. The flow then runs OpenArchives
    // through ExtractArchivesInParallel once per disc, with WaitForDisc in between.
    if (row.discs > 0) {
        m_config.SetInt(u"Installer", u"DiscCount", row.discs);
    }
    ScriptedTask task(m_config, m_window, row.script, row.discs > 0);
    UseTask(task);
    int32_t result = -1;
    const std::vector<Record> records =
        RunCopy([&] { result = task.Run(); }, StandInWindow::OptionsRecord(u"/games/vesk", row.mode));
    EXPECT_EQ(row.calls, task.Calls());
    EXPECT_EQ(row.runResult, result);
    ASSERT_FALSE(records.empty());
    EXPECT_EQ("finish " + std::to_string(row.finish), Describe(records.back()));
    // A run must send exactly one finish record, and it must be the last. A rollback after a
    // failure or cancel must not add a second one.
    EXPECT_EQ(1, std::count_if(records.begin(), records.end(),
                               [](const Record& r) { return Describe(r).rfind("finish", 0) == 0; }));
    // The install folder comes from the options record the window sent, not from the
    // configuration.
    EXPECT_EQ(u"/games/vesk", task.GetInstallDirectory());
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Table, InstallFlow, testing::Values(
    FlowRow{"NewInstallationCommits", 1, {}, kPrepare + kExtract + kComplete, 1, 0},
    FlowRow{"RollbackLogFails", 1, {{"CreateRollbackLog", Fail(5121)}},
            "CreateRollbackLog Rollback ", 2, 5121},
    FlowRow{"BundlesFailInNewInstallation", 1, {{"ReadBundles", Fail(5121)}},
            "CreateRollbackLog ReadBundles Rollback ", 2, 5121},
    FlowRow{"InstallFolderFailsInUpgrade", 4, {{"CreateInstallDirectory", Fail(5129)}},
            kPrepare, 2, 5129},
    FlowRow{"ArchivesFail", 1, {{"OpenArchives", Fail(5171)}},
            kPrepare + "OpenArchives Rollback ", 2, 5171},
    FlowRow{"DiskSpaceFails", 1, {{"CheckDiskSpace", Fail(5180)}},
            kPrepare + "OpenArchives CheckDiskSpace Rollback ", 2, 5180},
    FlowRow{"ExtractionFailsInRepair", 2, {{"ExtractArchivesInParallel", Fail(5152)}},
            kPrepare + kExtract, 2, 5152},
    FlowRow{"ShortcutFails", 1, {{"CreateDesktopEntries", Fail(5166)}},
            kPrepare + kExtract + "CreateConfigurationFiles " + kShortcuts + "Rollback ", 2, 5166},
    FlowRow{"UninstallRecordFails", 1, {{"CreateUninstallEntry", Fail(5162)}},
            kPrepare + kExtract + "CreateConfigurationFiles " + kShortcuts + "CreateUninstallEntry Rollback ",
            2, 5162},
    // The patcher's settings and the redistributables do not decide the outcome.
    FlowRow{"SettingsFailButInstallationCommits", 1, {{"CreateConfigurationFiles", Fail(5161)}},
            kPrepare + kExtract + kComplete, 1, 0},
    FlowRow{"RedistributablesFail", 1, {{"InstallRedistributables", Fail(5163)}},
            kPrepare + kExtract + kComplete, 1, 0},
    FlowRow{"OlderRepairHasNoShortcuts", 3, {},
            kPrepare + kExtract + "CreateConfigurationFiles CreateUninstallEntry InstallRedistributables ", 1, 0},
    FlowRow{"OlderUpgradeHasNoShortcuts", 5, {},
            kPrepare + kExtract + "CreateConfigurationFiles CreateUninstallEntry InstallRedistributables ", 1, 0},
    FlowRow{"CancelWhilePreparingNewInstallation", 1, {{"ReadBundles", kCancel}},
            "CreateRollbackLog ReadBundles Rollback ", 3, 0},
    FlowRow{"CancelWhilePreparingUpgrade", 4, {{"CreateInstallDirectory", kCancel}}, kPrepare, 3, 0},
    FlowRow{"CancelDuringExtraction", 1, {{"ExtractArchivesInParallel", kCancel}},
            kPrepare + kExtract + "Rollback ", 3, 0},
    FlowRow{"CancelBeforeTheCommit", 1, {{"CreateUninstallEntry", kCancel}},
            kPrepare + kExtract + "CreateConfigurationFiles " + kShortcuts + "CreateUninstallEntry Rollback ",
            3, 0},
    FlowRow{"CancelAfterTheCommitChangesNothing", 1, {{"InstallRedistributables", kCancel}},
            kPrepare + kExtract + kComplete, 1, 0},
    FlowRow{"SecondDiscOfRemovableDrive", 1, {},
            kPrepare + kExtract + "WaitForDisc " + kExtract + kComplete, 1, 0, 2},
    FlowRow{"CancelAtTheDiscPrompt", 1, {{"WaitForDisc", kCancel}},
            kPrepare + kExtract + "WaitForDisc Rollback ", 3, 0, 3}),
    [](const testing::TestParamInfo<FlowRow>& info) { return std::string(info.param.name); });
// clang-format on

struct MessagesRow {
    const char* name;
    uint32_t mode;
    // Null: the task's own steps.
    const std::map<std::string, StepScript>* script;
    // 0: a fixed disk; otherwise a removable drive with this many discs configured.
    int discs;
    // Run's return value, as in FlowRow.
    int32_t runResult;
    // Describe's text for every record in order, including the log lines ("INF ...", "ERR ...")
    // the remote logger forwards.
    std::vector<std::string> lines;
};

std::ostream& operator<<(std::ostream& out, const MessagesRow& row)
{
    return out << row.name;
}

class InstallFlowMessages : public InstallTaskFixture, public testing::WithParamInterface<MessagesRow> {};

// Every record of a run in order.
TEST_P(InstallFlowMessages, InOrder)
{
    const MessagesRow& row = GetParam();
    if (row.discs > 0) {
        m_config.SetInt(u"Installer", u"DiscCount", row.discs);
    }
    // A null script runs the unmodified VeskInstallTask. This lets a row check the real steps'
    // messages against the fixture's minimal configuration, which has no uninstall key.
    std::unique_ptr<VeskInstallTask> task;
    if (row.script != nullptr) {
        task = std::make_unique<ScriptedTask>(m_config, m_window, *row.script, row.discs > 0);
    } else {
        task = std::make_unique<VeskInstallTask>(m_config, InstallerLanguage::English);
    }
    UseTask(*task);
    int32_t result = -1;
    const std::vector<Record> records =
        RunCopy([&] { result = task->Run(); }, StandInWindow::OptionsRecord(u"/games/vesk", row.mode));
    EXPECT_EQ(row.runResult, result);
    EXPECT_EQ(row.lines, Describe(records));
}

// Empty, so every scripted step succeeds. This differs from a null script, which runs the real
// steps.
const std::map<std::string, StepScript> kAllSucceed;
// Fails extraction at location 5152 after its 400 bytes were counted, so the messages show the bar
// filled to 100 before the rollback.
const std::map<std::string, StepScript> kExtractionFails = {{"ExtractArchivesInParallel", Fail(5152)}};

// clang-format off
INSTANTIATE_TEST_SUITE_P(Table, InstallFlowMessages, testing::Values(
    // A new installation that fails after some bytes were extracted: the bar is filled at the
    // end of the disc loop, then the rollback says so, then the finish record.
    MessagesRow{"FailureAfterExtractionFillsTheBarThenRollsBack", 1, &kExtractionFails, 0, 5152,
                {"INF Preparing installation...", "status Starting...", "status Extracting...",
                 "status Extracting data/a.pak...", "progress 40", "error 0 5152 7",
                 "ERR ExtractArchivesInParallel failed", "progress 100", "status Rolling back...",
                 "finish 2"}},
    // Discs after the first are prompted for on a removable drive.
    MessagesRow{"SecondDiscIsPromptedFor", 4, &kAllSucceed, 2, 0,
                {"INF Preparing installation...", "status Starting...", "status Extracting...",
                 "status Extracting data/a.pak...", "progress 40", "status Extracting disc 2...", "disc 2",
                 "disc found", "status Extracting data/a.pak...", "progress 40", "progress 100",
                 "INF Completing installation...", "progress 100", "status Finishing...", "finish 1"}},
    // The task's own steps: an installer without an uninstall key fails before it writes.
    MessagesRow{"UnconfiguredInstallerFailsBeforeWriting", 4, nullptr, 0, 5162,
                {"INF Preparing installation...", "status Starting...", "INF Reading bundle information...",
                 "error 0 5162 0", "ERR Error creating uninstall registry entry. Installer.UninstallKey is not configured.",
                 "finish 2"}}),
    [](const testing::TestParamInfo<MessagesRow>& info) { return std::string(info.param.name); });
// clang-format on

}  // namespace
}  // namespace ZEL::test
