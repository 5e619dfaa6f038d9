#include "os/SharedMemory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "os/Process.h"

namespace ZEL::os {
namespace {

TEST(SharedMemory, MappingOpenedByHandleValueSharesItsBytes)
{
    EXPECT_EQ(65536u, GetAllocationGranularity());
    Handle mapping = CreateSharedMemory(65536);
    ASSERT_NE(kNullHandle, mapping);
    EXPECT_NE(0, ::fcntl(mapping, F_GETFD) & FD_CLOEXEC);
    auto* view = static_cast<uint8_t*>(MapSharedMemory(mapping, 65536));
    ASSERT_NE(nullptr, view);
    EXPECT_EQ(0, view[65535]);

    size_t size = 0;
    Handle other = OpenSharedMemoryOfProcess(GetCurrentProcessId(), static_cast<uint32_t>(mapping), size);
    ASSERT_NE(kNullHandle, other);
    EXPECT_EQ(65536u, size);
    auto* otherView = static_cast<uint8_t*>(MapSharedMemory(other, size));
    view[100] = 42;
    EXPECT_EQ(42, otherView[100]);

    // Nobody can shrink it under a view, not even through the reopened handle.
    EXPECT_NE(0, ::ftruncate(other, 4096));
    EXPECT_NE(0, ::ftruncate(mapping, 4096));

    UnmapSharedMemory(otherView, size);
    UnmapSharedMemory(view, 65536);
    CloseHandle(other);
    CloseHandle(mapping);
}

TEST(SharedMemory, OnlySealedMemfdsOpenAsMappings)
{
    size_t size = 0;
    int pipeEnds[2];
    ASSERT_EQ(0, ::pipe2(pipeEnds, O_CLOEXEC));
    EXPECT_EQ(kNullHandle, OpenSharedMemoryOfProcess(GetCurrentProcessId(), static_cast<uint32_t>(pipeEnds[0]), size));
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);

    int unsealed = ::memfd_create("unsealed", MFD_CLOEXEC);
    ASSERT_EQ(0, ::ftruncate(unsealed, 65536));
    EXPECT_EQ(kNullHandle, OpenSharedMemoryOfProcess(GetCurrentProcessId(), static_cast<uint32_t>(unsealed), size));
    ::close(unsealed);

    EXPECT_EQ(kNullHandle, OpenSharedMemoryOfProcess(GetCurrentProcessId(), 1u << 30, size));
    EXPECT_EQ(kNullHandle, CreateSharedMemory(0));
}

TEST(SharedMemory, NamedSectionIsPrivateReplacesAStaleOneAndCanBeProtected)
{
    const std::string name = "zel-os-test-" + std::to_string(GetCurrentProcessId());
    Handle stale = CreateNamedSharedMemory(name.c_str(), 4096);
    ASSERT_NE(kNullHandle, stale);
    CloseHandle(stale);

    Handle section = CreateNamedSharedMemory(name.c_str(), 8192);
    ASSERT_NE(kNullHandle, section);
    struct stat st;
    ASSERT_EQ(0, ::fstat(section, &st));
    EXPECT_EQ(0600u, st.st_mode & 0777);
    auto* view = static_cast<uint8_t*>(MapNamedSharedMemory(section, 8192, false));
    ASSERT_NE(nullptr, view);
    view[0] = 7;
    EXPECT_TRUE(ProtectSharedMemory(view, 8192, true));
    EXPECT_TRUE(ProtectSharedMemory(view, 8192, false));
    view[1] = 8;

    size_t size = 0;
    Handle reader = OpenNamedSharedMemory(name.c_str(), true, size);
    ASSERT_NE(kNullHandle, reader);
    EXPECT_EQ(8192u, size);  // the new section, not the stale one
    const auto* readView = static_cast<const uint8_t*>(MapNamedSharedMemory(reader, size, true));
    ASSERT_NE(nullptr, readView);
    EXPECT_EQ(7, readView[0]);
    EXPECT_EQ(8, readView[1]);

    EXPECT_TRUE(RemoveNamedSharedMemory(name.c_str()));
    Handle gone = OpenNamedSharedMemory(name.c_str(), true, size);
    EXPECT_EQ(kNullHandle, gone);
    EXPECT_EQ(7, readView[0]);  // views outlive the name

    UnmapSharedMemory(const_cast<uint8_t*>(readView), 8192);
    UnmapSharedMemory(view, 8192);
    CloseHandle(reader);
    CloseHandle(section);
}

// The sections of ended processes go, those of running ones and other names stay.
TEST(SharedMemory, SectionsOfEndedProcessesAreRemoved)
{
    const std::string prefix = "zel-os-test-sweep-" + std::to_string(GetCurrentProcessId()) + "-";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::_exit(0);
    }
    ASSERT_EQ(child, ::waitpid(child, nullptr, 0));
    const std::string names[] = {
        prefix + std::to_string(child),                  // ended
        prefix + std::to_string(GetCurrentProcessId()),  // running
        prefix + "1",                                    // running (init)
        prefix + "x" + std::to_string(child),            // not a process id
    };
    for (const std::string& name : names) {
        Handle made = CreateNamedSharedMemory(name.c_str(), 4096);
        EXPECT_NE(kNullHandle, made) << name;
        CloseHandle(made);
    }
    EXPECT_EQ(1, RemoveNamedSharedMemoryOfEndedProcesses(prefix.c_str()));
    for (const std::string& name : names) {
        size_t size = 0;
        Handle left = OpenNamedSharedMemory(name.c_str(), true, size);
        EXPECT_EQ(name != names[0], left != kNullHandle) << name;
        CloseHandle(left);
        RemoveNamedSharedMemory(name.c_str());
    }
}

}  // namespace
}  // namespace ZEL::os
