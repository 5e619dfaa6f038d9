// Short constant texts held in place, and working copies of them that wipe themselves.
//
// zel::fixed_char_array<N> is N narrow characters in a static object (no length, no heap):
// constructed from a literal of at least N bytes, of which it keeps the first N unchanged.
// zel::fixed_char_array_copy<N> is a local working copy: its first N - 1 bytes come from the stored
// array, then a terminator; on destruction all N bytes are set to zero by a write the compiler may
// not drop.
#pragma once

#include <cstdint>
#include <cstring>

namespace zel {

template <uint32_t N>
class fixed_char_array {
    static_assert(N > 0);

public:
    template <uint32_t M>
    constexpr fixed_char_array(const char (&literal)[M]) : m_chars{} {  // NOLINT: built from literals
        static_assert(M >= N, "the literal, terminator included, must have at least N bytes");
        for (uint32_t i = 0; i < N; ++i)
            m_chars[i] = literal[i];
    }

    // Copies k = min(N - 1, size - 1) bytes unchanged (a zero byte among them too) and writes a
    // terminator at index k.
    void copy_to(char* destination, uint32_t size) const noexcept {
        if (size == 0)
            return;
        const uint32_t k = (N - 1 < size - 1) ? N - 1 : size - 1;
        std::memcpy(destination, m_chars, k);
        destination[k] = 0;
    }

    static constexpr uint32_t capacity = N;

private:
    char m_chars[N];
};

template <uint32_t N>
class fixed_char_array_copy {
public:
    explicit fixed_char_array_copy(const fixed_char_array<N>& stored) noexcept { stored.copy_to(m_chars, N); }
    ~fixed_char_array_copy() { explicit_bzero(m_chars, N); }

    fixed_char_array_copy(const fixed_char_array_copy&) = delete;
    fixed_char_array_copy& operator=(const fixed_char_array_copy&) = delete;

    const char* c_str() const noexcept { return m_chars; }
    operator const char*() const noexcept { return m_chars; }

private:
    char m_chars[N];
};

}  // namespace zel
