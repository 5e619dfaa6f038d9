// Element-range routines: the only way the containers build, copy and destroy elements (with
// zel::vector::assign_fill, which fills constructed elements).
// Elements are copied with their copy constructor and copy assignment; nothing is moved.
#pragma once

#include <cstdint>
#include <new>
#include <type_traits>

namespace zel {

// Copy-constructs n elements from src into raw storage at dst, in ascending order; returns dst + n.
template <typename InputIt, typename T>
T* uninitialized_copy_n(InputIt src, uint32_t n, T* dst) {
    for (uint32_t i = 0; i < n; ++i, ++src, ++dst)
        ::new (static_cast<void*>(dst)) T(*src);
    return dst;
}

// Copy-constructs n copies of value into raw storage at dst; returns dst + n.
template <typename T>
T* uninitialized_fill_n(T* dst, uint32_t n, const T& value) {
    for (uint32_t i = 0; i < n; ++i, ++dst)
        ::new (static_cast<void*>(dst)) T(value);
    return dst;
}

// Runs the destructor of n consecutive elements in ascending order.
template <typename T>
void destroy_n(T* first, uint32_t n) noexcept {
    if constexpr (!std::is_trivially_destructible_v<T>) {
        for (uint32_t i = 0; i < n; ++i)
            first[i].~T();
    }
}

// Copy-assigns n elements, last first: src_end and dst_end are one past the ranges.
// Safe for overlapping moves towards the end.
template <typename T>
void copy_backward_n(const T* src_end, uint32_t n, T* dst_end) {
    while (n--)
        *--dst_end = *--src_end;
}

// Copy-assigns n elements in ascending order; safe for overlapping moves towards the beginning.
template <typename InputIt, typename T>
T* copy_n(InputIt src, uint32_t n, T* dst) {
    for (uint32_t i = 0; i < n; ++i, ++src, ++dst)
        *dst = *src;
    return dst;
}

}  // namespace zel
