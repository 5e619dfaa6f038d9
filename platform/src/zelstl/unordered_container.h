// zel::unordered_container, the hash table behind zel::unordered_map and zel::unordered_set.
//
// An open table of cells: each cell holds one value in place, and further values of the bucket
// hang in a singly linked chain of nodes from a per-container node pool. A cell and a chain node
// share one layout: a link word, then the value. In a cell, bit 0 of the link word set means the
// cell's own slot is empty; the word with bit 0 cleared points to the bucket's first chain node.
// A link word of exactly 1 is an empty bucket.
//
// The table starts without cells, takes 8 on the first insertion and grows by at least half
// whenever ceil((size + 1) / 0.75) exceeds the cell count (8, 12, 18, 27, 40, 60, 90, ...). It never
// shrinks on erase or clear. Iteration visits the cells in order: a cell's own value, then its chain.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <new>
#include <type_traits>

#include "zelstl/allocator.h"
#include "zelstl/check.h"
#include "zelstl/fixed_size_allocator.h"
#include "zelstl/hash.h"
#include "zelstl/pair.h"

namespace zel {

// The link-word routines and the fields of a table, free of the value type.
class unordered_core {
public:
    static uintptr_t& link(void* node) noexcept { return *static_cast<uintptr_t*>(node); }
    static uintptr_t link(const void* node) noexcept { return *static_cast<const uintptr_t*>(node); }
    static bool slot_empty(const void* cell) noexcept { return link(cell) & 1; }
    static void* next_of(const void* node) noexcept {
        return reinterpret_cast<void*>(link(node) & ~static_cast<uintptr_t>(1));
    }
    // Sets node's successor, keeping its bit 0.
    static void set_next(void* node, void* next) noexcept {
        link(node) = (link(node) & 1) | reinterpret_cast<uintptr_t>(next);
    }
    static void mark_empty(void* cell) noexcept { link(cell) |= 1; }
    static void mark_occupied(void* cell) noexcept { link(cell) &= ~static_cast<uintptr_t>(1); }

    uint32_t size() const noexcept { return m_size; }
    bool empty() const noexcept { return m_size == 0; }
    uint32_t bucket_count() const noexcept { return m_bucket_count; }
    uint32_t node_size() const noexcept { return m_node_size; }
    float max_load_factor() const noexcept { return m_max_load_factor; }
    void max_load_factor(float factor) noexcept { m_max_load_factor = factor; }

    // Cells wanted for n values: max(ceil(n / load factor), 8), and when that exceeds the current
    // count at least the current count plus half.
    uint32_t bucket_count_for(uint32_t n) const noexcept;

    // The first value at or after cell `index`: its cell and node; past the last cell the end
    // position (last cell, null), or (null, null) when there are no cells.
    void scan(uint32_t index, char*& cell, void*& node) const noexcept;
    uint32_t cell_index(const char* cell) const noexcept {
        return static_cast<uint32_t>(cell - m_buckets) / m_node_size;
    }
    char* cell_at(uint32_t index) const noexcept { return m_buckets + static_cast<std::size_t>(index) * m_node_size; }
    char* last_cell() const noexcept { return m_bucket_count ? cell_at(m_bucket_count - 1) : nullptr; }

protected:
    explicit unordered_core(uint32_t node_size) noexcept : m_node_size(node_size) {}

    static void init_buckets(char* cells, uint32_t count, uint32_t node_size) noexcept;
    // Takes node out of its bucket: a cell's own value only marks the slot empty (its chain stays);
    // a chain node's predecessor takes over its successor. The size drops by one.
    void unlink(char* cell, void* node) noexcept;
    void swap_core(unordered_core& other) noexcept;

    char* m_buckets = nullptr;
    uint32_t m_node_size;
    uint32_t m_bucket_count = 0;
    uint32_t m_size = 0;
    float m_max_load_factor = 0.75f;
};

template <typename V, bool Const>
class unordered_iterator {
public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = V;
    using difference_type = std::ptrdiff_t;
    using pointer = std::conditional_t<Const, const V*, V*>;
    using reference = std::conditional_t<Const, const V&, V&>;

