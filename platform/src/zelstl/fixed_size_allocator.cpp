/*
 * Implements the pool engine. An allocation takes the most recently freed element, else bumps a
 * cursor through the current block, else adds a block and carves from it. The first allocation
 * creates the pool header and its first block in one base allocation; later blocks are allocated
 * alone and chained after it. Release walks the chain and returns each allocation to the base
 * allocator with the byte count it was requested with.
 */
#include "zelstl/fixed_size_allocator.h"

namespace zel {

namespace {
constexpr uint32_t default_block_count = 16;

// Elements start right after the block header, so they are aligned only as strictly as a block is.
char* elements_of(fixed_size_helper::block* b) noexcept {
    return reinterpret_cast<char*>(b + 1);
}
}  // namespace

void* fixed_size_helper::allocate(allocate_helper& binding, uint32_t size, int) {
    pool* p = *binding.m_pool;
    if (!p)
        return grow(binding, size);
    // A freed element's first bytes hold the link to the next free one, so popping reads the link
    // stored inside the element.
    if (p->m_free_list) {
        void* element = p->m_free_list;
        p->m_free_list = *static_cast<void**>(element);
        return element;
    }
    block* current = p->m_current_block;
    if (current && current->m_cur < current->m_limit) {
        void* element = current->m_cur;
        current->m_cur += size;
        return element;
    }
    if (p->m_flags & may_grow)
        return grow(binding, p->m_element_size);
    return nullptr;
}

void fixed_size_helper::free(pool* p, void* element) noexcept {
    *static_cast<void**>(element) = p->m_free_list;
    p->m_free_list = element;
}

void* fixed_size_helper::grow(allocate_helper& binding, uint32_t element_size) {
    pool* p = *binding.m_pool;
    uint32_t count = default_block_count;
    if (p) {
        // Doubling: a full block of 16 elements of 24 bytes spans 384 bytes, so the next block
        // gets 2 * 384 / 24 = 32 elements.
        if (block* current = p->m_current_block)
            count = static_cast<uint32_t>(2 * (current->m_limit - current->m_begin) / p->m_element_size);
        else
            count = p->m_initial_count ? p->m_initial_count : default_block_count;
    }
    if (!add_block(binding, element_size, count))
        return nullptr;
    block* current = (*binding.m_pool)->m_current_block;
    // Returns null rather than carving past the limit when the new block cannot hold one element.
    if (current->m_limit - current->m_cur < static_cast<std::ptrdiff_t>(element_size))
        return nullptr;
    void* element = current->m_cur;
    current->m_cur += element_size;
    return element;
}

bool fixed_size_helper::add_block(allocate_helper& binding, uint32_t element_size, uint32_t count) {
    pool* p = *binding.m_pool;
    block* b;
    // The block's byte count must fit 32 bits; a pool that cannot have it does not grow.
    const uint64_t elements = static_cast<uint64_t>(element_size) * count;
    const uint64_t header = p ? sizeof(block) : sizeof(pool) + sizeof(block);
    if (elements + header > UINT32_MAX)
        return false;
    if (!p) {
        void* memory = binding.allocate(static_cast<uint32_t>(header + elements), 0);
        if (!memory)
            return false;
        p = static_cast<pool*>(memory);
        p->m_free_list = nullptr;
        p->m_first_block = nullptr;
        p->m_current_block = nullptr;
        // The creating allocator holds the one reference; each copy adds one_reference.
        p->m_flags = may_grow | owns_header | one_reference;
        p->m_initial_count = count;
        p->m_element_size = element_size;
        *binding.m_pool = p;
        // The first block's header follows the pool header in the same allocation.
        b = reinterpret_cast<block*>(p + 1);
    } else {
        void* memory = binding.allocate(static_cast<uint32_t>(header + elements), 0);
        if (!memory)
            return false;
        b = static_cast<block*>(memory);
    }
    init_block(p, b, element_size, count);
    return true;
}

void fixed_size_helper::init_block(pool* p, block* b, uint32_t element_size, uint32_t count) noexcept {
    b->m_next = nullptr;
    b->m_begin = b->m_cur = elements_of(b);
    b->m_limit = b->m_begin + static_cast<std::size_t>(element_size) * count;
    // Appends the block to the chain, so release later reaches every block from the first.
    if (p->m_current_block)
        p->m_current_block->m_next = b;
    else
        p->m_first_block = b;
    p->m_current_block = b;
}

void fixed_size_helper::release(allocate_helper& binding, pool* p) noexcept {
    block* first = p->m_first_block;
    block* b = first;
    // The first block normally lives inside the header allocation and is freed with it, not on its
    // own.
    if (b && !(p->m_flags & first_block_apart))
        b = b->m_next;
    while (b) {
        block* next = b->m_next;
        binding.deallocate(b, static_cast<uint32_t>(sizeof(block) + (b->m_limit - b->m_begin)));
        b = next;
    }
    if (p->m_flags & owns_header) {
        // Recomputes the size the header allocation was made with: pool, block header and the
        // first block's elements.
        const uint32_t first_bytes = first ? static_cast<uint32_t>(first->m_limit - first->m_begin) : 0;
        binding.deallocate(p, static_cast<uint32_t>(sizeof(pool) + sizeof(block)) + first_bytes);
    }
    *binding.m_pool = nullptr;
}

}  // namespace zel
