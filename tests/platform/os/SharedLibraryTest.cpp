#include "os/SharedLibrary.h"

#include <gtest/gtest.h>

#include <string>

namespace ZEL::os {
namespace {

TEST(SharedLibrary, LoadableAndLoadedLibraries)
{
    EXPECT_TRUE(CanLoadLibrary("libc.so.6"));
    EXPECT_FALSE(CanLoadLibrary("libzel-no-such-library.so.1"));

    std::string path;
    // This test program is C++: the C++ runtime is loaded, from the system's library folder.
    ASSERT_TRUE(GetLoadedLibraryPath("libstdc++.so.6", path));
    EXPECT_EQ('/', path[0]);
    EXPECT_NE(std::string::npos, path.find("libstdc++.so.6"));
    EXPECT_FALSE(GetLoadedLibraryPath("libzel-no-such-library.so.1", path));
    EXPECT_TRUE(path.empty());
}

}  // namespace
}  // namespace ZEL::os
