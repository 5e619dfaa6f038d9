// Every program of the suite started as a real process with a command line a person might type:
// "--help" prints its usage on standard output and ends with 0; an option it does not know or a
// malformed number is named in one line on standard error and ends with 2. Where the program's
// arguments are not all its own to judge (the launcher's and the installer's words for others,
// the reporter's host options), the usage is printed for "--help" as the first argument and other
// words keep their meaning. Either way nothing is written and no server is asked: each program
// runs with its home, settings, data, state and temporary folders in a sandbox that must stay
// empty, its working folder and output folders inside it, and addresses on the loopback test
// server.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/ChildProcess.h"
#include "support/CodeSigning.h"
#include "support/TempFolder.h"
#include "support/TestServer.h"

namespace ZEL {
namespace {

using test::TempFolder;

struct Row {
    const char* name;
    const char* program;                 // a key of Programs::Path
    std::vector<std::string> arguments;  // "{sandbox}" and "{config}" stand for paths
    int exit;
    const char* usage;  // the program's name when the usage is printed, else empty
    std::string error;  // the whole standard error
};

// The programs, updraft as a copy whose download address names the test server (it saves the
// package beside itself), and a depot configuration whose server is the test server.
class Programs {
public:
    Programs()
    {
        std::filesystem::create_directories(m_served.Path() / "patcher/public/live");
        const std::string updraft = m_updraftFolder / "updraft";
        std::filesystem::copy_file(ZEL_UPDRAFT, updraft);
        const std::string address = m_files.Write("address", m_server.HttpsUrl(kPackage));
        m_ready = test::RunProgram({ZEL_OBJCOPY, "--update-section", ".vesk.rsrc.103=" + address, updraft}) == 0;
        m_config = m_files.Write("depot.xml", "<Config><Depots><Demo Name=\"Demo\"><RemoteUrl>" +
                                                  m_server.HttpUrl("/demo/") + "</RemoteUrl><LocalDir>" +
                                                  (m_files / "install") + "</LocalDir></Demo></Depots></Config>");
    }

    bool Ready() const { return m_ready; }
    std::string Path(const std::string& key) const
    {
        if (key == "updraft")
            return m_updraftFolder / "updraft";
        const std::pair<const char*, const char*> programs[] = {
            {"veskpatch", ZEL_VESKPATCH},
            {"veskinstall", ZEL_VESKINSTALL},
            {"devicescout", ZEL_DEVICESCOUT},
            {"veskerrorhandler", ZEL_VESKERRORHANDLER},
            {"cinder-patch", ZEL_CINDER_PATCH},
            {"cinder-mkserver", ZEL_CINDER_MKSERVER},
            {"cinder-mkstream", ZEL_CINDER_MKSTREAM},
        };
        for (const auto& [name, path] : programs)
            if (key == name)
                return path;
        return std::string();
    }
    const std::string& Config() const { return m_config; }
    const std::filesystem::path& UpdraftFolder() const { return m_updraftFolder.Path(); }
    std::vector<test::ServerRequest> Requests() const { return m_server.Requests(); }

