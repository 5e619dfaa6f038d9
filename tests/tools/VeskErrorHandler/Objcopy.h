#pragma once
// Runs objcopy on a copied program, for the tests that change its resource sections.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <sys/wait.h>

#include "os/Process.h"

namespace ZEL::test {

inline ::testing::AssertionResult Objcopy(const std::vector<std::string>& arguments)
{
    std::vector<std::string> command = {ZEL_OBJCOPY};
    command.insert(command.end(), arguments.begin(), arguments.end());
    uint32_t pid = 0;
    int status = 0;
    if (!os::StartProcess(ZEL_OBJCOPY, command, pid) ||
        ::waitpid(static_cast<pid_t>(pid), &status, 0) != static_cast<pid_t>(pid)) {
        return ::testing::AssertionFailure() << "objcopy did not run";
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return ::testing::AssertionFailure() << "objcopy failed";
    }
    return ::testing::AssertionSuccess();
}

}  // namespace ZEL::test
