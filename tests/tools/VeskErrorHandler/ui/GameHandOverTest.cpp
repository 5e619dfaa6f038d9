// Giving the game back: the restarted game's argument vector, a real restart of the stand-in
// game (which records its arguments and descriptors and takes the hand-over), and the two
// messages to a stand-in patcher registered as "veskpatch" with a real window socket.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "VeskErrorHandler/core/PropertyMap.h"
#include "VeskErrorHandler/ui/GameHandOver.h"
#include "VeskErrorHandler/ui/OverlayProgram.h"
#include "VeskErrorHandler/ui/ReportWindowMessages.h"
#include "ipc/InstanceRegistry.h"
#include "os/MemoryByteSource.h"
#include "os/PeImage.h"
#include "os/PeVersionInfo.h"
#include "os/Process.h"
#include "os/SharedMemory.h"
#include "os/Wait.h"
#include "os/WindowMessage.h"
#include "support/ElfWriter.h"
#include "support/WindowsModule.h"
#include "text/CommandLine.h"
#include "text/FormatText.h"
#include "text/StringUtils.h"
#include "tools/VeskErrorHandler/ReporterTest.h"

namespace ZEL {
namespace {

// This row is one case for BuildRestartArguments. former is joined into a single command line
// before the call, expected lists the result after the target path, and events is how often the
// event maker must run.
struct RestartRow {
    const char* name;
    std::vector<std::u16string> former;  // the crashed game's arguments, its program first
    const char16_t* realm;
    const char16_t* character;
    std::vector<std::u16string> expected;  // after the target path
    int events;                            // events made
};

TEST(GameRestartArguments, TheFormerArgumentsLoseTheirSwitchesAndGainTheHandOver)
{
    const RestartRow rows[] = {
        {"token, channel, realm and another switch",
         {u"game", u"-k", u"abc", u"--channel", u"7:9", u"--realm", u"5", u"-foo"},
         u"12",
         u"34",
         {u"--token", u"0000000A:0000000B", u"-h", u"", u"-foo", u"--realm=12", u"--character=34"},
         1},
        {"channel before a switch keeps the switch", {u"game", u"--channel", u"-x"}, u"", u"", {u"-h", u"", u"-x"}, 0},
        {"-h last", {u"game", u"-foo", u"-h"}, u"", u"", {u"-foo", u"-h", u""}, 0},
        {"no token makes no event", {u"game", u"-foo", u"bar"}, u"", u"", {u"-foo", u"bar"}, 0},
        {"the token in capitals is any argument", {u"game", u"--TOKEN", u"abc"}, u"", u"", {u"--TOKEN", u"abc"}, 0},
        {"a token switch skips the next argument whatever it is",
         {u"game", u"-token", u"-x", u"y"},
         u"",
         u"",
         {u"--token", u"0000000A:0000000B", u"y"},
         1},
        {"two token switches share one event",
         {u"game", u"--token", u"1", u"-k", u"2"},
         u"",
         u"",
         {u"--token", u"0000000A:0000000B", u"--token", u"0000000A:0000000B"},
         1},
        {"realm and character switches go, whatever their spelling",
         {u"game", u"-r", u"1", u"-c", u"2", u"-realm", u"3", u"--character", u"4", u"-character", u"5", u"z"},
         u"",
         u"",
         {u"z"},
         0},
        {"the realm alone adds nothing", {u"game", u"a"}, u"12", u"", {u"a"}, 0},
        {"arguments with blanks stay whole", {u"game", u"two words", u"-x"}, u"", u"", {u"two words", u"-x"}, 0},
        {"the program's own name is not used", {u"old name"}, u"7", u"8", {u"--realm=7", u"--character=8"}, 0},
    };
    for (const RestartRow& row : rows) {
        SCOPED_TRACE(row.name);
        int events = 0;
        // The former program name is replaced by the target path, and the other arguments are kept
        // in order, with --realm= and --character= appended only when both ids are set. A token
        // switch (-k, --token or -token, but not --TOKEN) drops the next argument, whatever it is,
        // and becomes --token 0000000A:0000000B. --channel with its value becomes -h and an empty
        // argument, while a value that is a switch stays. Realm and character switches go with
        // their values.
        const std::vector<std::u16string> arguments = GameHandOver::BuildRestartArguments(
            u"/opt/vesk/game client", JoinCommandLine(row.former), row.realm, row.character, 10, [&events] {
                // The event maker must run at most once even for two token switches; its 11
                // becomes the 0000000B half of the token, and the credential 10 becomes 0000000A.
                ++events;
                return 11u;
            });
        // Both vectors start with the target path, blank included, as one argument.
        std::vector<std::u16string> expected = {u"/opt/vesk/game client"};
        expected.insert(expected.end(), row.expected.begin(), row.expected.end());
        EXPECT_EQ(expected, arguments);
        EXPECT_EQ(row.events, events);
    }
}

TEST(OverlayPrograms, MatchByNameProductAndDescriptionInAnyCase)
{
    // All three strings match in any case. A different product fails even when the name and
    // description agree, and mumble_ol.dll matches on its name alone with empty texts.
    const OverlayProgram* row =
        MatchOverlayProgram(u"dxhook.DLL", u"teamspeak 3 overlay", u"TS3 OVERLAY INJECTION DLL");
    ASSERT_NE(nullptr, row);
    EXPECT_EQ(std::u16string(u"TeamSpeak"), row->vendor);
    EXPECT_EQ(nullptr, MatchOverlayProgram(u"dxhook.dll", u"Other product", u"TS3 Overlay Injection DLL"));
    EXPECT_NE(nullptr, MatchOverlayProgram(u"MUMBLE_OL.dll", u"", u""));
}

// The faulting module as a file: its name, and the version resource of a Windows module that
// windres and ld made. Only a module with both texts of a row in its first translation's table
// is that overlay; an ELF library, a module without version, a damaged one (refused) and a
// missing file are none.
TEST(OverlayPrograms, TheFaultingModulesVersionResourceNamesTheOverlay)
{
    const test::TempFolder folder;
    const std::string teamspeak = test::VersionResourceScript(
        {{"ProductName", "Teamspeak 3 Overlay"}, {"FileDescription", "TS3 Overlay Injection DLL"}});
    // Builds a Windows module at the path from a resource script and the code "ret", and fails the
    // test if the build does not succeed.
    const auto module = [&](const std::string& name, const std::string& resources) {
        const std::string path = folder / name;
        std::string error;
        EXPECT_TRUE(test::MakeWindowsModule(path, {resources, "ret"}, &error)) << error;
        return path;
    };
    // The version block's first node after the root's key and fixed information says it is
    // longer than the whole block.
    const auto damaged = [&](const std::string& name) {
        std::string bytes = test::TempFolder::Read(module(name, teamspeak));
        os::PeImage image;
        os::PeResourceData resource;
        EXPECT_EQ(os::PeError::kNone, image.Read(os::MemoryByteSource(bytes)));
        EXPECT_EQ(os::PeResourceResult::kFound,
                  image.FindResource(os::MemoryByteSource(bytes), os::PeVersionInfo::kResourceType,
                                     os::PeVersionInfo::kResourceId, resource));
        // The two bytes are written low byte first, so the length the leading comment names reads
        // 0x7FFF, longer than the whole block.
        bytes[resource.offset + 92] = '\xff';
        bytes[resource.offset + 93] = '\x7f';
        return folder.Write(name, bytes);
    };
    test::ElfWriterOptions elf;
    // Each row pairs a module file with the vendor expected. The German-translation row shows that
    // the first translation need not be US English, and overlay.dll with the right texts shows
    // that the file name must match too.
    const struct {
        std::string path;
        const char16_t* vendor;  // nullptr: no overlay
    } rows[] = {
        {module("upper/dxhook.DLL", teamspeak), u"TeamSpeak"},
        {module("german/DXHook.dll", test::VersionResourceScript({{"ProductName", "Teamspeak 3 Overlay"},
                                                                  {"FileDescription", "TS3 Overlay Injection DLL"}},
                                                                 0x0407, 1252)),
         u"TeamSpeak"},
        {module("mumble_ol.dll", test::VersionResourceScript({{"ProductName", ""}, {"FileDescription", ""}})),
         u"Mumble"},
        {module("plain/DXHook.dll", ""), nullptr},
        {module("other/DXHook.dll", test::VersionResourceScript({{"ProductName", "Other Overlay"},
                                                                 {"FileDescription", "TS3 Overlay Injection DLL"}})),
         nullptr},
        {module("half/DXHook.dll", test::VersionResourceScript({{"ProductName", "Teamspeak 3 Overlay"}})), nullptr},
        {module("overlay.dll", teamspeak), nullptr},
        {damaged("damaged/DXHook.dll"), nullptr},
        {folder.Write("elf/DXHook.dll", test::MakeElfFile(elf)), nullptr},
        {folder / "missing/DXHook.dll", nullptr},
    };
    for (const auto& row : rows) {
        std::u16string vendor;
        std::u16string address;
        // The result and the vendor must agree, and a found overlay also yields an https address.
        EXPECT_EQ(row.vendor != nullptr, FindOverlayProgram(ToWide(row.path), vendor, address)) << row.path;
        if (row.vendor != nullptr) {
            EXPECT_EQ(std::u16string(row.vendor), vendor) << row.path;
            EXPECT_EQ(0u, address.rfind(u"https://", 0)) << row.path;
        }
    }
}

// The arguments and descriptors the restarted stand-in recorded.
struct Recorded {
    std::vector<std::string> arguments;
    std::vector<std::pair<int, std::string>> descriptors;
    bool eventSet = false;
};

// Lines starting with 'arg ' give arguments, 'fd N target' lines give descriptors, and an exact
// 'event set' line marks the event as signalled; any other line is ignored.
Recorded ReadRecord(const std::string& path)
{
    Recorded recorded;
    std::istringstream lines(test::TempFolder::Read(path));
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("arg ", 0) == 0) {
            recorded.arguments.push_back(line.substr(4));
        } else if (line.rfind("fd ", 0) == 0) {
            // Only the first blank after the number is searched, so a target may itself contain
            // blanks.
            const size_t blank = line.find(' ', 3);
            recorded.descriptors.emplace_back(std::stoi(line.substr(3, blank - 3)), line.substr(blank + 1));
        } else if (line == "event set") {
            recorded.eventSet = true;
        }
    }
    return recorded;
}

