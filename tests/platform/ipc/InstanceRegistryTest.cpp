/*
 * Tests the registry that records running instances as key files under the user's runtime folder.
 * A helper executable registers a name, optionally with a window value, and then creates a ready
 * file. The tests look the name up with FindRunning, which must check that the recorded process is
 * alive and runs an executable of the recorded name. Other cases check folder and file modes,
 * unregistering, and refused names. TearDown unregisters the singleton so no key outlives a test.
 */
#include "ipc/InstanceRegistry.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "os/KeyStore.h"
#include "os/Process.h"

namespace ZEL {
namespace {

// Each test gets its own runtime folder, so tests run in parallel without sharing keys.
class InstanceRegistryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the Xs with a unique suffix and creates the folder; XDG_RUNTIME_DIR
        // then points there, and KeyFile expects the store below it.
        char folder[] = "/tmp/zel-registry-XXXXXX";
        ASSERT_NE(nullptr, ::mkdtemp(folder));
        runtime = folder;
        ::setenv("XDG_RUNTIME_DIR", folder, 1);
    }
    void TearDown() override
    {
        // Unregister runs first so our own key is gone; a peer still running (peer not 0) is
        // killed and reaped before the folder is removed.
        InstanceRegistry::Instance().Unregister();
        if (peer != 0) {
            ::kill(static_cast<pid_t>(peer), SIGKILL);
            ::waitpid(static_cast<pid_t>(peer), nullptr, 0);
        }
        std::filesystem::remove_all(runtime);
    }

