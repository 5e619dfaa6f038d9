// Functors: empty, bound to an object and a member function, cleared, copied as bytes, and a
// member reached through a base class at a non-zero offset.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "VeskInstaller/engine/Functor.h"

namespace ZEL {
namespace {

struct Counter {
    int calls = 0;
    void Count() { ++calls; }
};

// A second base puts Target's part at a non-zero offset inside Both.
struct Padding {
    char bytes[24] = {};
    virtual ~Padding() = default;
};
struct Target {
    int calls = 0;
    const Target* seen = nullptr;
    void Record()
    {
        ++calls;
        seen = this;
    }
};
struct Both : Padding, Target {};

TEST(Functor, EmptyOneIsNotSetAndDoesNothing)
{
    Functor functor;
    EXPECT_FALSE(functor.IsSet());
    functor.Invoke();
}

TEST(Functor, BoundOneCallsTheMemberOnTheObject)
{
    Counter counter;
    Functor functor(&counter, &Counter::Count);
    EXPECT_TRUE(functor.IsSet());
    functor.Invoke();
    functor.Invoke();
    EXPECT_EQ(2, counter.calls);
}

TEST(Functor, NullObjectOrNullMemberIsNotSet)
{
    Counter counter;
    Functor noObject(static_cast<Counter*>(nullptr), &Counter::Count);
    Functor noMember(&counter, static_cast<void (Counter::*)()>(nullptr));
    EXPECT_FALSE(noObject.IsSet());
    EXPECT_FALSE(noMember.IsSet());
    noObject.Invoke();
    noMember.Invoke();
    EXPECT_EQ(0, counter.calls);
}

TEST(Functor, ClearedOneIsNotSet)
{
    Counter counter;
    Functor functor(&counter, &Counter::Count);
    functor.Clear();
    EXPECT_FALSE(functor.IsSet());
    functor.Invoke();
    EXPECT_EQ(0, counter.calls);
}

TEST(Functor, CopyOutlivesItsOriginal)
{
    Counter counter;
    Functor copy;
    {
        auto original = std::make_unique<Functor>(&counter, &Counter::Count);
        copy = *original;
        // Destroying the original and wiping its bytes leaves the copy working.
        std::memset(static_cast<void*>(original.get()), 0xAB, sizeof(Functor));
    }
    EXPECT_TRUE(copy.IsSet());
    copy.Invoke();
    EXPECT_EQ(1, counter.calls);
}

TEST(Functor, MemberOfABaseAtAnOffsetGetsTheAdjustedObject)
{
    Both both;
    const Target* target = &both;
    ASSERT_NE(static_cast<const void*>(&both), static_cast<const void*>(target));
    Functor functor(&both, static_cast<void (Both::*)()>(&Target::Record));
    functor.Invoke();
    EXPECT_EQ(1, both.calls);
    EXPECT_EQ(target, both.seen);
}

TEST(Functor, StoreHoldsAPointerToMemberOfTwoWords)
{
    EXPECT_EQ(4 * sizeof(void*), sizeof(Functor));
    EXPECT_TRUE(std::is_trivially_copyable_v<Functor>);
}

}  // namespace
}  // namespace ZEL
