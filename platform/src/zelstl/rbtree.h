// zel::rbtree: the red-black tree behind the ordered maps and sets (zel::map, zel::set).
//
// The tree object begins with a header node: its parent is the root, its left the smallest node
// and its right the largest (both the header itself when the tree is empty); its colour stays red,
// which tells it apart from the root when stepping back from the end. begin() is the smallest
// node, end() the header. Nodes are allocated one at a time, with their exact size, from the tree's
// allocator.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <new>
#include <type_traits>

#include "zelstl/allocator.h"
#include "zelstl/check.h"
#include "zelstl/hash.h"
#include "zelstl/pair.h"

namespace zel {

enum : uint32_t { rbtree_black = 0, rbtree_red = 1 };

struct rbtree_node_base {
    uint32_t m_color;
    rbtree_node_base* m_parent;
    rbtree_node_base* m_left;
    rbtree_node_base* m_right;
};

rbtree_node_base* rbtree_minimum(rbtree_node_base* x) noexcept;
rbtree_node_base* rbtree_maximum(rbtree_node_base* x) noexcept;
// In-order successor; the successor of the largest node is the header.
rbtree_node_base* rbtree_increment(rbtree_node_base* x) noexcept;
// In-order predecessor; the predecessor of the header is the largest node.
rbtree_node_base* rbtree_decrement(rbtree_node_base* x) noexcept;
void rbtree_rotate_left(rbtree_node_base* x, rbtree_node_base* header) noexcept;
void rbtree_rotate_right(rbtree_node_base* x, rbtree_node_base* header) noexcept;
// Restores the red-black properties after x was linked in red.
void rbtree_rebalance_after_insert(rbtree_node_base* x, rbtree_node_base* header) noexcept;
// Unlinks z (keeping the header's smallest and largest right) and rebalances; returns the node
// that left the tree, which is z.
rbtree_node_base* rbtree_rebalance_for_erase(rbtree_node_base* z, rbtree_node_base* header) noexcept;

template <typename V>
struct rbtree_node : rbtree_node_base {
    alignas(V) unsigned char m_storage[sizeof(V)];
    V* value() noexcept { return std::launder(reinterpret_cast<V*>(m_storage)); }
};

template <typename V, bool Const>
class rbtree_iterator {
public:
    using iterator_category = std::bidirectional_iterator_tag;
    using value_type = V;
    using difference_type = std::ptrdiff_t;
    using pointer = std::conditional_t<Const, const V*, V*>;
    using reference = std::conditional_t<Const, const V&, V&>;

    rbtree_iterator() = default;
    explicit rbtree_iterator(rbtree_node_base* node) noexcept : m_node(node) {}
    template <bool C = Const, typename = std::enable_if_t<C>>
    rbtree_iterator(const rbtree_iterator<V, false>& other) noexcept : m_node(other.m_node) {}  // NOLINT

    reference operator*() const noexcept { return *static_cast<rbtree_node<V>*>(m_node)->value(); }
    pointer operator->() const noexcept { return static_cast<rbtree_node<V>*>(m_node)->value(); }
    rbtree_iterator& operator++() noexcept {
        m_node = rbtree_increment(m_node);
        return *this;
    }
    rbtree_iterator operator++(int) noexcept {
        rbtree_iterator old = *this;
        m_node = rbtree_increment(m_node);
        return old;
    }
    rbtree_iterator& operator--() noexcept {
        m_node = rbtree_decrement(m_node);
        return *this;
    }
    rbtree_iterator operator--(int) noexcept {
        rbtree_iterator old = *this;
        m_node = rbtree_decrement(m_node);
        return old;
    }
    friend bool operator==(const rbtree_iterator& a, const rbtree_iterator& b) noexcept { return a.m_node == b.m_node; }

    rbtree_node_base* m_node = nullptr;
};

// The key of a value: the map flavour's pair key, or the value itself for sets.
template <typename K, typename M>
struct rbtree_map_key {
    static const K& key_of(const pair<const K, M>& value) noexcept { return value.first; }
};
template <typename K>
struct rbtree_set_key {
    static const K& key_of(const K& value) noexcept { return value; }
};

template <typename K, typename V, typename KeyOf, typename Compare = less<K>, typename A = allocator>
class rbtree {
public:
    using key_type = K;
    using value_type = V;
    using size_type = uint32_t;
    using allocator_type = A;
    using iterator = rbtree_iterator<V, false>;
    using const_iterator = rbtree_iterator<V, true>;
    using reverse_iterator = std::reverse_iterator<iterator>;
    using const_reverse_iterator = std::reverse_iterator<const_iterator>;
    using node_type = rbtree_node<V>;

