/*
 * Tests the doubly linked list, whose nodes come from a fixed-size pool over the counting
 * allocator, so the log counts pool blocks rather than nodes. An empty list is a sentinel linked
 * to itself. clear and pop_front return nodes to the pool, and later pushes take back the most
 * recently freed one. Copying a list gives the copy its own pool, while a list built from another
 * list's node allocator shares that pool.
 */
#include "zelstl/list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "counting_allocator.h"
#include "zelstl/string.h"

namespace {

using zeltest::counting_allocator;
using zeltest::log;
using text_list = zel::list<zel::string, counting_allocator>;

// Copies the elements into standard strings so that a whole list compares in one EXPECT_EQ.
std::vector<std::string> texts(const text_list& l) {
    std::vector<std::string> out;
    for (const zel::string& s : l)
        out.push_back(s.c_str());
    return out;
}

using List = zeltest::CountingTest;

TEST_F(List, PushBackPushFrontPopFront) {
    text_list l;
    l.push_back("a");
    l.push_back("b");
    // push_front takes no value and returns a reference to the new default-constructed element,
    // which is then assigned.
    zel::string& d = l.push_front();
    d = "d";
    EXPECT_EQ(texts(l), (std::vector<std::string>{"d", "a", "b"}));
    EXPECT_EQ(l.size(), 3u);
    EXPECT_EQ(l.front(), "d");
    EXPECT_EQ(l.back(), "b");
    l.pop_front();
    EXPECT_EQ(texts(l), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(l.size(), 2u);
}

TEST_F(List, PushFrontAddsADefaultValue) {
    zel::list<int, counting_allocator> l;
    l.push_back(7);
    EXPECT_EQ(l.push_front(), 0);
    EXPECT_EQ(l.front(), 0);
}

TEST_F(List, PushFrontConstructsItsValueInTheNode) {
    zeltest::tracked::reset();
    {
        zel::list<zeltest::tracked, counting_allocator> l;
        l.push_front();
        EXPECT_EQ(zeltest::tracked::constructed, 1);  // default-constructed in place, no temporary copied
        EXPECT_EQ(zeltest::tracked::destroyed, 0);
        l.push_back(zeltest::tracked(3));
        EXPECT_EQ(l.front().value, 0);
    }
    EXPECT_EQ(zeltest::tracked::live, 0);
}

TEST_F(List, ClearLeavesTheSentinelAndReusesTheLastNodeFreed) {
    text_list l;
    l.push_back("a");
    l.push_back("b");
    l.push_front();
    const zel::string* last_freed = &l.back();  // clear frees front to back: "b" goes last
    l.clear();
    EXPECT_EQ(l.size(), 0u);
    EXPECT_TRUE(l.empty());
    EXPECT_EQ(l.begin(), l.end());
    const zel::list_node_base* sentinel = l.sentinel();
    EXPECT_EQ(sentinel->m_next, sentinel);
    EXPECT_EQ(sentinel->m_prev, sentinel);
    zel::string& again = l.push_back("c");
    // The pool hands out its most recently freed slot first, so the new node lands where "b" was.
    EXPECT_EQ(&again, last_freed);
    EXPECT_EQ(log().allocations(), 1u);  // one pool block for everything
}

TEST_F(List, NodesComeFromThePoolAndReturnToIt) {
    zel::list<uint64_t, counting_allocator> l;
    for (int round = 0; round < 50; ++round) {
        for (uint64_t i = 0; i < 10; ++i)
            l.push_back(i);
        while (!l.empty())
            l.pop_front();
    }
    // Fifty rounds of ten pushes and pops never need more than the first pool block.
    EXPECT_EQ(log().allocations(), 1u);
    EXPECT_EQ(l.node_allocator().pool()->m_element_size, (zel::list<uint64_t, counting_allocator>::node_bytes));
}

TEST_F(List, ListsBuiltFromOneAllocatorShareItsPool) {
    zel::fixed_size_allocator<counting_allocator> nodes;
    {
        // The list takes a copy of nodes, which has no pool yet, so the pool created by the first
        // push belongs to a's copy alone.
        zel::list<int, counting_allocator> a(nodes);
        a.push_back(1);  // creates the pool in a's copy of the allocator
        zel::list<int, counting_allocator> b(a.node_allocator());
        EXPECT_EQ(b.node_allocator().pool(), a.node_allocator().pool());
        b.push_back(2);
        EXPECT_EQ(log().allocations(), 1u);
    }
    // Both lists release the shared pool, but only the last release frees it, and nodes itself
    // never allocated.
    EXPECT_EQ(log().releases(), 1u);
}

TEST_F(List, CopyAndStdAlgorithms) {
    zel::list<int, counting_allocator> l;
    for (int i : {5, 3, 9, 1})
        l.push_back(i);
    zel::list<int, counting_allocator> copy(l);
    // Copying a list gives the copy a fresh pool instead of sharing the source's pool.
    EXPECT_NE(copy.node_allocator().pool(), l.node_allocator().pool());
    EXPECT_TRUE(std::equal(l.begin(), l.end(), copy.begin(), copy.end()));
    EXPECT_EQ(*std::max_element(l.begin(), l.end()), 9);
    EXPECT_EQ(std::count(l.begin(), l.end(), 3), 1);
    auto it = l.end();
    // The iterator is bidirectional: stepping back from end reaches the last element.
    --it;
    EXPECT_EQ(*it, 1);
}

}  // namespace
