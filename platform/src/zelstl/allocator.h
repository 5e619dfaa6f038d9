// zel::allocator, the default allocator of the container library, and
// zel::inline_buffer_allocator, which hands out a buffer inside its own object once at a time.
//
// Every allocator used with the containers offers:
//   void* allocate(uint32_t n, int flags);                      flags are always 0
//   void* allocate(uint32_t n, uint32_t alignment, uint32_t offset, int flags);
//   void* deallocate(void* p, uint32_t n);                      n = the count asked for p
//   copy construction, and == (decides whether storage may be exchanged by swap).
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

namespace zel {

// The containers count sizes and indices in unsigned 32-bit units.
using size_type = uint32_t;

// The bytes of n elements of `size` bytes each. Byte counts are 32-bit too: a product that does
// not fit raises std::bad_alloc, as an allocation that cannot be met does, instead of wrapping
// to a block too small for what is then stored in it.
inline uint32_t checked_bytes(uint32_t n, size_t size) {
    const uint64_t bytes = static_cast<uint64_t>(n) * size;
    if (bytes > UINT32_MAX)
        throw std::bad_alloc();
    return static_cast<uint32_t>(bytes);
}

// a + b for element counts; std::bad_alloc when the sum does not fit 32 bits.
inline uint32_t checked_sum(uint32_t a, uint32_t b) {
    if (b > UINT32_MAX - a)
        throw std::bad_alloc();
    return a + b;
}

class allocator {
public:
    allocator() noexcept = default;

    // n bytes from the global allocation function; raises std::bad_alloc when out of memory.
    void* allocate(uint32_t n, int flags = 0);
    // The aligned form; the alignment and offset are ignored (the global function's blocks are
    // aligned for every fundamental type).
    void* allocate(uint32_t n, uint32_t alignment, uint32_t offset, int flags = 0);
    // Gives p back to the global release function (sized, so a mismatch is caught by the
    // address sanitizer) and returns p.
    void* deallocate(void* p, uint32_t n) noexcept;

    friend bool operator==(const allocator&, const allocator&) noexcept { return true; }
};

// An allocator whose object holds N bytes that it hands out to one request of at most N bytes
// at a time; every other request goes to the base allocator (zel::allocator). Copies start with
// their own, free buffer: the contents are never copied or shared. Two such allocators compare
// equal only when neither buffer is in use, so containers over it exchange storage by swap only
// when both are on the heap.
template <uint32_t N, size_t Align = alignof(void*), typename Base = allocator>
class inline_buffer_allocator : public Base {
public:
    static constexpr uint32_t buffer_size = N;

    inline_buffer_allocator() noexcept = default;
    inline_buffer_allocator(const inline_buffer_allocator& other) noexcept : Base(other) {}
    inline_buffer_allocator& operator=(const inline_buffer_allocator& other) noexcept {
        Base::operator=(other);
        return *this;
    }

    void* allocate(uint32_t n, int flags = 0) {
        if (m_buffer_free && n <= N) {
            m_buffer_free = false;
            return m_buffer;
        }
        return Base::allocate(n, flags);
    }
    void* allocate(uint32_t n, uint32_t alignment, uint32_t offset, int flags = 0) {
        if (m_buffer_free && n <= N) {
            m_buffer_free = false;
            return m_buffer;
        }
        return Base::allocate(n, alignment, offset, flags);
    }
    void* deallocate(void* p, uint32_t n) noexcept {
        if (p == static_cast<void*>(m_buffer)) {
            m_buffer_free = true;
            return p;
        }
        return Base::deallocate(p, n);
    }

    bool buffer_free() const noexcept { return m_buffer_free; }
    const void* buffer() const noexcept { return m_buffer; }

    friend bool operator==(const inline_buffer_allocator& a, const inline_buffer_allocator& b) noexcept {
        return a.m_buffer_free && b.m_buffer_free;
    }

private:
    alignas(Align) unsigned char m_buffer[N];
    bool m_buffer_free = true;
};

// Bytes a container may find inside its allocator object (0 for allocators without a buffer).
template <typename A>
inline constexpr uint32_t inline_buffer_bytes = 0;
template <uint32_t N, size_t Align, typename Base>
inline constexpr uint32_t inline_buffer_bytes<inline_buffer_allocator<N, Align, Base>> = N;

}  // namespace zel