std::string TargetOf(const Recorded& recorded, int fd)
{
    for (const auto& [number, target] : recorded.descriptors) {
        if (number == fd) {
            return target;
        }
    }
    return std::string();
}

class GameHandOverTest : public test::ReporterTest {
protected:
    void SetUp() override
    {
        ReporterTest::SetUp();
        // Reports go to the server by default here, because CanRestartGame refuses otherwise, as
        // its "no server" row shows.
        m_map.GetGameConfig().SetValue(u"CrashDump", u"ReportCrashDumpToServer", u"True");
    }

    void TearDown() override
    {
        // The patcher stops before the base tear-down, so the server thread never outlives the
        // socket it reads.
        StopPatcher();
        ReporterTest::TearDown();
    }

    // The restarted game's end (the hand-over keeps its process handle until Finish).
    static void WaitForGame(const GameHandOver& handOver)
    {
        os::Handle game = handOver.GetGameProcess();
        ASSERT_NE(os::kNullHandle, game);
        // A result of 0 is what the tests take as the handle being signalled, here the game having
        // ended.
        ASSERT_EQ(0, os::WaitForAny(&game, 1, 60));
    }

    // A patcher window registered as "veskpatch" that records the messages it is sent.
    void StartPatcher()
    {
        // The window socket is opened and published as the main window of the instance named
        // veskpatch, which is where the code under test finds the patcher.
        ASSERT_EQ(0, m_window.Open(os::NewWindowHandle()));
        ASSERT_TRUE(InstanceRegistry::Instance().Register(u"veskpatch"));
        ASSERT_TRUE(InstanceRegistry::Instance().SetMainWindow(static_cast<int64_t>(m_window.Window())));
        m_serving = true;
        // The thread waits on the socket for at most 0.05 before it checks m_serving again, so
        // clearing the flag ends it soon. Each message served is stored under m_lock and answered
        // with 1.
        m_server = std::thread([this] {
            while (m_serving) {
                os::Handle socket = m_window.Descriptor();
                if (os::WaitForAny(&socket, 1, 0.05f) != 0) {
                    continue;
                }
                (void)m_window.ServeOne(
                    [this](const os::WindowMessage& message) {
                        std::lock_guard<std::mutex> lock(m_lock);
                        m_messages.push_back(message);
                        return int64_t{1};
                    },
                    1.0);
            }
        });
    }