    unordered_iterator() = default;
    unordered_iterator(const unordered_core* container, char* bucket, void* node) noexcept
        : m_container(container), m_bucket(bucket), m_node(node) {}
    template <bool C = Const, typename = std::enable_if_t<C>>
    unordered_iterator(const unordered_iterator<V, false>& other) noexcept  // NOLINT: mutable to const
        : m_container(other.m_container), m_bucket(other.m_bucket), m_node(other.m_node) {}

    reference operator*() const noexcept {
        ZEL_CHECK(m_node != 0);
        return *value_of(m_node);
    }
    pointer operator->() const noexcept {
        ZEL_CHECK(this->m_node != 0);
        return value_of(m_node);
    }

    unordered_iterator& operator++() noexcept {
        if (void* next = unordered_core::next_of(m_node)) {
            m_node = next;
        } else {
            m_container->scan(m_container->cell_index(m_bucket) + 1, m_bucket, m_node);
        }
        return *this;
    }
    unordered_iterator operator++(int) noexcept {
        unordered_iterator old = *this;
        ++*this;
        return old;
    }

    friend bool operator==(const unordered_iterator& a, const unordered_iterator& b) noexcept {
        return a.m_container == b.m_container && a.m_bucket == b.m_bucket && a.m_node == b.m_node;
    }

    // Layout of a cell or chain node: the link word, then the value at its alignment.
    struct node_layout {
        uintptr_t m_link;
        alignas(V) unsigned char m_value[sizeof(V)];
    };
    static V* value_of(void* node) noexcept {
        return std::launder(reinterpret_cast<V*>(static_cast<char*>(node) + offsetof(node_layout, m_value)));
    }

    const unordered_core* m_container = nullptr;
    char* m_bucket = nullptr;
    void* m_node = nullptr;
};

// Hash and compare traits: the map's hash the pair's key, the set's the value itself.
template <typename K, typename M, typename H = hash<K>>
struct unordered_map_hash {
    [[no_unique_address]] H m_hash;
    uint32_t hash_key(const K& key) const { return m_hash(key); }
    uint32_t operator()(const pair<const K, M>& value) const { return m_hash(value.first); }
};
template <typename K, typename M, typename E = equal_to<K>>
struct unordered_map_compare {
    [[no_unique_address]] E m_equal;
    static const K& key_of(const pair<const K, M>& value) noexcept { return value.first; }
    bool equal_keys(const K& a, const K& b) const { return m_equal(a, b); }
    bool operator()(const pair<const K, M>& a, const pair<const K, M>& b) const { return m_equal(a.first, b.first); }
};
template <typename K, typename H = hash<K>>
struct unordered_set_hash {
    [[no_unique_address]] H m_hash;
    uint32_t hash_key(const K& key) const { return m_hash(key); }
    uint32_t operator()(const K& value) const { return m_hash(value); }
};
template <typename K, typename E = equal_to<K>>
struct unordered_set_compare {
    [[no_unique_address]] E m_equal;
    static const K& key_of(const K& value) noexcept { return value; }
    bool equal_keys(const K& a, const K& b) const { return m_equal(a, b); }
    bool operator()(const K& a, const K& b) const { return m_equal(a, b); }
};

template <typename K, typename V, typename HashTraits, typename CompareTraits, typename A = allocator>
class unordered_container : public unordered_core {
public:
    using key_type = K;
    using value_type = V;
    using size_type = uint32_t;
    using allocator_type = A;
    using iterator = unordered_iterator<V, false>;
    using const_iterator = unordered_iterator<V, true>;

    static_assert(alignof(V) <= alignof(void*), "pool elements are aligned for pointers only");
    static constexpr uint32_t node_bytes = static_cast<uint32_t>(sizeof(typename iterator::node_layout));

    explicit unordered_container(const A& a = A()) : unordered_core(node_bytes), m_allocator(a), m_node_allocator(a) {}

