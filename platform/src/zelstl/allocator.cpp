/*
 * Backs zel::allocator with global operator new and delete, passing byte counts straight through.
 */
#include "zelstl/allocator.h"

namespace zel {

void* allocator::allocate(uint32_t n, int) {
    return ::operator new(n);
}

void* allocator::allocate(uint32_t n, uint32_t, uint32_t, int) {
    return ::operator new(n);
}

void* allocator::deallocate(void* p, uint32_t n) noexcept {
    // A null pointer is skipped entirely.
    if (p) {
#if defined(__cpp_sized_deallocation)
        ::operator delete(p, n);
#else
        (void)n;
        ::operator delete(p);
#endif
    }
    return p;
}

}  // namespace zel
