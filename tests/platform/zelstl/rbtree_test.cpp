/*
 * Tests the red-black tree behind zel::map and zel::set, which allocates each node separately from
 * the counting allocator. check_invariants walks the tree from its header. The header is red and
 * links to the smallest and largest nodes, or to itself when the tree is empty. check_subtree
 * verifies parent links, colours, child ordering and equal black heights, and counts nodes to
 * compare against size(). The tests cover insertion, lookup, erasure, copying, the post-order in
 * which clear destroys nodes, and a long random run checked against std::map.
 */
#include "zelstl/rbtree.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "counting_allocator.h"

namespace {

using zeltest::counting_allocator;
using zeltest::log;
using int_map = zel::map<int, int, zel::less<int>, counting_allocator>;
using node = zel::rbtree_node_base;

// Checks every red-black and header invariant; returns the black height of the subtree.
template <typename Tree>
int check_subtree(const Tree& tree, const node* x, const node* parent, uint32_t& count) {
    // A null child is a black leaf, so it contributes a black height of 1.
    if (!x)
        return 1;
    ++count;
    EXPECT_EQ(x->m_parent, parent);
    EXPECT_TRUE(x->m_color == zel::rbtree_red || x->m_color == zel::rbtree_black);
    if (x->m_color == zel::rbtree_red) {
        EXPECT_TRUE(!x->m_left || x->m_left->m_color == zel::rbtree_black) << "red node with a red child";
        EXPECT_TRUE(!x->m_right || x->m_right->m_color == zel::rbtree_black) << "red node with a red child";
    }
    // Each child is compared only with its own parent, and strictly, so an equal key also fails.
    if (x->m_left) {
        EXPECT_TRUE(tree.key_comp()(Tree::key_of(x->m_left), Tree::key_of(x)));
    }
    if (x->m_right) {
        EXPECT_TRUE(tree.key_comp()(Tree::key_of(x), Tree::key_of(x->m_right)));
    }
    const int left = check_subtree(tree, x->m_left, x, count);
    const int right = check_subtree(tree, x->m_right, x, count);
    EXPECT_EQ(left, right) << "unequal black heights";
    // Both sides agree by now, so the left height stands for the subtree, plus one for a black
    // node; a lone black root returns 2.
    return left + (x->m_color == zel::rbtree_black ? 1 : 0);
}

template <typename Tree>
void check_invariants(const Tree& tree) {
    const node* header = tree.header();
    // The header must be red, while the root must be black.
    ASSERT_EQ(header->m_color, zel::rbtree_red);
    const node* root = tree.root();
    if (!root) {
        // An empty tree keeps both header links pointing back at the header itself.
        EXPECT_EQ(header->m_left, header);
        EXPECT_EQ(header->m_right, header);
        EXPECT_EQ(tree.size(), 0u);
        return;
    }
    EXPECT_EQ(root->m_color, zel::rbtree_black);
    uint32_t count = 0;
    check_subtree(tree, root, header, count);
    EXPECT_EQ(count, tree.size());
    // The header caches the extremes: its left link is the minimum and its right link the maximum.
    EXPECT_EQ(header->m_left, zel::rbtree_minimum(const_cast<node*>(root)));
    EXPECT_EQ(header->m_right, zel::rbtree_maximum(const_cast<node*>(root)));
}

using Tree = zeltest::CountingTest;

TEST_F(Tree, AscendingThreeGivesABlackRootWithRedChildren) {
    int_map m;
    // Inserting 1, 2, 3 in order forces a rotation that makes 2 the black root, with red children
    // 1 and 3.
    for (int k : {1, 2, 3})
        EXPECT_TRUE(m.insert_unique({k, k * 10}).second);
    const node* root = m.root();
    EXPECT_EQ(int_map::key_of(root), 2);
    EXPECT_EQ(root->m_color, zel::rbtree_black);
    EXPECT_EQ(root->m_left->m_color, zel::rbtree_red);
    EXPECT_EQ(root->m_right->m_color, zel::rbtree_red);
    EXPECT_EQ(int_map::key_of(m.header()->m_left), 1);
    EXPECT_EQ(int_map::key_of(m.header()->m_right), 3);
    auto last = m.end();
    // Stepping back from end reaches the largest key, which the header's right link names, and
    // stepping forward again returns to end.
    --last;
    EXPECT_EQ(last->first, 3);
    ++last;
    EXPECT_EQ(last, m.end());
    check_invariants(m);
    // Nodes are allocated one at a time with their exact size.
    EXPECT_EQ(log().allocated_sizes(), std::vector<uint32_t>(3, sizeof(int_map::node_type)));
}

TEST_F(Tree, InsertingAnExistingKeyReturnsTheExistingNode) {
    int_map m;
    auto first = m.insert_unique({5, 50});
    auto again = m.insert_unique({5, 99});
    // A duplicate insert adds nothing and returns the existing node, still holding its first
    // value, 50.
    EXPECT_FALSE(again.second);
    EXPECT_EQ(again.first, first.first);
    EXPECT_EQ(again.first->second, 50);
    EXPECT_EQ(m.size(), 1u);
    // operator[] leaves an existing key's value alone. On a missing key it inserts an entry, which
    // the assignment then sets.
    m[5];
    EXPECT_EQ(m.find(5)->second, 50);
    m[6] = 60;
    EXPECT_EQ(m.find(6)->second, 60);
}

TEST_F(Tree, ErasingTheLeftmostMakesItsSuccessorLeftmost) {
    int_map m;
    // These seven keys, in this order, build a complete tree of height three with 1 as its
    // leftmost node.
    for (int k : {4, 2, 6, 1, 3, 5, 7})
        m.insert_unique({k, 0});
    // erase returns the successor of the erased node, and the header's leftmost link must move to
    // that successor.
    auto next = m.erase(m.begin());
    EXPECT_EQ(next->first, 2);
    EXPECT_EQ(m.begin()->first, 2);
    EXPECT_EQ(int_map::key_of(m.header()->m_left), 2);
    check_invariants(m);
}

TEST_F(Tree, ErasingTheOnlyNodeEmptiesTheTree) {
    int_map m;
    m.insert_unique({1, 1});
    // Erasing the last node returns end and brings back the empty-header state.
    EXPECT_EQ(m.erase(m.begin()), m.end());
    EXPECT_TRUE(m.empty());
    EXPECT_EQ(m.root(), nullptr);
    check_invariants(m);
}

TEST_F(Tree, FindAndUpperBound) {
    int_map m;
    for (int k : {10, 20, 30})
        m.insert_unique({k, k});
    EXPECT_EQ(m.find(20)->first, 20);
    EXPECT_EQ(m.find(25), m.end());
    // upper_bound gives the first key strictly greater: 20 gives 30, 5 gives 10 and 30 gives end.
    // lower_bound(20) stops at 20 itself.
    EXPECT_EQ(m.upper_bound(20)->first, 30);
    EXPECT_EQ(m.upper_bound(5)->first, 10);
    EXPECT_EQ(m.upper_bound(30), m.end());
    EXPECT_EQ(m.lower_bound(20)->first, 20);
}

TEST_F(Tree, CopyInsertsInOrderAndClearResetsTheHeader) {
    int_map m;
    for (int k = 0; k < 100; ++k)
        m.insert_unique({(k * 37) % 100, k});
    int_map copy(m);
    check_invariants(copy);
    EXPECT_EQ(copy.size(), 100u);
    EXPECT_TRUE(std::equal(m.begin(), m.end(), copy.begin(), copy.end()));
    copy.clear();
    check_invariants(copy);
    EXPECT_EQ(copy.begin(), copy.end());
}

// A key that reports its destruction while a sink is set, to see the order in which clear frees.
struct order_key {
    // The sink is set only around clear, so copies destroyed during insertion are not recorded.
    static inline std::vector<int>* sink = nullptr;
    int k;
    order_key(int key) : k(key) {}  // NOLINT: implicit for brevity
    order_key(const order_key&) = default;
    order_key& operator=(const order_key&) = default;
    ~order_key() {
        if (sink)
            sink->push_back(k);
    }
    friend bool operator<(const order_key& a, const order_key& b) { return a.k < b.k; }
};
using order_set = zel::set<order_key, zel::less<order_key>, counting_allocator>;

// Builds the expected destruction order from the tree's actual shape: left subtree, right subtree,
// then the node itself.
void post_order(const node* x, std::vector<int>& out) {
    if (!x)
        return;
    post_order(x->m_left, out);
    post_order(x->m_right, out);
    out.push_back(order_set::key_of(x).k);
}

TEST_F(Tree, ClearFreesPostOrderLeftRightNode) {
    // Ascending, descending, balanced and mixed insertion orders give differently shaped trees to
    // compare against.
    const std::vector<std::vector<int>> insertions{
        {1, 2, 3},
        {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
        {15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1},
        {8, 3, 12, 1, 5, 10, 14, 2, 4, 6, 9, 11, 13, 15, 7},
        {5, 17, 2, 9, 30, 1, 12, 25, 3, 7, 20, 14, 8, 11, 4, 6},
    };
    for (const auto& keys : insertions) {
        order_set tree;
        for (int k : keys)
            tree.insert_unique(k);
        std::vector<int> want;
        post_order(tree.root(), want);
        std::vector<int> freed;
        order_key::sink = &freed;
        tree.clear();
        order_key::sink = nullptr;
        EXPECT_EQ(freed, want) << "after inserting " << keys.size() << " keys starting with " << keys[0];
        check_invariants(tree);
        // After each clear, every node's block has been freed.
        EXPECT_EQ(log().live.size(), 0u);
    }
}

TEST_F(Tree, StringKeysOrderByCompare) {
    zel::set<zel::string> names;
    for (const char* s : {"b", "ab", "abc", "a"})
        names.insert(s);
    std::vector<std::string> order;
    for (const auto& s : names)
        order.push_back(s.c_str());
    // Comparison puts a prefix before its longer texts, so "a" precedes "ab" and "abc", and all of
    // them precede "b".
    EXPECT_EQ(order, (std::vector<std::string>{"a", "ab", "abc", "b"}));
}

TEST_F(Tree, ReverseIterationAndStdAlgorithms) {
    int_map m;
    for (int k = 1; k <= 5; ++k)
        m.insert_unique({k, k});
    std::vector<int> back;
    for (auto it = m.rbegin(); it != m.rend(); ++it)
        back.push_back(it->first);
    EXPECT_EQ(back, (std::vector<int>{5, 4, 3, 2, 1}));
    EXPECT_EQ(std::distance(m.begin(), m.end()), 5);
}

TEST_F(Tree, RandomOperationsAgreeWithStdMap) {
    int_map m;
    std::map<int, int> ref;
    // A fixed seed makes the run repeat exactly.
    std::mt19937 rng(2024);
    for (int step = 0; step < 20000; ++step) {
        const int key = static_cast<int>(rng() % 500);
        // op picks the action: 0 to 4 insert, 5 to 7 find and then erase by iterator, 8
        // upper_bound, and 9 erase by key.
        const uint32_t op = rng() % 10;
        if (op < 5) {
            const bool added = m.insert_unique({key, step}).second;
            // emplace leaves an existing entry alone, just as insert_unique does, so the stored
            // values stay comparable as well as the keys.
            EXPECT_EQ(added, ref.emplace(key, step).second);
        } else if (op < 8) {
            auto it = m.find(key);
            auto rit = ref.find(key);
            ASSERT_EQ(it == m.end(), rit == ref.end());
            if (it != m.end()) {
                auto next = m.erase(it);
                auto rnext = ref.erase(rit);
                ASSERT_EQ(next == m.end(), rnext == ref.end());
                if (next != m.end()) {
                    EXPECT_EQ(next->first, rnext->first);
                }
            }
        } else if (op < 9) {
            auto it = m.upper_bound(key);
            auto rit = ref.upper_bound(key);
            ASSERT_EQ(it == m.end(), rit == ref.end());
            if (it != m.end()) {
                EXPECT_EQ(it->first, rit->first);
            }
        } else {
            EXPECT_EQ(m.erase(key), ref.erase(key));
        }
        ASSERT_EQ(m.size(), ref.size());
        // The full structural walk runs every 97 steps, starting at step 0, with a final walk
        // after the loop.
        if (step % 97 == 0) {
            check_invariants(m);
            ASSERT_TRUE(std::equal(m.begin(), m.end(), ref.begin(), ref.end(), [](const auto& a, const auto& b) {
                return a.first == b.first && a.second == b.second;
            }));
        }
    }
    check_invariants(m);
    // Walk backwards from the end as well.
    auto it = m.end();
    // Walking back from end through every element checks decrement across the whole tree.
    for (auto rit = ref.rbegin(); rit != ref.rend(); ++rit) {
        --it;
        EXPECT_EQ(it->first, rit->first);
    }
}

}  // namespace
