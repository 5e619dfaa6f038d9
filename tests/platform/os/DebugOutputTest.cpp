// Debug output from real processes: each child's standard error is a pipe the test reads to its
// end, so what a reader of the program's output sees is exactly what the test sees.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "os/DebugOutput.h"

namespace ZEL::os {
namespace {

// Starts `count` children with their standard error on one pipe, each running `body` with its
// number, and returns everything they wrote once all have ended.
std::string RunChildren(int count, const std::function<void(int)>& body)
{
    int fds[2];
    if (::pipe(fds) != 0) {
        ADD_FAILURE() << "pipe";
        return {};
    }
    std::vector<pid_t> children;
    for (int i = 0; i < count; ++i) {
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(fds[0]);
            ::dup2(fds[1], STDERR_FILENO);
            ::close(fds[1]);
            body(i);
            ::_exit(0);
        }
        EXPECT_GT(child, 0);
        if (child > 0)
            children.push_back(child);
    }
    ::close(fds[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t got; (got = ::read(fds[0], buffer, sizeof buffer)) != 0;) {
        if (got > 0)
            text.append(buffer, static_cast<size_t>(got));
        else if (errno != EINTR)
            break;
    }
    ::close(fds[0]);
    for (pid_t child : children) {
        int status = 0;
        EXPECT_EQ(child, ::waitpid(child, &status, 0));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    return text;
}

struct LineCase {
    const char* text;
    const char* written;
};

// Each call is one finished line: the next output starts on a line of its own, whether the text
// ended its line or not.
TEST(DebugOutput, EveryCallEndsItsLine)
{
    static const LineCase kCases[] = {
        {"no line end", "no line end\n"},
        {"its own line end\n", "its own line end\n"},
        {"two\nlines", "two\nlines\n"},
        {"", "\n"},
    };
    for (const LineCase& row : kCases) {
        const std::string out = RunChildren(1, [&row](int) {
            WriteDebugOutput(row.text);
            WriteDebugOutput("next");
        });
        EXPECT_EQ(std::string(row.written) + "next\n", out) << '"' << row.text << '"';
    }
}

// Lines of several processes on one standard error, none of them ending its text with a line
// end: each line arrives whole, its line end with it.
TEST(DebugOutput, LinesOfProcessesWritingAtOnceStayWhole)
{
    constexpr int kProcesses = 4;
    constexpr int kLines = 300;
    const std::string out = RunChildren(kProcesses, [](int number) {
        for (int line = 0; line < kLines; ++line)
            WriteDebugOutput("process " + std::to_string(number) + " line " + std::to_string(line) + " " +
                             std::string(200, static_cast<char>('a' + number)));
    });
    std::map<int, int> next;
    std::istringstream lines(out);
    int count = 0;
    for (std::string line; std::getline(lines, line); ++count) {
        const std::string shown = line.substr(0, 300);  // a run-on line holds them all
        int number = -1;
        int index = -1;
        char filler[2] = {};
        ASSERT_EQ(3, std::sscanf(line.c_str(), "process %d line %d %1s", &number, &index, filler)) << shown;
        ASSERT_TRUE(number >= 0 && number < kProcesses) << shown;
        ASSERT_EQ(line.size(), line.find(' ', 16) + 201) << shown;
        EXPECT_EQ(line.substr(line.size() - 200), std::string(200, static_cast<char>('a' + number))) << shown;
        EXPECT_EQ(next[number]++, index) << shown;
    }
    EXPECT_EQ(kProcesses * kLines, count);
    ASSERT_FALSE(out.empty());
    EXPECT_EQ('\n', out.back());
}

}  // namespace
}  // namespace ZEL::os