    explicit rbtree(const A& a = A(), const Compare& compare = Compare()) : m_allocator(a), m_compare(compare) {
        reset_header();
    }
    // Every source value inserted in ascending order by the equal-key insertion.
    rbtree(const rbtree& other) : m_allocator(other.m_allocator), m_compare(other.m_compare) {
        reset_header();
        for (const V& value : other)
            insert_equal(value);
    }
    rbtree& operator=(const rbtree& other) {
        if (this != &other) {
            clear();
            for (const V& value : other)
                insert_equal(value);
        }
        return *this;
    }
    ~rbtree() { clear(); }

    uint32_t size() const noexcept { return m_size; }
    bool empty() const noexcept { return m_size == 0; }

    iterator begin() noexcept { return iterator(m_header.m_left); }
    iterator end() noexcept { return iterator(&m_header); }
    const_iterator begin() const noexcept { return const_iterator(const_cast<rbtree_node_base*>(m_header.m_left)); }
    const_iterator end() const noexcept { return const_iterator(const_cast<rbtree_node_base*>(header())); }
    const_iterator cbegin() const noexcept { return begin(); }
    const_iterator cend() const noexcept { return end(); }
    reverse_iterator rbegin() noexcept { return reverse_iterator(end()); }
    reverse_iterator rend() noexcept { return reverse_iterator(begin()); }
    const_reverse_iterator rbegin() const noexcept { return const_reverse_iterator(end()); }
    const_reverse_iterator rend() const noexcept { return const_reverse_iterator(begin()); }

    // Inserts a copy of value unless its key is present; returns the node with that key and whether
    // it was added.
    pair<iterator, bool> insert_unique(const V& value) {
        const K& key = KeyOf::key_of(value);
        rbtree_node_base* x = m_header.m_parent;
        rbtree_node_base* p = nullptr;
        while (x) {
            p = x;
            if (m_compare(key, key_of(x)))
                x = x->m_left;
            else if (m_compare(key_of(x), key))
                x = x->m_right;
            else
                return pair<iterator, bool>(iterator(x), false);
        }
        rbtree_node_base* node = create_node(value);
        link_node(p, node);
        return pair<iterator, bool>(iterator(node), true);
    }
    pair<iterator, bool> insert(const V& value) { return insert_unique(value); }

    // Inserts a copy of value at a leaf position whether or not its key is present (after equal keys).
    iterator insert_equal(const V& value) {
        const K& key = KeyOf::key_of(value);
        rbtree_node_base* x = m_header.m_parent;
        rbtree_node_base* p = nullptr;
        while (x) {
            p = x;
            x = m_compare(key, key_of(x)) ? x->m_left : x->m_right;
        }
        rbtree_node_base* node = create_node(value);
        link_node(p, node);
        return iterator(node);
    }

    iterator find(const K& key) noexcept { return iterator(find_node(key)); }
    const_iterator find(const K& key) const noexcept { return const_iterator(find_node(key)); }
    bool contains(const K& key) const noexcept { return find_node(key) != header(); }
    uint32_t count(const K& key) const noexcept {
        uint32_t n = 0;
        for (const_iterator it = lower_bound(key); it != end() && !m_compare(key, KeyOf::key_of(*it)); ++it)
            ++n;
        return n;
    }

    // The first node whose key is not less than key, or end().
    iterator lower_bound(const K& key) noexcept { return iterator(lower_node(key)); }
    const_iterator lower_bound(const K& key) const noexcept { return const_iterator(lower_node(key)); }
    // The first node whose key is greater than key, or end().
    iterator upper_bound(const K& key) noexcept { return iterator(upper_node(key)); }
    const_iterator upper_bound(const K& key) const noexcept { return const_iterator(upper_node(key)); }

    // Removes the node at position; returns the next node in order.
    iterator erase(const_iterator position) noexcept {
        rbtree_node_base* z = position.m_node;
        rbtree_node_base* next = rbtree_increment(z);
        rbtree_rebalance_for_erase(z, &m_header);
        destroy_node(z);
        --m_size;
        return iterator(next);
    }
    iterator erase(iterator position) noexcept { return erase(const_iterator(position)); }
    // Removes every node with that key; returns how many.
    uint32_t erase(const K& key) noexcept {
        uint32_t n = 0;
        iterator it = lower_bound(key);
        while (it != end() && !m_compare(key, KeyOf::key_of(*it))) {
            it = erase(it);
            ++n;
        }
        return n;
    }