    void StopPatcher()
    {
        // joinable stands for 'started', so a second call, or a call without StartPatcher, does
        // nothing. The thread is joined before the window it reads is unregistered and closed.
        if (m_server.joinable()) {
            m_serving = false;
            m_server.join();
            InstanceRegistry::Instance().Unregister();
            m_window.Close();
        }
    }

    // Returns a copy taken under the lock, because the server thread may still be appending.
    std::vector<os::WindowMessage> Messages()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_messages;
    }

    // These are the properties and game settings the hand-over reads, and each test fills them.
    PropertyMap m_map;

private:
    os::WindowSocket m_window;
    std::thread m_server;
    std::atomic<bool> m_serving{false};
    std::mutex m_lock;
    std::vector<os::WindowMessage> m_messages;
};

TEST_F(GameHandOverTest, TheRestartedGameGetsItsArgumentsAndBothHandlesAtTheirNumbers)
{
    // The game's credential block, as the game holds it (here: this process).
    os::Handle block = os::CreateSharedMemory(65536);
    ASSERT_NE(os::kNullHandle, block);
    // The block's handle goes in as hex text. TakeCredentialHandle is given this process's id,
    // which is the process that holds that handle.
    m_map.Set(u"LoginCredentials", ToWide(FormatTextString("{0:X}", static_cast<uint32_t>(block))));
    const std::string record = m_folder / "record.txt";
    m_map.Set(u"CommandLine", JoinCommandLine({u"old", u"--mode", u"crash", u"--restarted-mode", u"record",
                                               u"--record-file", ToWide(record), u"-k", u"1", u"--channel", u"7:9",
                                               u"--realm", u"5", u"with blank", u"-foo"}));
    m_map.Set(u"RealmId", u"12");
    m_map.Set(u"CharacterId", u"34");

    GameHandOver handOver;
    handOver.TakeCredentialHandle(os::GetCurrentProcessId(), m_map);
    ASSERT_NE(os::kNullHandle, handOver.GetCredentialHandle());
    ASSERT_TRUE(handOver.RestartGame(ToWide(ZEL_STAND_IN_CLIENT), m_map));
    EXPECT_TRUE(handOver.IsHandedOver());
    const int credential = handOver.GetCredentialHandle();
    const int event = handOver.GetRestartEvent();
    ASSERT_NE(os::kNullHandle, event);
    WaitForGame(handOver);
    // The game signalled the event: the wait ends at once.
    os::Handle signalled = event;
    // With a timeout of 0 the result is 0 only if the event is already signalled.
    EXPECT_EQ(0, os::WaitForAny(&signalled, 1, 0));
    handOver.Finish(0);
    os::CloseHandle(block);

    const Recorded recorded = ReadRecord(record);
    const std::vector<std::string> expected = {ZEL_STAND_IN_CLIENT,
                                               "--mode",
                                               "crash",
                                               "--restarted-mode",
                                               "record",
                                               "--record-file",
                                               record,
                                               "--token",
                                               FormatTextString("{0:X8}:{1:X8}", credential, event),
                                               "-h",
                                               "",
                                               "with blank",
                                               "-foo",
                                               "--realm=12",
                                               "--character=34"};
    EXPECT_EQ(expected, recorded.arguments);
    // The credential descriptor must lead to a memfd, the shared memory made above, and the event
    // descriptor to a pipe.
    EXPECT_EQ(0u, TargetOf(recorded, credential).rfind("/memfd:", 0)) << TargetOf(recorded, credential);
    EXPECT_EQ(0u, TargetOf(recorded, event).rfind("pipe:", 0)) << TargetOf(recorded, event);
    EXPECT_TRUE(recorded.eventSet);
}

