// zel::hash, zel::equal_to and zel::less: the functors of the hash and ordered containers.
//
// Integers: the Park-Miller step of the key taken as a signed 32-bit value (16-bit values and
// UTF-16 units zero-extended, 64-bit values by their low 32 bits).
// Strings: FNV-1 over a sample of at most about nine characters (stride length / 10 + 1, the last
// stride left out); narrow characters enter sign-extended, UTF-16 units zero-extended.
// Hash values live only in memory; nothing stores them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "zelstl/string.h"

namespace zel {

// The integer hash: q = k / 127773, r = k % 127773 (truncating), h = 16807 r - 2836 q, plus
// 2147483647 when negative.
constexpr uint32_t hash_int32(int32_t k) noexcept {
    const int32_t q = k / 127773;
    const int32_t r = k % 127773;
    int32_t h = 16807 * r - 2836 * q;
    if (h < 0)
        h += 2147483647;
    return static_cast<uint32_t>(h);
}

inline constexpr uint32_t fnv1_offset_basis = 2166136261u;
inline constexpr uint32_t fnv1_prime = 16777619u;

// The sampled FNV-1 string hash over `length` units of `text`; Unit is the type each unit is
// widened through (signed char for narrow text, char16_t for UTF-16).
template <typename Unit, typename C>
constexpr uint32_t hash_string_sampled(const C* text, uint32_t length) noexcept {
    const uint32_t stride = length / 10 + 1;
    const uint32_t limit = stride < length ? length - stride : length;
    uint32_t h = fnv1_offset_basis;
    for (uint32_t i = 0; i < limit; i += stride)
        h = (h * fnv1_prime) ^ static_cast<uint32_t>(static_cast<int32_t>(static_cast<Unit>(text[i])));
    return h;
}

constexpr uint32_t hash_narrow(const char* text, uint32_t length) noexcept {
    return hash_string_sampled<signed char>(text, length);
}
constexpr uint32_t hash_utf16(const char16_t* text, uint32_t length) noexcept {
    return hash_string_sampled<char16_t>(text, length);
}

template <typename T>
struct hash;

#define ZEL_HASH_INTEGER(type, widened)                                       \
    template <>                                                               \
    struct hash<type> {                                                       \
        constexpr uint32_t operator()(type k) const noexcept {                \
            return hash_int32(static_cast<int32_t>(static_cast<widened>(k))); \
        }                                                                     \
    };

ZEL_HASH_INTEGER(int32_t, uint32_t)
ZEL_HASH_INTEGER(uint32_t, uint32_t)
ZEL_HASH_INTEGER(int16_t, uint16_t)
ZEL_HASH_INTEGER(uint16_t, uint16_t)
ZEL_HASH_INTEGER(char16_t, uint16_t)
ZEL_HASH_INTEGER(long, uint32_t)
ZEL_HASH_INTEGER(unsigned long, uint32_t)
ZEL_HASH_INTEGER(long long, uint32_t)
ZEL_HASH_INTEGER(unsigned long long, uint32_t)
#undef ZEL_HASH_INTEGER

// Pointers hash like 64-bit integers: by the low 32 bits of the address.
template <typename T>
struct hash<T*> {
    uint32_t operator()(const T* p) const noexcept {
        return hash_int32(static_cast<int32_t>(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p))));
    }
};

template <>
struct hash<std::string> {
    uint32_t operator()(const std::string& s) const noexcept {
        return hash_narrow(s.data(), static_cast<uint32_t>(s.size()));
    }
};
template <>
struct hash<std::u16string> {
    uint32_t operator()(const std::u16string& s) const noexcept {
        return hash_utf16(s.data(), static_cast<uint32_t>(s.size()));
    }
};

// The library's strings hash the characters before the first zero character; a key string must
// have storage.
template <typename A>
struct hash<basic_string<char, A>> {
    uint32_t operator()(const basic_string<char, A>& s) const noexcept {
        return hash_narrow(s.data(), string_length(s.data()));
    }
};
template <typename A>
struct hash<basic_string<char16_t, A>> {
    uint32_t operator()(const basic_string<char16_t, A>& s) const noexcept {
        return hash_utf16(s.data(), string_length(s.data()));
    }
};

// Key equality: == of the key type (the library's strings: equal lengths and equal characters).
template <typename T>
struct equal_to {
    bool operator()(const T& a, const T& b) const { return a == b; }
};

// Key order of the ordered containers: < of the key type (the library's strings: negative compare).
template <typename T>
struct less {
    bool operator()(const T& a, const T& b) const { return a < b; }
};

}  // namespace zel