    // Frees every node (post-order) and returns to the empty header state.
    void clear() noexcept {
        erase_subtree(m_header.m_parent);
        reset_header();
    }

    // The header node, for traversal and checks.
    const rbtree_node_base* header() const noexcept { return const_cast<rbtree_node_base*>(&m_header); }
    const rbtree_node_base* root() const noexcept { return m_header.m_parent; }
    const Compare& key_comp() const noexcept { return m_compare; }
    static const K& key_of(const rbtree_node_base* x) noexcept {
        return KeyOf::key_of(*static_cast<node_type*>(const_cast<rbtree_node_base*>(x))->value());
    }

protected:
    rbtree_node_base* find_node(const K& key) const noexcept {
        rbtree_node_base* candidate = lower_node(key);
        if (candidate == header() || m_compare(key, key_of(candidate)))
            return const_cast<rbtree_node_base*>(header());
        return candidate;
    }

private:
    void reset_header() noexcept {
        m_header.m_color = rbtree_red;
        m_header.m_parent = nullptr;
        m_header.m_left = &m_header;
        m_header.m_right = &m_header;
        m_size = 0;
    }

    rbtree_node_base* lower_node(const K& key) const noexcept {
        rbtree_node_base* result = const_cast<rbtree_node_base*>(header());
        for (rbtree_node_base* x = m_header.m_parent; x;) {
            if (!m_compare(key_of(x), key)) {
                result = x;
                x = x->m_left;
            } else {
                x = x->m_right;
            }
        }
        return result;
    }
    rbtree_node_base* upper_node(const K& key) const noexcept {
        rbtree_node_base* result = const_cast<rbtree_node_base*>(header());
        for (rbtree_node_base* x = m_header.m_parent; x;) {
            if (m_compare(key, key_of(x))) {
                result = x;
                x = x->m_left;
            } else {
                x = x->m_right;
            }
        }
        return result;
    }

    rbtree_node_base* create_node(const V& value) {
        auto* node = static_cast<node_type*>(m_allocator.allocate(static_cast<uint32_t>(sizeof(node_type)), 0));
        ::new (static_cast<void*>(node->m_storage)) V(value);
        node->m_color = rbtree_red;
        node->m_parent = node->m_left = node->m_right = nullptr;
        return node;
    }
    void destroy_node(rbtree_node_base* x) noexcept {
        auto* node = static_cast<node_type*>(x);
        node->value()->~V();
        m_allocator.deallocate(node, static_cast<uint32_t>(sizeof(node_type)));
    }
    // Post-order: left subtree, right subtree, then the node. The depth is the tree's height
    // (at most twice log2 of the size), so the recursion stays shallow.
    void erase_subtree(rbtree_node_base* x) noexcept {
        if (!x)
            return;
        erase_subtree(x->m_left);
        erase_subtree(x->m_right);
        destroy_node(x);
    }

    void link_node(rbtree_node_base* p, rbtree_node_base* node) noexcept {
        node->m_parent = p;
        if (!p) {
            node->m_parent = &m_header;
            m_header.m_parent = m_header.m_left = m_header.m_right = node;
        } else if (m_compare(key_of(node), key_of(p))) {
            p->m_left = node;
            if (p == m_header.m_left)
                m_header.m_left = node;
        } else {
            p->m_right = node;
            if (p == m_header.m_right)
                m_header.m_right = node;
        }
        ++m_size;
        rbtree_rebalance_after_insert(node, &m_header);
    }

    rbtree_node_base m_header;
    uint32_t m_size = 0;
    [[no_unique_address]] A m_allocator;
    [[no_unique_address]] Compare m_compare;
};

// Ordered map: values are pairs of a constant key and a mapped value.
template <typename K, typename M, typename Compare = less<K>, typename A = allocator>
class map : public rbtree<K, pair<const K, M>, rbtree_map_key<K, M>, Compare, A> {
    using base = rbtree<K, pair<const K, M>, rbtree_map_key<K, M>, Compare, A>;

public:
    using mapped_type = M;
    using base::base;

    // The mapped value of key, inserted with a default value when absent.
    M& operator[](const K& key) { return base::insert_unique(pair<const K, M>(key, M())).first->second; }
};

// Ordered set of keys.
template <typename K, typename Compare = less<K>, typename A = allocator>
class set : public rbtree<K, K, rbtree_set_key<K>, Compare, A> {
    using base = rbtree<K, K, rbtree_set_key<K>, Compare, A>;

public:
    using base::base;
};

}  // namespace zel
