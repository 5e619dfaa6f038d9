/*
 * Checks that constructing a PatchResultInfo sets only the result code and leaves the other
 * checked fields zero or empty, and that assignment copies the fields and the values map together.
 */
#include "cinder/types/PatchResultInfo.h"

#include <gtest/gtest.h>

namespace {

TEST(PatchResultInfoTest, ConstructionSetsTheCodeAndCopiesAreWhole)
{
    PatchResultInfo fresh(11);
    EXPECT_EQ(fresh.resultCode, 11);
    EXPECT_EQ(fresh.errorCode, 0);
    EXPECT_TRUE(fresh.errorMessage.empty());
    EXPECT_EQ(fresh.downloadedSize, 0u);
    EXPECT_EQ(fresh.values.size(), 0u);

    PatchResultInfo filled(104);
    filled.errorMessage = "not found";
    filled.errorUrl = "http://127.0.0.1/x";
    filled.httpStatus = 404;
    filled.downloadSpeed = 1.5f;
    filled.values[zel::string("paks")] = zel::string("12");
    fresh = filled;
    // Changing the source after the assignment shows that fresh holds its own entry and does not
    // share it, so "12" is still expected.
    filled.values[zel::string("paks")] = zel::string("changed");
    EXPECT_EQ(fresh.resultCode, 104);
    EXPECT_STREQ(fresh.errorUrl.c_str(), "http://127.0.0.1/x");
    EXPECT_EQ(fresh.httpStatus, 404);
    EXPECT_STREQ(fresh.values[zel::string("paks")].c_str(), "12");
}

}  // namespace