TEST_F(GameHandOverTest, WithoutATokenNoEventIsMadeAndNoHandleIsPassed)
{
    const std::string record = m_folder / "record.txt";
    m_map.Set(u"CommandLine", JoinCommandLine({u"old", u"--mode", u"record", u"--record-file", ToWide(record)}));
    GameHandOver handOver;
    ASSERT_TRUE(handOver.RestartGame(ToWide(ZEL_STAND_IN_CLIENT), m_map));
    EXPECT_EQ(os::kNullHandle, handOver.GetRestartEvent());
    WaitForGame(handOver);
    handOver.Finish(60);  // returns at once: nothing to wait for
    const Recorded recorded = ReadRecord(record);
    // The target path and the four passed arguments make five, with no token, -h, realm or
    // character added.
    EXPECT_EQ(5u, recorded.arguments.size());
    EXPECT_FALSE(recorded.eventSet);
}

TEST_F(GameHandOverTest, AGameThatCannotStartIsNoHandOver)
{
    m_map.Set(u"CommandLine", u"old -k 1");
    GameHandOver handOver;
    // The path names no file, so the start fails and nothing counts as handed over.
    EXPECT_FALSE(handOver.RestartGame(ToWide(m_folder / "missing"), m_map));
    EXPECT_FALSE(handOver.IsHandedOver());
    handOver.Finish(60);  // no game: no wait
}