    // Same values with a pool of its own; the iteration order may differ from the source's.
    unordered_container(const unordered_container& other)
        : unordered_core(other.m_node_size), m_allocator(other.m_allocator), m_node_allocator(other.m_allocator) {
        m_max_load_factor = other.m_max_load_factor;
        rehash(bucket_count_for(other.m_size));
        for (const V& value : other)
            insert(value);
    }

    unordered_container& operator=(const unordered_container& other) {
        if (this != &other) {
            unordered_container tmp(other);
            swap(tmp);
        }
        return *this;
    }

    ~unordered_container() {
        clear();
        free_buckets();
        m_node_allocator.release();
    }

    iterator begin() noexcept { return first_at<iterator>(0); }
    iterator end() noexcept { return iterator(this, last_cell(), nullptr); }
    const_iterator begin() const noexcept { return first_at<const_iterator>(0); }
    const_iterator end() const noexcept { return const_iterator(this, last_cell(), nullptr); }
    const_iterator cbegin() const noexcept { return begin(); }
    const_iterator cend() const noexcept { return end(); }

    iterator find(const K& key) noexcept {
        const located at = find_node(key);
        return at.node ? iterator(this, at.cell, at.node) : end();
    }
    const_iterator find(const K& key) const noexcept {
        const located at = find_node(key);
        return at.node ? const_iterator(this, at.cell, at.node) : end();
    }
    bool contains(const K& key) const noexcept { return find_node(key).node != nullptr; }

    // 0 when absent, else the number of values with that key that follow one another from the
    // one found.
    uint32_t count(const K& key) const noexcept {
        const pair<const_iterator, const_iterator> range = equal_range(key);
        uint32_t n = 0;
        for (const_iterator it = range.first; it != range.second; ++it)
            ++n;
        return n;
    }

    pair<iterator, iterator> equal_range(const K& key) noexcept {
        iterator first = find(key);
        iterator last = first;
        while (last != end() && m_compare.equal_keys(CompareTraits::key_of(*last), key))
            ++last;
        return pair<iterator, iterator>(first, last);
    }
    pair<const_iterator, const_iterator> equal_range(const K& key) const noexcept {
        const_iterator first = find(key);
        const_iterator last = first;
        while (last != end() && m_compare.equal_keys(CompareTraits::key_of(*last), key))
            ++last;
        return pair<const_iterator, const_iterator>(first, last);
    }

    // Adds a copy of value unless its key is present; returns the value with that key and whether
    // it was added (a present value is left unchanged).
    pair<iterator, bool> insert(const V& value) {
        const K& key = CompareTraits::key_of(value);
        const located at = find_node(key);
        if (at.node)
            return pair<iterator, bool>(iterator(this, at.cell, at.node), false);
        return insert_absent(value, at.cell);
    }

    // The placement step of insert: into the cell's own slot when it is empty, else into a new
    // chain node that becomes the cell's first. Returns the node holding the value; m_size is the
    // caller's to count.
    void* insert_after(const V& value, char* position) {
        ZEL_CHECK(position != 0);
        if (slot_empty(position)) {
            ::new (static_cast<void*>(iterator::value_of(position))) V(value);
            mark_occupied(position);
            return position;
        }
        void* node = m_node_allocator.allocate(m_node_size, 0);
        ::new (static_cast<void*>(iterator::value_of(node))) V(value);
        link(node) = reinterpret_cast<uintptr_t>(next_of(position));
        set_next(position, node);
        return node;
    }

    // Removes the value at position; returns the value that followed it in iteration order.
    iterator erase(const_iterator position) noexcept {
        iterator next(this, position.m_bucket, position.m_node);
        ++next;
        erase_node(position.m_bucket, position.m_node);
        return next;
    }
    iterator erase(iterator position) noexcept { return erase(const_iterator(position)); }
    // Removes every value with that key; returns how many.
    uint32_t erase(const K& key) noexcept {
        pair<iterator, iterator> range = equal_range(key);
        uint32_t n = 0;
        for (iterator it = range.first; it != range.second; ++n)
            it = erase(it);
        return n;
    }

