// The main of every GoogleTest executable of the project: GoogleTest's own, started in an
// environment that holds nothing of the shell's ways out of the machine, and with a session
// runtime folder of its own.
#include <gmock/gmock.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

// A runtime folder as a login session has one (private to its owner), for this process and the
// programs it starts. The session's own holds what the player's running programs keep there (the
// instance registry, window sockets, the session bus): a test must neither see nor disturb them,
// nor should two test processes see each other's.
std::filesystem::path MakeRuntimeFolder()
{
    std::error_code error;
    std::filesystem::path base = std::filesystem::temp_directory_path(error);
    if (error)
        base = "/tmp";
    std::string pattern = (base / "zel-test-run-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        return {};
    ::setenv("XDG_RUNTIME_DIR", pattern.c_str(), 1);
    return pattern;
}

}  // namespace

int main(int argc, char** argv)
{
    // The proxy and the desktop's session bus of whoever runs the tests are not the tests': a
    // test that goes through a proxy names its own, and one that needs a bus starts one. A proxy
    // left in would carry the requests meant for the loopback test server away from it.
    for (const char* name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY",
                             "no_proxy", "NO_PROXY", "DBUS_SESSION_BUS_ADDRESS"})
        ::unsetenv(name);
    const std::filesystem::path runtime = MakeRuntimeFolder();
    ::testing::InitGoogleMock(&argc, argv);
    const int result = RUN_ALL_TESTS();
    if (!runtime.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(runtime, ignored);
    }
    return result;
}
