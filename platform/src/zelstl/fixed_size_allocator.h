// zel::fixed_size_allocator: a pool of elements of one fixed size, carved out of blocks that double
// (16, 32, 64, ... elements) and recycled last-in first-out through a free list. The first block
// shares one allocation with the pool header. Copies share the pool (reference counted); the pool's
// memory goes back to the base allocator, with exact sizes, when the last reference is released.
//
// zel::fixed_size_helper is the non-template engine; it reaches the base allocator through a
// short-lived binding object built for each operation.
#pragma once

#include <cstdint>

#include "zelstl/allocator.h"

namespace zel {

struct fixed_size_helper {
    // Header in front of every block's elements.
    struct block {
        block* m_next;
        char* m_begin;
        char* m_cur;
        char* m_limit;
    };

    enum : uint32_t {
        may_grow = 1,           // the pool may add blocks
        first_block_apart = 2,  // the first block was allocated apart from the header
        owns_header = 4,        // the header allocation is freed on release
        one_reference = 8,      // bits 3 and up count the references
    };

    // Pool header; created by the first allocation, followed in the same allocation by the first
    // block's header and elements.
    struct pool {
        void* m_free_list;
        block* m_first_block;
        block* m_current_block;
        uint32_t m_flags;
        uint32_t m_initial_count;
        uint32_t m_element_size;
    };

    // The binding to a base allocator: the address of the allocator's pool pointer and the base
    // allocator's three operations.
    struct allocate_helper {
        explicit allocate_helper(pool** pool_pointer) : m_pool(pool_pointer) {}
        virtual void* allocate(uint32_t n, uint32_t alignment, uint32_t offset, int flags) = 0;
        virtual void* allocate(uint32_t n, int flags) = 0;
        virtual void* deallocate(void* p, uint32_t n) = 0;

        pool** m_pool;

    protected:
        ~allocate_helper() = default;
    };

    // One element of `size` bytes: from the free list, else from the current block, else from a new
    // block when the pool may grow; null when nothing can be had.
    static void* allocate(allocate_helper& binding, uint32_t size, int flags);
    // Puts p on the free list.
    static void free(pool* p, void* element) noexcept;
    // Adds a block of twice the current block's elements (16 for a new pool) and carves one element.
    static void* grow(allocate_helper& binding, uint32_t element_size);
    static bool add_block(allocate_helper& binding, uint32_t element_size, uint32_t count);
    static void init_block(pool* p, block* b, uint32_t element_size, uint32_t count) noexcept;
    // Frees every block and, when the pool owns it, the header allocation.
    static void release(allocate_helper& binding, pool* p) noexcept;
};

template <typename A = allocator>
class fixed_size_allocator : public A {
public:
    explicit fixed_size_allocator(const A& base = A()) : A(base) {}
    // Shares the source's pool.
    fixed_size_allocator(const fixed_size_allocator& other) : A(other), m_pool(other.m_pool) {
        if (m_pool)
            m_pool->m_flags += fixed_size_helper::one_reference;
    }
    fixed_size_allocator& operator=(const fixed_size_allocator&) = delete;
    ~fixed_size_allocator() { release(); }

    void* allocate(uint32_t size, int flags = 0) {
        internal_helper binding(&m_pool, this);
        return fixed_size_helper::allocate(binding, size, flags);
    }
    void* allocate(uint32_t size, uint32_t, uint32_t, int flags = 0) { return allocate(size, flags); }
    void* deallocate(void* p, uint32_t) noexcept {
        fixed_size_helper::free(m_pool, p);
        return p;
    }

    // Drops this allocator's reference; the last reference frees the pool. Afterwards this allocator
    // has no pool (a later allocation starts a new one).
    void release() noexcept {
        if (!m_pool)
            return;
        m_pool->m_flags -= fixed_size_helper::one_reference;
        if (m_pool->m_flags < fixed_size_helper::one_reference) {
            internal_helper binding(&m_pool, this);
            fixed_size_helper::release(binding, m_pool);
        }
        m_pool = nullptr;
    }

    // Exchanges the pools (and the base allocators) of two allocators.
    void swap(fixed_size_allocator& other) noexcept {
        A& mine = *this;
        A& theirs = other;
        A tmp(mine);
        mine = theirs;
        theirs = tmp;
        fixed_size_helper::pool* p = m_pool;
        m_pool = other.m_pool;
        other.m_pool = p;
    }

    const fixed_size_helper::pool* pool() const noexcept { return m_pool; }
    const A& base() const noexcept { return *this; }

private:
    struct internal_helper final : fixed_size_helper::allocate_helper {
        internal_helper(fixed_size_helper::pool** pool_pointer, A* base)
            : allocate_helper(pool_pointer), m_allocator(base) {}
        void* allocate(uint32_t n, uint32_t alignment, uint32_t offset, int flags) override {
            return m_allocator->allocate(n, alignment, offset, flags);
        }
        void* allocate(uint32_t n, int flags) override { return m_allocator->allocate(n, flags); }
        void* deallocate(void* p, uint32_t n) override { return m_allocator->deallocate(p, n); }

        A* m_allocator;
    };

    fixed_size_helper::pool* m_pool = nullptr;
};

}  // namespace zel
