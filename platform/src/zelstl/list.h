// zel::list: a circular doubly linked list whose sentinel is the list object itself, with nodes from
// a zel::fixed_size_allocator (so freed nodes are reused last-in first-out).
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <new>
#include <type_traits>

#include "zelstl/allocator.h"
#include "zelstl/check.h"
#include "zelstl/fixed_size_allocator.h"

namespace zel {

// Links shared by the nodes and by the list itself, which serves as the sentinel.
struct list_node_base {
    list_node_base* m_next;
    list_node_base* m_prev;
};

template <typename T>
struct list_node : list_node_base {
    // Raw storage for the value, constructed in place by the list and destroyed before the node
    // returns to the pool.
    alignas(T) unsigned char m_storage[sizeof(T)];
    T* value() noexcept { return std::launder(reinterpret_cast<T*>(m_storage)); }
};

template <typename T, bool Const>
class list_iterator {
public:
    using iterator_category = std::bidirectional_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = std::conditional_t<Const, const T*, T*>;
    using reference = std::conditional_t<Const, const T&, T&>;

    list_iterator() = default;
    explicit list_iterator(list_node_base* node) noexcept : m_node(node) {}
    // Enabled only for the const iterator, so a mutable iterator converts to const but not back.
    template <bool C = Const, typename = std::enable_if_t<C>>
    list_iterator(const list_iterator<T, false>& other) noexcept : m_node(other.m_node) {}  // NOLINT

    // Casts the node to a value node; the sentinel holds no value, so end() must not be
    // dereferenced.
    reference operator*() const noexcept { return *static_cast<list_node<T>*>(m_node)->value(); }
    pointer operator->() const noexcept { return static_cast<list_node<T>*>(m_node)->value(); }
    list_iterator& operator++() noexcept {
        m_node = m_node->m_next;
        return *this;
    }
    list_iterator operator++(int) noexcept {
        list_iterator old = *this;
        m_node = m_node->m_next;
        return old;
    }
    list_iterator& operator--() noexcept {
        m_node = m_node->m_prev;
        return *this;
    }
    list_iterator operator--(int) noexcept {
        list_iterator old = *this;
        m_node = m_node->m_prev;
        return old;
    }
    // Iterators are equal when they name the same node; stepping past the last node reaches the
    // sentinel, which equals end().
    friend bool operator==(const list_iterator& a, const list_iterator& b) noexcept { return a.m_node == b.m_node; }

    list_node_base* m_node = nullptr;
};

template <typename T, typename A = allocator>
class list : private list_node_base {
public:
    using value_type = T;
    using size_type = uint32_t;
    using iterator = list_iterator<T, false>;
    using const_iterator = list_iterator<T, true>;
    using node_type = list_node<T>;

    // Nodes come from pool blocks placed after pointer-sized headers, so stricter alignment could
    // not be met.
    static_assert(alignof(T) <= alignof(void*), "pool elements are aligned for pointers only");
    // One size for every node request, so the pool created on the first allocation holds nodes of
    // exactly this size.
    static constexpr uint32_t node_bytes = static_cast<uint32_t>(sizeof(node_type));

    list() : list(fixed_size_allocator<A>()) {}
    // Shares the node allocator's pool.
    explicit list(const fixed_size_allocator<A>& node_allocator) : m_node_allocator(node_allocator) { reset(); }
    // A copy takes a pool of its own.
    list(const list& other) : m_node_allocator(other.m_node_allocator.base()) {
        // The sentinel must link to itself before the first push_back reads m_prev.
        reset();
        for (const T& value : other)
            push_back(value);
    }
    list& operator=(const list& other) {
        if (this != &other) {
            // Keeps this list's pool: the cleared nodes go onto its free list and the copies below
            // reuse them, newest first.
            clear();
            for (const T& value : other)
                push_back(value);
        }
        return *this;
    }
    ~list() {
        // Values go before the pool reference because each destroyed node is pushed onto that
        // pool's free list; the pool memory is freed only when no other allocator shares it.
        clear();
        m_node_allocator.release();
    }

