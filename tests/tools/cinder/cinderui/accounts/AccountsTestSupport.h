#pragma once
// What the sign-in tests share: an application object (offscreen), and a fixture with its own
// per-user folders (XDG_CONFIG_HOME), a launcher settings file that trusts the test CA, the
// message boxes answered and recorded, and the loopback server of the stand-in services.
#include "cinder/cinderui/shell/MessageBoxes.h"
#include "support/TempFolder.h"
#include "support/TestServer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace ZEL::test {

// Made on first use; lives until the process ends.
void EnsureAccountsApplication();

class AccountsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    static TestServer& Server() { return *s_server; }
    // "[Patcher]" values of the launcher settings file, as text.
    void SetPatcherSetting(const std::string& key, const std::string& value);
    std::string PatcherSetting(const std::string& key) const;
    const TempFolder& Folder() const { return m_folder; }

    std::vector<MessageBoxRecord> m_boxes;

private:
    static std::unique_ptr<TempFolder> s_root;
    static std::unique_ptr<TestServer> s_server;
    TempFolder m_folder;
    std::string m_savedConfigHome;
    bool m_hadConfigHome = false;
};

}  // namespace ZEL::test
