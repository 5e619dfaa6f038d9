/*
 * Implements the type-free parts of the hash table core: sizing the cell array, marking fresh
 * cells empty, finding the next occupied cell for iteration, taking a value out of its bucket, and
 * exchanging two tables' fields. Fresh cells must go through init_buckets before scan or unlink
 * see them, because both read a link word of exactly 1 as an empty bucket.
 */
#include "zelstl/unordered_container.h"

#include <cmath>

namespace zel {

uint32_t unordered_core::bucket_count_for(uint32_t n) const noexcept {
    // Double precision keeps ceil(n / 0.75) exact for every 32-bit n.
    const double wanted = std::ceil(static_cast<double>(n) / static_cast<double>(m_max_load_factor));
    uint32_t r = wanted >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<uint32_t>(wanted);
    if (r < 8)
        r = 8;
    if (r > m_bucket_count) {
        // For example, with 8 cells and n = 7: ceil(7 / 0.75) = 10 exceeds 8, grown is 12, so 12
        // is returned.
        const uint32_t grown = m_bucket_count + m_bucket_count / 2;
        return r > grown ? r : grown;
    }
    return r;
}

void unordered_core::init_buckets(char* cells, uint32_t count, uint32_t node_size) noexcept {
    for (uint32_t i = 0; i < count; ++i)
        link(cells + static_cast<std::size_t>(i) * node_size) = 1;
}

void unordered_core::scan(uint32_t index, char*& cell, void*& node) const noexcept {
    for (uint32_t i = index; i < m_bucket_count; ++i) {
        char* c = cell_at(i);
        const uintptr_t word = link(c);
        if (word != 1) {
            cell = c;
            // A set bit 0 with a nonzero word means the slot is empty but a chain hangs from it,
            // so the chain's first node comes first.
            node = (word & 1) ? next_of(c) : c;
            return;
        }
    }
    cell = last_cell();
    node = nullptr;
}

void unordered_core::unlink(char* cell, void* node) noexcept {
    if (node == cell) {
        mark_empty(cell);
    } else {
        void* before = cell;
        // This walk starts at the cell and follows successors, so node must be in this cell's
        // chain.
        while (next_of(before) != node)
            before = next_of(before);
        set_next(before, next_of(node));
    }
    --m_size;
}

void unordered_core::swap_core(unordered_core& other) noexcept {
    unordered_core tmp = *this;
    m_buckets = other.m_buckets;
    m_node_size = other.m_node_size;
    m_bucket_count = other.m_bucket_count;
    m_size = other.m_size;
    m_max_load_factor = other.m_max_load_factor;
    other.m_buckets = tmp.m_buckets;
    other.m_node_size = tmp.m_node_size;
    other.m_bucket_count = tmp.m_bucket_count;
    other.m_size = tmp.m_size;
    other.m_max_load_factor = tmp.m_max_load_factor;
}

}  // namespace zel