TEST_F(GameHandOverTest, ThePatcherReceivesTheRealmThenTheCharacterSplitInTwoWords)
{
    StartPatcher();
    m_map.Set(u"RealmId", u"12");
    m_map.Set(u"CharacterId", u"4294967301");  // 2^32 + 5
    m_map.Set(u"DownloadState", u"Patching");
    GameHandOver handOver;
    handOver.HandOverToGame(u"/nowhere/game", m_map);
    EXPECT_TRUE(handOver.IsHandedOver());
    const std::vector<os::WindowMessage> messages = Messages();
    ASSERT_EQ(2u, messages.size());
    EXPECT_EQ(WM_SET_REALM, messages[0].message);
    // The realm goes in wParam, with lParam 0.
    EXPECT_EQ(12u, messages[0].wParam);
    EXPECT_EQ(0, messages[0].lParam);
    EXPECT_EQ(WM_SET_CHARACTER, messages[1].message);
    // The 64-bit character id is split in two: its high 32 bits (1) go in wParam and its low 32
    // bits (5) in lParam.
    EXPECT_EQ(1u, messages[1].wParam);
    EXPECT_EQ(5, messages[1].lParam);
    // Once handed over, never again.
    handOver.HandOverToGame(u"/nowhere/game", m_map);
    EXPECT_EQ(2u, Messages().size());
}

TEST_F(GameHandOverTest, TheRealmAloneOrNoPatcherSendsNothing)
{
    m_map.Set(u"RealmId", u"12");
    GameHandOver alone;
    // Both ids are needed, so with only the realm the call returns false and sends nothing,
    // whether or not a patcher runs.
    EXPECT_FALSE(alone.ForwardRealmAndCharacter(m_map));  // no patcher either

    StartPatcher();
    EXPECT_FALSE(alone.ForwardRealmAndCharacter(m_map));
    EXPECT_TRUE(Messages().empty());
    EXPECT_FALSE(alone.IsHandedOver());
}

TEST_F(GameHandOverTest, TheRestartIsOfferedOnlyForTheGameThatMayRestart)
{
    struct Row {
        const char* name;
        std::vector<std::pair<std::u16string, std::u16string>> properties;
        std::vector<std::pair<std::u16string, std::u16string>> settings;
        bool patcher;
        bool expected;
    };
    // ApplicationName must be exactly Vesk_Client, and only a lowercase "false" for Restartable
    // blocks the restart. Reports must go to the server and not be kept locally. While patching,
    // the patcher has to be running.
    const Row rows[] = {
        {"the game", {{u"ApplicationName", u"Vesk_Client"}}, {}, false, true},
        {"name in other case", {{u"ApplicationName", u"vesk_client"}}, {}, false, false},
        {"the patcher crashed", {{u"ApplicationName", u"VeskPatch"}}, {}, false, false},
        {"ending", {{u"ApplicationName", u"Vesk_Client"}, {u"AppState", u"Shutdown"}}, {}, false, false},
        {"not restartable", {{u"ApplicationName", u"Vesk_Client"}, {u"Restartable", u"false"}}, {}, false, false},
        {"restartable False is not false",
         {{u"ApplicationName", u"Vesk_Client"}, {u"Restartable", u"False"}},
         {},
         false,
         true},
        {"no server", {{u"ApplicationName", u"Vesk_Client"}}, {{u"ReportCrashDumpToServer", u"False"}}, false, false},
        {"kept locally", {{u"ApplicationName", u"Vesk_Client"}}, {{u"SaveCrashDumpLocally", u"True"}}, false, false},
        {"patched", {{u"ApplicationName", u"Vesk_Client"}, {u"DownloadState", u"PatchSucceeded"}}, {}, false, true},
        {"patching, no patcher",
         {{u"ApplicationName", u"Vesk_Client"}, {u"DownloadState", u"Patching"}},
         {},
         false,
         false},
        {"patching, the patcher runs",
         {{u"ApplicationName", u"Vesk_Client"}, {u"DownloadState", u"Patching"}},
         {},
         true,
         true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.patcher) {
            StartPatcher();
        }
        PropertyMap map;
        for (const auto& [key, value] : row.properties) {
            map.Set(key, value);
        }
        for (const auto& [key, value] : row.settings) {
            map.GetGameConfig().SetValue(u"CrashDump", key, value);
        }
        // Each row builds a fresh map, so only the settings and properties of that row count.
        EXPECT_EQ(row.expected, GameHandOver::CanRestartGame(map));
        // The patcher is stopped after each row, so the next row starts without one registered.
        StopPatcher();
    }
}

}  // namespace
}  // namespace ZEL