    // Removes every value; the cells stay.
    void clear() noexcept {
        if (m_size == 0)
            return;
        for (uint32_t i = 0; i < m_bucket_count; ++i) {
            char* cell = cell_at(i);
            if (!slot_empty(cell))
                destroy(cell);
            for (void* node = next_of(cell); node;) {
                void* next = next_of(node);
                destroy(node);
                m_node_allocator.deallocate(node, m_node_size);
                node = next;
            }
            link(cell) = 1;
        }
        m_size = 0;
    }

    // Makes room for n values without growth; never reduces the cells, except that an empty
    // container given 0 returns its cells.
    void reserve(uint32_t n) {
        if (m_size == 0 && n == 0) {
            free_buckets();
            return;
        }
        const uint32_t b = bucket_count_for(n);
        if (b > m_bucket_count)
            rehash(b);
    }

    // Rebuilds the table over max(n, cells wanted for the current size) cells, keeping the values'
    // relative order within each new bucket.
    void rehash(uint32_t n) {
        if (m_size == 0 && n == 0) {
            free_buckets();
            return;
        }
        const uint32_t wanted = bucket_count_for(m_size);
        const uint32_t c = n > wanted ? n : wanted;
        char* cells = static_cast<char*>(m_allocator.allocate(checked_bytes(c, m_node_size), 0));
        init_buckets(cells, c, m_node_size);
        move_values(cells, c);
        free_buckets();
        m_buckets = cells;
        m_bucket_count = c;
    }

    // Exchanges the tables; every chain node stays with the pool it came from.
    void swap(unordered_container& other) noexcept {
        swap_core(other);
        A tmp(m_allocator);
        m_allocator = other.m_allocator;
        other.m_allocator = tmp;
        m_node_allocator.swap(other.m_node_allocator);
    }

    const fixed_size_allocator<A>& node_allocator() const noexcept { return m_node_allocator; }

protected:
    struct located {
        char* cell;
        void* node;
        void* before;
    };

    // The bucket of a key: its hash modulo the cell count; bucket gives that bucket's cell.
    uint32_t bucket_index(const K& key) const { return m_hash.hash_key(key) % m_bucket_count; }
    char* bucket(uint32_t index) const noexcept { return cell_at(index); }

    // Steps 2-4 of insert for a value whose key find_node did not find; `cell` is the bucket cell
    // find_node looked in (null without cells). The bucket is computed again only when reserve
    // rebuilt the cells: otherwise it is still `cell`.
    pair<iterator, bool> insert_absent(const V& value, char* cell) {
        const char* cells = m_buckets;
        const uint32_t count = m_bucket_count;
        reserve(m_size + 1);
        if (!cell || m_buckets != cells || m_bucket_count != count)
            cell = bucket(bucket_index(CompareTraits::key_of(value)));
        void* node = insert_after(value, cell);
        ++m_size;
        return pair<iterator, bool>(iterator(this, cell, node), true);
    }

    located find_node(const K& key) const noexcept {
        if (m_bucket_count == 0)
            return {nullptr, nullptr, nullptr};
        char* cell = bucket(bucket_index(key));
        if (!slot_empty(cell) && m_compare.equal_keys(CompareTraits::key_of(*iterator::value_of(cell)), key))
            return {cell, cell, cell};
        void* before = cell;
        for (void* node = next_of(cell); node; node = next_of(node)) {
            if (m_compare.equal_keys(CompareTraits::key_of(*iterator::value_of(node)), key))
                return {cell, node, before};
            before = node;
        }
        return {cell, nullptr, before};
    }

private:
    template <typename It>
    It first_at(uint32_t index) const noexcept {
        char* cell;
        void* node;
        scan(index, cell, node);
        return It(this, cell, node);
    }

    static void destroy(void* node) noexcept { iterator::value_of(node)->~V(); }

    void erase_node(char* cell, void* node) noexcept {
        unlink(cell, node);
        destroy(node);
        if (node != cell)
            m_node_allocator.deallocate(node, m_node_size);
    }

