// The main of every GoogleTest executable of the project: GoogleTest's own, started in an
// environment that holds nothing of the shell's ways out of the machine nor its language, and
// with a session runtime folder of its own.
#include <gmock/gmock.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include <unistd.h>

namespace {

// The exit code of a run whose every test skipped.
constexpr int kAllSkipped = 77;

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

// Nor is the language of whoever runs the tests theirs: a window that would speak German to a
// German runner is tested in English unless a test names the language it wants. Qt reads the
// language while the program loads, before main: true when a variable was changed, and the
// program must start again for Qt to see it.
bool LeaveTheRunnersLanguage()
{
    bool changed = false;
    for (const char* name :
         {"LC_ALL", "LC_MESSAGES", "LC_CTYPE", "LC_NUMERIC", "LC_TIME", "LC_COLLATE", "LC_MONETARY", "LANGUAGE"}) {
        if (std::getenv(name) != nullptr) {
            ::unsetenv(name);
            changed = true;
        }
    }
    const char* lang = std::getenv("LANG");
    if (lang != nullptr && std::strcmp(lang, "C") != 0 && std::strcmp(lang, "C.UTF-8") != 0 &&
        std::strcmp(lang, "POSIX") != 0) {
        ::setenv("LANG", "C.UTF-8", 1);
        changed = true;
    }
    return changed;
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
    if (LeaveTheRunnersLanguage())
        ::execv("/proc/self/exe", argv);  // Qt has read the language before main; on failure, go on
    const std::filesystem::path runtime = MakeRuntimeFolder();
    ::testing::InitGoogleMock(&argc, argv);
    int result = RUN_ALL_TESTS();
    // A run whose every test skipped (one that needs an X display, in a run without one) says so
    // with the skip code CTest knows (SKIP_RETURN_CODE), instead of passing.
    const ::testing::UnitTest& run = *::testing::UnitTest::GetInstance();
    if (result == 0 && run.skipped_test_count() > 0 && run.successful_test_count() == 0 && run.failed_test_count() == 0)
        result = kAllSkipped;
    if (!runtime.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(runtime, ignored);
    }
    return result;
}
