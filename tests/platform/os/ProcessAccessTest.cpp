#include <gtest/gtest.h>
#include <sys/prctl.h>

#include "os/ProcessAccess.h"

namespace {

// A process that was made non-dumpable (as the kernel does when its credentials change, e.g.
// an elevated worker) is dumpable again afterwards, so that a same-user peer may open its
// descriptors through /proc.
TEST(ProcessAccess, MakesTheProcessDumpableAgain)
{
    ASSERT_EQ(0, prctl(PR_SET_DUMPABLE, 0, 0, 0, 0));
    EXPECT_EQ(0, prctl(PR_GET_DUMPABLE, 0, 0, 0, 0));
    EXPECT_EQ(0, ZEL::os::AllowSameUserHandleAccess());
    EXPECT_EQ(1, prctl(PR_GET_DUMPABLE, 0, 0, 0, 0));
}

}  // namespace