    void free_buckets() noexcept {
        if (m_buckets)
            m_allocator.deallocate(m_buckets, m_bucket_count * m_node_size);
        m_buckets = nullptr;
        m_bucket_count = 0;
    }

    // Carries every value from the current cells into `cells` (c of them), in iteration order.
    void move_values(char* cells, uint32_t c) {
        chain_end last{nullptr, nullptr};
        for (uint32_t i = 0; i < m_bucket_count; ++i) {
            char* cell = cell_at(i);
            void* chain = next_of(cell);
            if (!slot_empty(cell)) {
                place(cells, c, cell, false, last);
                destroy(cell);
                mark_empty(cell);
            }
            while (chain) {
                void* next = next_of(chain);
                place(cells, c, chain, true, last);
                chain = next;
            }
        }
    }

    // The new cell a value went to last and the last node of its chain (the cell itself while its
    // chain is empty). Values of one old bucket mostly share a hash and so a new bucket, and each
    // goes to the end of that bucket's chain: remembering the end saves walking the chain again.
    struct chain_end {
        char* cell;
        void* node;
    };

    // Puts the value of `from` into its bucket of the new cells: into the cell's own slot when it
    // is free (a chain node is then emptied and returned to the pool), else at the end of the
    // cell's chain (a chain node is relinked as it is, a cell's value is copied into a new node).
    // The rule is "before the first value with an equal key, else at the end"; insert never admits
    // a key twice, so no equal key is ever met and the value always goes to the end, without
    // comparing keys on the way.
    void place(char* cells, uint32_t c, void* from, bool from_chain, chain_end& last) {
        const V& value = *iterator::value_of(from);
        char* cell = cells + static_cast<std::size_t>(m_hash.hash_key(CompareTraits::key_of(value)) % c) * m_node_size;
        if (slot_empty(cell)) {
            // A new cell's chain only starts once its slot is taken, so this cell has no chain.
            ::new (static_cast<void*>(iterator::value_of(cell))) V(value);
            mark_occupied(cell);
            if (from_chain) {
                destroy(from);
                m_node_allocator.deallocate(from, m_node_size);
            }
            last = chain_end{cell, cell};
            return;
        }
        void* before = cell;
        if (last.cell == cell) {
            before = last.node;
        } else {
            for (void* at = next_of(cell); at; at = next_of(at))
                before = at;
        }
        void* node = from;
        if (!from_chain) {
            node = m_node_allocator.allocate(m_node_size, 0);
            ::new (static_cast<void*>(iterator::value_of(node))) V(value);
        }
        link(node) = 0;
        set_next(before, node);
        last = chain_end{cell, node};
    }

    [[no_unique_address]] A m_allocator;
    fixed_size_allocator<A> m_node_allocator;
    [[no_unique_address]] HashTraits m_hash;
    [[no_unique_address]] CompareTraits m_compare;
};

template <typename K, typename M, typename H = hash<K>, typename E = equal_to<K>, typename A = allocator>
class unordered_map
    : public unordered_container<K, pair<const K, M>, unordered_map_hash<K, M, H>, unordered_map_compare<K, M, E>, A> {
    using base =
        unordered_container<K, pair<const K, M>, unordered_map_hash<K, M, H>, unordered_map_compare<K, M, E>, A>;

public:
    using mapped_type = M;
    using base::base;

    // The mapped value of key, inserted with a default value when absent (a present value is kept).
    M& operator[](const K& key) {
        const typename base::located at = base::find_node(key);
        if (at.node)
            return base::iterator::value_of(at.node)->second;
        return base::insert_absent(pair<const K, M>(key, M()), at.cell).first->second;
    }
};

template <typename K, typename H = hash<K>, typename E = equal_to<K>, typename A = allocator>
class unordered_set : public unordered_container<K, K, unordered_set_hash<K, H>, unordered_set_compare<K, E>, A> {
    using base = unordered_container<K, K, unordered_set_hash<K, H>, unordered_set_compare<K, E>, A>;

public:
    using base::base;
};

}  // namespace zel
