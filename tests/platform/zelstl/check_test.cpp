// Built with the precondition checks on.
#define ZEL_CHECKED 1
#include "zelstl/check.h"
#include "zelstl/vector.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// An element type of this file only, so that no other file instantiates the same vector without
// the checks.
struct checked_int {
    int value;
};

std::string g_condition;
int g_failures = 0;

void record(const char*, const char*, int, const char* condition) {
    ++g_failures;
    g_condition = condition;
}

TEST(Checks, IndexCheckReportsToTheInstalledHandler) {
    zel::vector<checked_int> v;
    v.push_back({1});
    g_failures = 0;
    zel::check_handler previous = zel::set_check_handler(&record);
    (void)v[0];
    EXPECT_EQ(g_failures, 0);
    (void)v[1];  // within the storage (capacity 8), past the end
    EXPECT_EQ(g_failures, 1);
    EXPECT_EQ(g_condition, "m_start + offset < m_end");
    zel::set_check_handler(previous);
}

// Removing the handler leaves a failed check to nobody: the handler installed before hears
// nothing of it, and the operation goes on to the element the index names.
TEST(Checks, WithoutAHandlerAFailedCheckDoesNothing) {
    zel::vector<checked_int> v;
    v.reserve(4);
    v.push_back({1});
    g_failures = 0;
    const zel::check_handler previous = zel::set_check_handler(&record);
    EXPECT_EQ(zel::set_check_handler(nullptr), &record);
    const checked_int& past = v[2];  // within the storage (capacity 4), past the end
    EXPECT_EQ(&past, v.data() + 2);
    EXPECT_EQ(g_failures, 0);
    EXPECT_EQ(zel::set_check_handler(previous), nullptr);
}

}  // namespace
