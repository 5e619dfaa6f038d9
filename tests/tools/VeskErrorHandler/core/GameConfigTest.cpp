// The target's game configuration: command-line options, configuration file, language and
// settings folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <sys/wait.h>

#include "VeskErrorHandler/core/GameConfig.h"
#include "VeskErrorHandler/core/InternalErrorFilter.h"
#include "VeskErrorHandler/core/PropertyMap.h"
#include "VeskErrorHandler/core/TargetProperties.h"
#include "ipc/DebugSectionFormat.h"
#include "os/Process.h"
#include "text/CommandLine.h"
#include "text/StringUtils.h"
#include "tools/VeskErrorHandler/Objcopy.h"
#include "tools/VeskErrorHandler/ReporterTest.h"
#include "tools/VeskErrorHandler/StandInClient.h"

namespace ZEL {
namespace {

// Joins the arguments into the single command-line string that the "CommandLine" property holds.
std::u16string Line(const std::vector<std::u16string>& arguments)
{
    return JoinCommandLine(arguments);
}

TEST(GameCommandLine, OptionsFilesAndSwitches)
{
    // -o, -O and --option add a key split at the first '=': "A=B=C" gives A = "B=C", "Flag" an
    // empty value and "=v" an empty key. -s and --SERVICE add IsService = True, while -F and
    // --Config both name the file and the last one wins. -w and --WorkingDir name the working
    // folder, unknown arguments are passed over, and an option with no value left adds nothing.
    const struct {
        std::vector<std::u16string> arguments;
        std::u16string configFile, workingFolder;
        std::vector<std::pair<std::u16string, std::u16string>> options;  // [Options] key = value
    } rows[] = {
        {{u"game"}, u"", u"", {}},
        {{u"game", u"--option", u"A=B=C"}, u"", u"", {{u"A", u"B=C"}}},
        {{u"game", u"-o", u"Flag"}, u"", u"", {{u"Flag", u""}}},
        {{u"game", u"-O", u"Key=two words", u"--SERVICE"}, u"", u"", {{u"Key", u"two words"}, {u"IsService", u"True"}}},
        {{u"game", u"-s", u"--config", u"/etc/vesk/client.cfg", u"-w", u"/opt/my game"},
         u"/etc/vesk/client.cfg",
         u"/opt/my game",
         {{u"IsService", u"True"}}},
        {{u"game", u"-F", u"a.cfg", u"--Config", u"b.cfg", u"--WorkingDir", u"w"}, u"b.cfg", u"w", {}},
        {{u"game", u"--option", u"A=1", u"--option"}, u"", u"", {{u"A", u"1"}}},  // the last one ends the walk
        {{u"game", u"--config"}, u"", u"", {}},
        {{u"game", u"unknown", u"-x", u"-o", u"=v"}, u"", u"", {{u"", u"v"}}},
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        const auto& row = rows[i];
        SCOPED_TRACE(i);
        PropertyMap map;
        map.Set(u"CommandLine", Line(row.arguments));
        const GameCommandLine result = ParseGameCommandLine(map);
        EXPECT_EQ(row.configFile, result.configFile);
        EXPECT_EQ(row.workingFolder, result.workingFolder);
        std::vector<std::u16string> keys;
        map.GetGameConfig().GetKeys(u"Options", keys);
        // The key count must match as well, so no extra keys appear; the "absent" default makes a
        // missing key fail the value check.
        EXPECT_EQ(row.options.size(), keys.size());
        for (const auto& [key, value] : row.options) {
            EXPECT_EQ(value, map.GetGameConfig().GetValue(u"Options", key, std::u16string(u"absent")));
        }
    }
}

using GameConfigTest = test::ReporterTest;

TEST_F(GameConfigTest, LanguageComesFromTheCommandLineThenTheConfigurationThenEnglish)
{
    // -L and -language both name the language; a trailing --language with no value falls back to
    // English.
    const struct {
        std::vector<std::u16string> arguments;
        const char16_t* configured;  // [Language] LanguageName, nullptr: none
        std::u16string expected;
    } rows[] = {
        {{u"game"}, nullptr, u"English"},
        {{u"game"}, u"French", u"French"},
        {{u"game", u"--language", u"German"}, u"French", u"German"},
        {{u"game", u"-L", u"Korean", u"-language", u"Russian"}, nullptr, u"Russian"},  // the last one
        {{u"game", u"--language"}, nullptr, u"English"},
    };
    for (const auto& row : rows) {
        PropertyMap map;
        map.Set(u"CommandLine", Line(row.arguments));
        if (row.configured != nullptr) {
            map.GetGameConfig().SetValue(u"Language", u"LanguageName", row.configured);
        }
        // Language comes from the last language option on the command line, else from [Language]
        // LanguageName, else English.
        ResolveLanguageAndSettingsPath(map);
        EXPECT_EQ(row.expected, map.Get(u"Language"));
    }
}

TEST_F(GameConfigTest, SettingsPathDefaultsToTheVeskFolderOfTheApplicationData)
{
    // A map without SettingsPath gets config/VESK under the fixture's folder; a SettingsPath the
    // host set stays unchanged.
    PropertyMap map;
    ResolveLanguageAndSettingsPath(map);
    EXPECT_EQ(ToWide(m_folder / "config/VESK"), map.Get(u"SettingsPath"));
    PropertyMap hosted;
    hosted.Set(u"SettingsPath", u"/home/player/.config/Vesk Beta");
    ResolveLanguageAndSettingsPath(hosted);
    EXPECT_EQ(u"/home/player/.config/Vesk Beta", hosted.Get(u"SettingsPath"));
}

TEST_F(GameConfigTest, ConfigurationFileAfterTheCommandLineOptionsFromTheWorkingFolder)
{
    // The target is this test process: its executable is known, its command line is what the
    // map says.
    m_folder.Write("work/vesk_client.cfg",
                   "[Options]\nExtra = file\n[CrashDump]\nHangDetectionTime = 5\n.include more/included.cfg\n");
    // ${CONFIG.DIR} in the included file expands to that file's own folder, work/more, as the
    // first row checks.
    m_folder.Write("work/more/included.cfg", "[Included]\nFrom = ${CONFIG.DIR}\n");
    m_folder.Write("work/other.cfg", "[CrashDump]\nHangDetectionTime = 7\n");
    const std::u16string work = ToWide(m_folder / "work");
    const std::filesystem::path before = std::filesystem::current_path();
    // In the second row other.cfg has no Extra key, so the command line's "line" stays; in the
    // third row hangTime -1 is the default returned when no file was read.
    const struct {
        std::vector<std::u16string> arguments;
        int32_t hangTime;
        std::u16string extra;
    } rows[] = {
        // The host's "ConfigFile" is read relative to the working folder; the file wins.
        {{u"game", u"-w", work, u"-o", u"Extra=line"}, 5, u"file"},
        // The command line's file instead of the host's.
        {{u"game", u"--workingdir", work, u"--config", u"other.cfg", u"-o", u"Extra=line"}, 7, u"line"},
        // Without a working folder, relative to the executable's folder: not found there.
        {{u"game", u"-o", u"Extra=line"}, -1, u"line"},
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(i);
        PropertyMap map;
        map.Set(u"CommandLine", Line(rows[i].arguments));
        map.Set(u"ConfigFile", u"vesk_client.cfg");
        // Reads the command line's options, then the configuration file, whose keys override them;
        // the target is this process, so the executable's folder is the test binary's.
        LoadGameConfig(map, os::GetCurrentProcessId(), 0);
        const ConfigFile& config = map.GetGameConfig();
        EXPECT_EQ(rows[i].hangTime, config.GetInt(u"CrashDump", u"HangDetectionTime", -1));
        EXPECT_EQ(rows[i].extra, config.GetValue(u"Options", u"Extra", std::u16string()));
        if (i == 0) {
            // Its own relative include is found beside it.
            EXPECT_EQ(work + u"/more", config.GetValue(u"Included", u"From", std::u16string()));
        }
        // Finding files relative to the working folder must not leave this process's current
        // folder changed.
        EXPECT_EQ(before, std::filesystem::current_path());
    }
    // No internal error is counted, not even for the third row's file that is not found.
    EXPECT_TRUE(Counters().empty());
}

TEST_F(GameConfigTest, ResourceThenCommandLineThenFileOfARunningClient)
{
    test::StandInClient client(m_folder);
    m_folder.Write("work/vesk_client.cfg", "[Options]\nFile = vesk_client.cfg\n");
    // The client gets a working folder that holds vesk_client.cfg, plus an -o option, so the
    // resource, the command line and the file each contribute a key.
    ASSERT_TRUE(client.Start("idle", {"--no-reporter", "-w", m_folder / "work", "-o", "Line=1"}));
    ASSERT_TRUE(client.WaitUntilRunning());
    const auto pid = static_cast<uint32_t>(client.GetPid());
    char section[DebugSectionFormat::kNameCapacity];
    DebugSectionFormat::SectionName(pid, section);

    PropertyMap map;
    // With resource id 101 the map gets Resource = 101 from the resource, Line = 1 from the
    // command line and File from the working folder's file.
    BuildPropertyMap(map, pid, ToWide(section), 101);
    EXPECT_EQ(u"Vesk_Client", map.Get(u"ApplicationName"));
    const ConfigFile& config = map.GetGameConfig();
    EXPECT_EQ(u"101", config.GetValue(u"Options", u"Resource", std::u16string()));
    EXPECT_EQ(u"1", config.GetValue(u"Options", u"Line", std::u16string()));
    EXPECT_EQ(u"vesk_client.cfg", config.GetValue(u"Options", u"File", std::u16string()));
    EXPECT_EQ(ToWide(client.SettingsFolder()), map.Get(u"SettingsPath"));
    EXPECT_EQ(u"English", map.Get(u"Language"));
    EXPECT_TRUE(Counters().empty());

    PropertyMap missing;
    // An id the client does not carry (999) drops only the resource's key; the command line still
    // applies and one counter is recorded.
    BuildPropertyMap(missing, pid, ToWide(section), 999);
    EXPECT_EQ(u"", missing.GetGameConfig().GetValue(u"Options", u"Resource", std::u16string()));
    EXPECT_EQ(u"1", missing.GetGameConfig().GetValue(u"Options", u"Line", std::u16string()));
    EXPECT_EQ((std::map<std::string, int>{{"1105_0", 1}}), Counters());
}

TEST_F(GameConfigTest, ResourceFailuresAreCountedByStep)
{
    const std::string client = ZEL_STAND_IN_CLIENT;
    // A copy whose resource is not a valid configuration, one whose resource is empty, one cut
    // short before its section table, and a file that is no ELF file.
    const std::string invalid = m_folder / "invalid";
    const std::string empty = m_folder / "empty";
    // The copies start identical to the client, so only the .vesk.rsrc.101 section replaced below
    // differs.
    std::filesystem::copy_file(client, invalid);
    std::filesystem::copy_file(client, empty);
    const std::string bad = m_folder.Write("bad.cfg", ".error the resource is broken\n");
    const std::string nothing = m_folder.Write("nothing.cfg", "");
    for (const auto& [copy, bytes] : {std::pair{invalid, bad}, std::pair{empty, nothing}}) {
        // objcopy --update-section replaces the named section's contents with the bytes of the
        // given file.
        ASSERT_TRUE(test::Objcopy({"--update-section", ".vesk.rsrc.101=" + bytes, copy}));
    }
    // Only the first 65536 bytes of the client are kept.
    const std::string cut = m_folder.Write("cut", test::TempFolder::Read(client).substr(0, 65536));
    const std::string text = m_folder.Write("text", "#!/bin/sh\n");

    const struct {
        std::string file;
        uint32_t id;
        const char* counter;
    } rows[] = {
        {client, 101, nullptr},   {m_folder / "absent", 101, "1104_2"},
        {text, 101, "1104_8"},    {client, 7, "1105_0"},
        {cut, 101, "1107_0"},     {empty, 101, "1108_0"},
        {invalid, 101, "1109_0"},
    };
    // Each row expects at most one counter, and LoadGameConfigResource returns true exactly when
    // none is counted.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.file);
        // A row starts only if clearing reports success or no counts remain.
        ASSERT_TRUE(ClearInternalErrorCounts() || Counters().empty());
        PropertyMap map;
        EXPECT_EQ(row.counter == nullptr, LoadGameConfigResource(map, ToWide(row.file), row.id));
        const std::map<std::string, int> expected =
            row.counter == nullptr ? std::map<std::string, int>{} : std::map<std::string, int>{{row.counter, 1}};
        EXPECT_EQ(expected, Counters());
    }
}

TEST(MemoryProperties, TheHostsFiguresAreKeptTheOthersAdded)
{
    PropertyMap hosted;
    hosted.Set(u"MemoryTotalPhysical", u"17179869184");
    hosted.Set(u"MemoryWorkingSetSize", u"1000");
    // The host's MemoryTotalPhysical and MemoryWorkingSetSize keep their values, and
    // MemoryUsedPhysical and MemoryPrivateUsage are not added beside them.
    SetMemoryProperties(hosted, os::GetCurrentProcessId());
    EXPECT_EQ(u"17179869184", hosted.Get(u"MemoryTotalPhysical"));
    EXPECT_FALSE(hosted.Contains(u"MemoryUsedPhysical"));
    EXPECT_EQ(u"1000", hosted.Get(u"MemoryWorkingSetSize"));
    EXPECT_FALSE(hosted.Contains(u"MemoryPrivateUsage"));

    PropertyMap map;
    SetMemoryProperties(map, os::GetCurrentProcessId());
    // For this process each of the seven keys must be a non-empty string of decimal digits only.
    for (const char16_t* key :
         {u"MemoryTotalPhysical", u"MemoryUsedPhysical", u"MemoryWorkingSetSize", u"MemoryPeakWorkingSetSize",
          u"MemoryPagefileUsage", u"MemoryPeakPagefileUsage", u"MemoryPrivateUsage"}) {
        const std::u16string value = map.Get(key);
        EXPECT_FALSE(value.empty()) << ToUtf8(key);
        EXPECT_EQ(std::u16string::npos, value.find_first_not_of(u"0123456789")) << ToUtf8(key);
    }
    // The working set must be smaller than total physical memory.
    EXPECT_LT(std::stoull(ToUtf8(map.Get(u"MemoryWorkingSetSize"))),
              std::stoull(ToUtf8(map.Get(u"MemoryTotalPhysical"))));

    PropertyMap gone;
    // For this process id the process figures are left out, while the system-wide total is still
    // set.
    SetMemoryProperties(gone, 0x7ffffff0);
    EXPECT_FALSE(gone.Contains(u"MemoryWorkingSetSize"));
    EXPECT_TRUE(gone.Contains(u"MemoryTotalPhysical"));
}

TEST_F(GameConfigTest, AGoneTargetIsCounted)
{
    PropertyMap map;
    LoadGameConfig(map, 0x7ffffff0, 0);
    EXPECT_EQ((std::map<std::string, int>{{"1102_3", 1}}), Counters());  // ESRCH
}

// The monitor looks the hang time up while the target runs on (under a filter that counts a
// failure only while the target runs): a target that ends meanwhile, already reaped or a zombie
// whose section and executable are gone, is not a failure of the reporter's.
TEST_F(GameConfigTest, ATargetThatEndedWhileItRanIsNoFailure)
{
    // Covers both a process already reaped and a zombie not yet reaped.
    for (const bool reaped : {false, true}) {
        SCOPED_TRACE(reaped ? "gone" : "zombie");
        const uint32_t ended = StartEndedProcess(reaped);
        ASSERT_NE(0u, ended);
        {
            // The filter counts a failure only while the lambda reports the target running; it is
            // removed at the end of this scope, before Counters is read.
            const InternalErrorFilter whileRunning([&] { return os::IsProcessRunning(ended); });
            PropertyMap map;
            BuildPropertyMap(map, ended, u"Vesk.CrashHandler.DebugSection-" + ToWide(std::to_string(ended)), 0);
        }
        EXPECT_TRUE(Counters().empty());
        if (!reaped) {
            // Reaps the zombie, so in both rows the unfiltered look-up below runs against a
            // process that is gone.
            ASSERT_EQ(static_cast<pid_t>(ended), ::waitpid(static_cast<pid_t>(ended), nullptr, 0));
        }
        // Without the filter the same look-up counts what failed.
        PropertyMap map;
        BuildPropertyMap(map, ended, u"Vesk.CrashHandler.DebugSection-" + ToWide(std::to_string(ended)), 0);
        EXPECT_FALSE(Counters().empty());
        // Clears the counts so the next row starts with none.
        ClearInternalErrorCounts();
    }
}

}  // namespace
}  // namespace ZEL