    static constexpr const char* kPackage = "/patcher/public/live/vesk-live.exe";

private:
    TempFolder m_served, m_updraftFolder, m_files;
    test::TestServer m_server{m_served.Path().string()};
    std::string m_config;
    bool m_ready = false;
};

class ProgramCommandLines : public testing::TestWithParam<Row> {
protected:
    static void SetUpTestSuite() { s_programs = new Programs; }
    static void TearDownTestSuite()
    {
        delete s_programs;
        s_programs = nullptr;
    }
    static Programs* s_programs;
};

Programs* ProgramCommandLines::s_programs = nullptr;

// Every file and folder below the folder, as paths relative to it.
std::vector<std::string> Contents(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        names.push_back(std::filesystem::relative(entry.path(), folder).string());
    return names;
}

TEST_P(ProgramCommandLines, HelpOrOneLineErrorAndNothingWritten)
{
    const Row& row = GetParam();
    ASSERT_TRUE(s_programs->Ready());
    TempFolder sandbox;
    const std::vector<std::string> folders = {"cwd", "home", "config", "data", "state", "cache", "runtime", "tmp"};
    for (const std::string& folder : folders)
        std::filesystem::create_directories(sandbox.Path() / folder);
    std::filesystem::permissions(sandbox.Path() / "runtime", std::filesystem::perms::owner_all);

    std::vector<std::string> command = {s_programs->Path(row.program)};
    for (std::string argument : row.arguments) {
        if (argument == "{config}")
            argument = s_programs->Config();
        else if (argument.rfind("{sandbox}", 0) == 0)
            argument = (sandbox.Path() / "out").string() + argument.substr(9);
        command.push_back(argument);
    }
    // The program starts in a folder of the sandbox too (it inherits ours for the run).
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(sandbox.Path() / "cwd");
    const test::ProgramRun run = test::RunProgram(
        command, 120,
        {"HOME=" + (sandbox / "home"), "XDG_CONFIG_HOME=" + (sandbox / "config"), "XDG_DATA_HOME=" + (sandbox / "data"),
         "XDG_STATE_HOME=" + (sandbox / "state"), "XDG_CACHE_HOME=" + (sandbox / "cache"),
         "XDG_RUNTIME_DIR=" + (sandbox / "runtime"), "TMPDIR=" + (sandbox / "tmp"), "LANG=C.UTF-8", "LC_ALL="},
        nullptr);
    std::filesystem::current_path(previous);

    EXPECT_EQ(row.exit, run.exitCode);
    if (*row.usage != '\0')
        EXPECT_EQ(0u, run.out.rfind(std::string("usage: ") + row.usage, 0)) << run.out;
    else
        EXPECT_EQ("", run.out);
    EXPECT_EQ(row.error, run.err);
    std::vector<std::string> expected = folders;
    std::sort(expected.begin(), expected.end());
    std::vector<std::string> left = Contents(sandbox.Path());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(expected, left);
    EXPECT_EQ(std::vector<std::string>{"updraft"}, Contents(s_programs->UpdraftFolder()));
    EXPECT_TRUE(s_programs->Requests().empty()) << s_programs->Requests()[0].path;
}

std::string Unknown(const std::string& program, const std::string& option)
{
    return program + ": unknown option '" + option + "' (see " + program + " --help)\n";
}

std::string Error(const std::string& program, const std::string& message)
{
    return program + ": " + message + " (see " + program + " --help)\n";
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ProgramCommandLines,
    testing::Values(
        // The launcher, the installer and the reporter: usage for "--help" first.
        Row{"VeskpatchHelp", "veskpatch", {"--help"}, 0, "veskpatch", ""},
        Row{"VeskinstallHelp", "veskinstall", {"--help"}, 0, "veskinstall", ""},
        Row{"VeskerrorhandlerHelp", "veskerrorhandler", {"--help"}, 0, "veskerrorhandler", ""},
        // The reporter skips what is not one of its options and, without "-pid", ends at once.
        Row{"VeskerrorhandlerSkipsWhatIsNotItsOption", "veskerrorhandler", {"--bogus", "-attach"}, 0, "", ""},
        // The self-updater: its arguments are a version unless a word is an option.
        Row{"UpdraftHelp", "updraft", {"--help"}, 0, "updraft", ""},
        Row{"UpdraftUnknownOption", "updraft", {"2.0", "--bogus"}, 2, "", Unknown("updraft", "--bogus")},
        // The benchmark takes no arguments at all.
        Row{"DevicescoutHelp", "devicescout", {"--help"}, 0, "devicescout", ""},
        Row{"DevicescoutUnknownOption", "devicescout", {"--bogus"}, 2, "", Unknown("devicescout", "--bogus")},
        Row{"DevicescoutOperand", "devicescout", {"now"}, 2, "", Error("devicescout", "takes no arguments, not 'now'")},
        // The engine's and the tests' tools.
        Row{"CinderPatchHelp", "cinder-patch", {"--help"}, 0, "cinder-patch", ""},
        Row{"CinderPatchUnknownOption",
            "cinder-patch",
            {"--depott", "Demo", "{config}"},
            2,
            "",
            Unknown("cinder-patch", "--depott")},
        Row{"CinderPatchMissingValue",
            "cinder-patch",
            {"{config}", "--depot"},
            2,
            "",
            Error("cinder-patch", "option '--depot' needs a value")},
        Row{"CinderPatchNoConfiguration",
            "cinder-patch",
            {"--verbose"},
            2,
            "",
            Error("cinder-patch", "takes one depot configuration, not 0")},
        Row{"CinderMkserverHelp", "cinder-mkserver", {"--help"}, 0, "cinder-mkserver", ""},
        Row{"CinderMkserverUnknownOption",
            "cinder-mkserver",
            {"--lzma", "{sandbox}/old", "1.0", "{sandbox}/new", "2.0", "{sandbox}/server"},
            2,
            "",
            Unknown("cinder-mkserver", "--lzma")},
        Row{"CinderMkserverTooFewOperands",
            "cinder-mkserver",
            {"{sandbox}/old", "1.0", "{sandbox}/new"},
            2,
            "",
            Error("cinder-mkserver", "takes OLD_DIR OLD_VERSION NEW_DIR NEW_VERSION SERVER_DIR, not 3 operands")},
        Row{"CinderMkstreamHelp", "cinder-mkstream", {"--help"}, 0, "cinder-mkstream", ""},
        Row{"CinderMkstreamMalformedNumber",
            "cinder-mkstream",
            {"--paks", "abc", "{sandbox}"},
            2,
            "",
            Error("cinder-mkstream", "option '--paks' takes a whole number up to 4294967295, not 'abc'")},
        Row{"CinderMkstreamNegativeNumber",
            "cinder-mkstream",
            {"--seed", "-1", "{sandbox}"},
            2,
            "",
            Error("cinder-mkstream", "option '--seed' takes a whole number up to 18446744073709551615, not '-1'")},
        Row{"CinderMkstreamUnknownForm",
            "cinder-mkstream",
            {"--pak-form", "gzip", "{sandbox}"},
            2,
            "",
            Error("cinder-mkstream", "option '--pak-form' takes plain, zlib or lzma2, not 'gzip'")},
        Row{"CinderMkstreamUnknownOption",
            "cinder-mkstream",
            {"--pakz", "2", "{sandbox}"},
            2,
            "",
            Unknown("cinder-mkstream", "--pakz")}),
    [](const testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ZEL