    uint32_t size() const noexcept { return m_size; }
    bool empty() const noexcept { return m_size == 0; }
    T& front() noexcept { return *begin(); }
    const T& front() const noexcept { return *begin(); }
    // Requires a non-empty list: the sentinel's previous link is the tail.
    T& back() noexcept { return *static_cast<node_type*>(m_prev)->value(); }
    const T& back() const noexcept { return *static_cast<node_type*>(m_prev)->value(); }

    iterator begin() noexcept { return iterator(m_next); }
    iterator end() noexcept { return iterator(self()); }
    const_iterator begin() const noexcept { return const_iterator(m_next); }
    const_iterator end() const noexcept { return const_iterator(self_mutable()); }
    const_iterator cbegin() const noexcept { return begin(); }
    const_iterator cend() const noexcept { return end(); }

    // Appends a copy of value; returns the new value.
    T& push_back(const T& value) {
        node_type* node = create_node(value);
        // The new node goes between the old tail and the sentinel; in an empty list the old tail
        // is the sentinel itself, so both sentinel links end up on the node.
        node->m_prev = m_prev;
        node->m_next = self();
        m_prev->m_next = node;
        m_prev = node;
        ++m_size;
        return *node->value();
    }
    // Prepends a default-constructed value; returns it.
    T& push_front() {
        node_type* node = static_cast<node_type*>(m_node_allocator.allocate(node_bytes, 0));
        ::new (static_cast<void*>(node->m_storage)) T();
        return link_front(node);
    }
    T& push_front(const T& value) { return link_front(create_node(value)); }

    void pop_front() noexcept {
        ZEL_CHECK(m_size != 0);
        // Unlinks the head; with one element q's next is the sentinel, whose previous link then
        // points back at itself, leaving the list empty.
        list_node_base* q = m_next;
        m_next = q->m_next;
        q->m_next->m_prev = self();
        --m_size;
        destroy_node(q);
    }

    // Destroys every value and returns every node to the pool.
    void clear() noexcept {
        for (list_node_base* node = m_next; node != self();) {
            // Read before destroying: the freed node's first bytes become the free-list link,
            // overwriting m_next.
            list_node_base* next = node->m_next;
            destroy_node(node);
            node = next;
        }
        // Nodes went back to the pool one by one, so only the sentinel links and the count are
        // reset.
        reset();
    }

    const fixed_size_allocator<A>& node_allocator() const noexcept { return m_node_allocator; }
    // The sentinel, for checks: both links point to it in an empty list.
    const list_node_base* sentinel() const noexcept { return this; }

private:
    list_node_base* self() noexcept { return this; }
    // The const end() needs a mutable base pointer because iterators store list_node_base*.
    list_node_base* self_mutable() const noexcept { return const_cast<list*>(this); }

    void reset() noexcept {
        m_next = m_prev = self();
        m_size = 0;
    }

    // Mirror of push_back at the head: the node sits between the sentinel and the old first node.
    T& link_front(node_type* node) noexcept {
        node->m_prev = self();
        node->m_next = m_next;
        m_next->m_prev = node;
        m_next = node;
        ++m_size;
        return *node->value();
    }

    node_type* create_node(const T& value) {
        void* memory = m_node_allocator.allocate(node_bytes, 0);
        node_type* node = static_cast<node_type*>(memory);
        ::new (static_cast<void*>(node->m_storage)) T(value);
        return node;
    }
    void destroy_node(list_node_base* x) noexcept {
        node_type* node = static_cast<node_type*>(x);
        node->value()->~T();
        m_node_allocator.deallocate(node, node_bytes);
    }

    uint32_t m_size = 0;
    fixed_size_allocator<A> m_node_allocator;
};

}  // namespace zel
