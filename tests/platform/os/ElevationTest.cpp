// The elevated start with real processes: the helper that a setting names (none for root by
// default), the program started through it as an argument vector, and a refusal of the helper
// read as "declined" while the program's own exit codes are passed on.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "os/Elevation.h"
#include "os/Wait.h"
#include "support/TempFolder.h"

namespace ZEL::os {
namespace {

// Each test gets its own m_folder, so script names such as "helper" or "refusing" never clash
// between tests.
class Elevation : public testing::Test {
protected:
    // An executable shell script in the test's folder.
    std::string Script(const std::string& name, const std::string& body)
    {
        const std::string path = m_folder.Write(name, "#!/bin/sh\n" + body);
        // Mode 0755 adds the execute bit, without which neither the helper nor exec could start
        // the script.
        std::filesystem::permissions(path, std::filesystem::perms(0755));
        return path;
    }

    // Waits for the started process to end.
    static ElevatedExit Finish(ElevatedProcess& process)
    {
        ElevatedExit exit;
        // Allows up to 60 seconds for the single handle; 0 is the index of the signalled handle,
        // so anything else means a timeout or a failure. The handle is closed only after
        // GetElevatedExit has read the exit from it.
        EXPECT_EQ(0, WaitForAny(&process.process, 1, 60.0f));
        EXPECT_TRUE(GetElevatedExit(process, exit));
        CloseHandle(process.process);
        return exit;
    }

    test::TempFolder m_folder;
};

TEST_F(Elevation, HelperComesFromTheSettingElsePkexecUnlessRoot)
{
    // With no setting, a non-root effective user gets pkexec and root gets "" (no helper). An
    // empty setting also gives no helper, whoever runs it, and a set path comes back unchanged.
    EXPECT_EQ(::geteuid() == 0 ? "" : "pkexec", ResolveElevationHelper(std::nullopt));
    EXPECT_EQ("", ResolveElevationHelper(std::string()));
    EXPECT_EQ("/usr/bin/other-helper", ResolveElevationHelper(std::string("/usr/bin/other-helper")));
}

TEST_F(Elevation, ProgramRunsThroughTheHelperWithItsArgumentsAsTheyAre)
{
    // The helper appends one line to "$0.log" and then execs the program with all its arguments,
    // so the log shows that the helper ran exactly once.
    const std::string helper = Script("helper", "echo helper >> \"$0.log\"\nexec \"$@\"\n");
    // Each argument is written in brackets on its own line, which makes the empty argument show as
    // "[]". Exit code 3 checks that the program's own code is passed on, not the helper's.
    const std::string program = Script("program", "for a in \"$@\"; do echo \"[$a]\"; done > \"$0.args\"\nexit 3\n");
    ElevatedProcess process;
    ASSERT_EQ(0, StartElevated({program, "/quiet", "a b", "$HOME;x", ""}, helper, process));
    EXPECT_TRUE(process.throughHelper);
    const ElevatedExit exit = Finish(process);
    EXPECT_FALSE(exit.declined);
    EXPECT_EQ(3, exit.code);
    EXPECT_EQ("[/quiet]\n[a b]\n[$HOME;x]\n[]\n", test::TempFolder::Read(program + ".args"));
    EXPECT_EQ("helper\n", test::TempFolder::Read(helper + ".log"));
}

TEST_F(Elevation, RefusalOfTheHelperReadsAsDeclined)
{
    struct Row {
        const char* name;
        int helperExit;
        bool throughHelper;
        bool declined;
    };
    // Exit codes 126 and 127 from a helper count as declined, while 1 is passed on as an ordinary
    // code. For "no helper", 126 comes from the program itself and is not declined; every row
    // still reports the code.
    for (const Row& row : {Row{"dismissed", 126, true, true}, Row{"not authorised", 127, true, true},
                           Row{"other failure", 1, true, false}, Row{"no helper", 126, false, false}}) {
        const std::string helper = Script("refusing", "exit " + std::to_string(row.helperExit) + "\n");
        const std::string program = row.throughHelper ? Script("never", "touch \"$0.ran\"\n") : helper;
        ElevatedProcess process;
        ASSERT_EQ(0, StartElevated({program}, row.throughHelper ? helper : "", process)) << row.name;
        const ElevatedExit exit = Finish(process);
        EXPECT_EQ(row.declined, exit.declined) << row.name;
        EXPECT_EQ(row.helperExit, exit.code) << row.name;
        EXPECT_FALSE(std::filesystem::exists(program + ".ran")) << row.name;
    }
}

TEST_F(Elevation, MissingHelperOrProgramFailsTheStart)
{
    ElevatedProcess process;
    // A missing helper fails the start with ENOENT and leaves the handle null. A missing program
    // run without a helper also gives ENOENT, and an empty argument vector gives EINVAL.
    EXPECT_EQ(ENOENT, StartElevated({"/bin/true"}, m_folder / "no-helper", process));
    EXPECT_EQ(kNullHandle, process.process);
    EXPECT_EQ(ENOENT, StartElevated({m_folder / "no-program"}, "", process));
    EXPECT_EQ(EINVAL, StartElevated({}, "", process));
}

}  // namespace
}  // namespace ZEL::os
