#pragma once
// A game folder for the publisher launcher tests: the stand-in program installed as the Vantel
// stop tool and launcher, the folder made the current folder for the test, the stand-ins'
// record file named in the environment, and the process-wide Vantel state fresh.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/TempFolder.h"

namespace ZEL::test {

class PublisherFolder : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    void RemoveStandIn(const char* relative);
    // The recorded lines once there are `count` of them (sorted: the two programs run at once),
    // each split at its tabs; what there is after a generous deadline otherwise.
    std::vector<std::vector<std::string>> WaitForRecords(size_t count);
    // What the launcher's stand-in records when the patcher (this test program) starts it.
    static std::vector<std::string> ExpectedLauncherRecord();

    TempFolder m_folder;
    std::filesystem::path m_previous;
    std::string m_record;
};

}  // namespace ZEL::test