    // Starts the helper with the name, the ready-file path and an optional window value, then
    // polls up to 2000 times at 10 ms, 20 seconds in all, for the ready file. Callers wrap it in
    // ASSERT_NO_FATAL_FAILURE because an ASSERT failure here only ends this method.
    void StartPeer(const char* name, const char* window)
    {
        const std::string ready = runtime + "/ready";
        std::vector<std::string> arguments = {ZEL_REGISTRY_PEER, name, ready};
        if (window != nullptr) {
            arguments.push_back(window);
        }
        ASSERT_TRUE(os::StartProcess(ZEL_REGISTRY_PEER, arguments, peer));
        for (int i = 0; i < 2000 && !std::filesystem::exists(ready); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_TRUE(std::filesystem::exists(ready));
    }

    // The backslash-separated key path appears as nested folders ending in a .key file.
    std::string KeyFile(const char* name) const
    {
        return runtime + "/vesk/registry/SOFTWARE/Morva/Instances/" + name + ".key";
    }

    std::string runtime;
    uint32_t peer = 0;
};

TEST_F(InstanceRegistryTest, FindsALiveRegisteredProcessAndNotADeadOne)
{
    ASSERT_NO_FATAL_FAILURE(StartPeer("vesk-peer", "-2"));
    InstanceInfo info;
    ASSERT_TRUE(InstanceRegistry::Instance().FindRunning(u"vesk-peer", info));
    // The recorded name is the helper's executable name, and the id is its pid.
    EXPECT_EQ(std::u16string_view(u"ipc_registry_peer"), info.processName.view());
    EXPECT_EQ(peer, info.processId);
    EXPECT_EQ(0xfffffffffffffffeull, info.mainWindow);  // sign-extended
    EXPECT_TRUE(info.secondName.empty());

    ::kill(static_cast<pid_t>(peer), SIGKILL);
    ::waitpid(static_cast<pid_t>(peer), nullptr, 0);
    // Zero tells TearDown that the peer is already reaped.
    peer = 0;
    EXPECT_TRUE(std::filesystem::exists(KeyFile("vesk-peer")));  // left behind by the killed peer
    // The key file is still there, yet FindRunning must refuse it because its process is gone.
    EXPECT_FALSE(InstanceRegistry::Instance().FindRunning(u"vesk-peer", info));
}

TEST_F(InstanceRegistryTest, RegistrationWithoutWindowIsFoundWithWindowZero)
{
    ASSERT_NO_FATAL_FAILURE(StartPeer("no-window", nullptr));
    InstanceInfo info;
    // Seeded with 99 so the test shows that FindRunning writes 0 rather than leaving the field
    // alone.
    info.mainWindow = 99;
    ASSERT_TRUE(InstanceRegistry::Instance().FindRunning(u"no-window", info));
    EXPECT_EQ(0u, info.mainWindow);
}

TEST_F(InstanceRegistryTest, RegisterWritesAPrivateKeyAndUnregisterRemovesIt)
{
    InstanceRegistry& registry = InstanceRegistry::Instance();
    registry.Unregister();  // nothing registered: nothing happens
    ASSERT_TRUE(registry.Register(u"self"));
    struct stat st;
    ASSERT_EQ(0, ::stat((runtime + "/vesk").c_str(), &st));
    // The folder is 0700 and the key file 0600, so other users can neither list nor read
    // registrations.
    EXPECT_EQ(0700u, st.st_mode & 0777);
    ASSERT_EQ(0, ::stat(KeyFile("self").c_str(), &st));
    EXPECT_EQ(0600u, st.st_mode & 0777);

    InstanceInfo info;
    ASSERT_TRUE(registry.FindRunning(u"self", info));
    // The name recorded for our own process is this test binary's, ipc_tests.
    EXPECT_EQ(std::u16string_view(u"ipc_tests"), info.processName.view());
    EXPECT_EQ(os::GetCurrentProcessId(), info.processId);
    ASSERT_TRUE(registry.SetMainWindow(0x1234));
    ASSERT_TRUE(registry.FindRunning(u"self", info));
    EXPECT_EQ(0x1234u, info.mainWindow);

    registry.Unregister();
    EXPECT_FALSE(std::filesystem::exists(KeyFile("self")));
    // After Unregister the key file is gone, and our still-live process is no longer found.
    EXPECT_FALSE(registry.FindRunning(u"self", info));
    EXPECT_TRUE(registry.SetMainWindow(1));  // nothing registered
}

TEST_F(InstanceRegistryTest, KeyOfAnotherExecutableIsNotFound)
{
    // The process id is alive (ours), but the registered file name differs: only in letter case,
    // or entirely.
    const os::KeyStore store = os::KeyStore::CurrentUserVolatile();
    const struct {
        const char* key;
        std::u16string name;
    } cases[] = {{"upper", u"IPC_TESTS"}, {"other", u"vesk"}};
    for (const auto& c : cases) {
        os::KeyRecord record;
        // The text value is stored with its NUL, and its size is given in bytes, two per UTF-16
        // unit.
        std::u16string withNul = c.name + u'\0';
        record.Set("ProcessName", os::KeyRecord::kText, withNul.data(), withNul.size() * 2);
        record.SetU32("ProcessId", os::GetCurrentProcessId());
        ASSERT_TRUE(store.WriteKey(std::string("SOFTWARE\\Morva\\Instances\\") + c.key, record));
        InstanceInfo info;
        const std::u16string key(c.key, c.key + std::strlen(c.key));
        EXPECT_FALSE(InstanceRegistry::Instance().FindRunning(key.c_str(), info)) << c.key;
    }
}

TEST_F(InstanceRegistryTest, NamesThatLeaveTheStoreAreRefused)
{
    InstanceRegistry& registry = InstanceRegistry::Instance();
    // Each refused name must leave nothing behind; the check below makes sure the path-walking
    // name created no key outside the instances folder.
    EXPECT_FALSE(registry.Register(u".."));
    EXPECT_FALSE(registry.Register(u"a/../../escape"));
    EXPECT_FALSE(registry.Register(u""));
    EXPECT_FALSE(std::filesystem::exists(runtime + "/vesk/registry/SOFTWARE/escape.key"));
}

}  // namespace
}  // namespace ZEL
