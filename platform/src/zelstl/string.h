// zel::basic_string: a terminated text of char or char16_t (UTF-16) over an allocator.
//
//   zel::string       char,     32-byte inline buffer: up to 31 characters without the heap
//   zel::wstring      char16_t, 64-byte inline buffer: up to 31 units without the heap
//   zel::heap_string  char over zel::allocator: no storage until a text is assigned, then exactly
//                     length + 1 bytes (the compact form for records kept in bulk)
//
// Growth is exact: storage is length + 1 characters when it has to grow, never more, and it only
// changes when assign, append, reserve or resize needs more room. Every operation that changes the
// storage allocates the new block before it releases the old one.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <type_traits>

#include "zelstl/allocator.h"
#include "zelstl/check.h"

namespace zel {

// Length of a terminated text; a null pointer is the empty text.
inline uint32_t string_length(const char* s) noexcept {
    return s ? static_cast<uint32_t>(std::strlen(s)) : 0;
}
inline uint32_t string_length(const char16_t* s) noexcept {
    if (!s)
        return 0;
    const char16_t* p = s;
    while (*p)
        ++p;
    return static_cast<uint32_t>(p - s);
}

// strncmp over k units: stops at the first difference or at a zero unit in both.
inline int string_compare_n(const char* a, const char* b, uint32_t k) noexcept {
    return k ? std::strncmp(a, b, k) : 0;
}
inline int string_compare_n(const char16_t* a, const char16_t* b, uint32_t k) noexcept {
    for (uint32_t i = 0; i < k; ++i) {
        if (a[i] != b[i])
            return static_cast<int>(a[i]) - static_cast<int>(b[i]);
        if (a[i] == 0)
            return 0;
    }
    return 0;
}

template <typename C, typename A>
class basic_string {
    static_assert(std::is_same_v<C, char> || std::is_same_v<C, char16_t>,
                  "zel::basic_string holds char or char16_t (UTF-16) text");

public:
    using value_type = C;
    using allocator_type = A;
    using size_type = uint32_t;
    using iterator = C*;
    using const_iterator = const C*;

    // Characters of storage (terminator included) taken at construction: the whole inline buffer
    // of the allocator, or none for allocators without one.
    static constexpr uint32_t initial_capacity = inline_buffer_bytes<A> / sizeof(C);

    basic_string() { init_storage(); }
    basic_string(const C* text) {  // NOLINT: implicit from a literal, as the std strings
        init_storage();
        assign(text, string_length(text));
    }
    basic_string(const C* text, uint32_t count) {
        init_storage();
        assign(text, count);
    }
    explicit basic_string(std::basic_string_view<C> text) {
        init_storage();
        assign(text.data(), static_cast<uint32_t>(text.size()));
    }
    // A copy of a string without storage has no storage either.
    basic_string(const basic_string& other) {
        init_storage();
        if (other.m_capacity)
            assign(other.m_data, other.m_length);
    }
    template <typename B>
    explicit basic_string(const basic_string<C, B>& other) {
        init_storage();
        if (other.capacity())
            assign(other.data(), other.size());
    }

    ~basic_string() {
        if (m_data)
            m_allocator.deallocate(m_data, m_capacity * static_cast<uint32_t>(sizeof(C)));
    }

    basic_string& operator=(const basic_string& other) {
        if (this != &other)
            assign(other.m_data, other.m_length);
        return *this;
    }
    template <typename B>
    basic_string& operator=(const basic_string<C, B>& other) {
        return assign(other.data(), other.size());
    }
    basic_string& operator=(const C* text) { return assign(text, string_length(text)); }
    basic_string& operator=(std::basic_string_view<C> text) {
        return assign(text.data(), static_cast<uint32_t>(text.size()));
    }

    // The text; a string without storage gives the empty text.
    const C* c_str() const noexcept { return m_data ? m_data : empty_text(); }
    // The storage itself (null while there is none).
    C* data() noexcept { return m_data; }
    const C* data() const noexcept { return m_data; }
    uint32_t size() const noexcept { return m_length; }
    uint32_t length() const noexcept { return m_length; }
    // Characters of storage including the terminator; 0 when there is no storage.
    uint32_t capacity() const noexcept { return m_capacity; }
    bool empty() const noexcept { return m_length == 0; }
    const A& get_allocator() const noexcept { return m_allocator; }

    C& operator[](uint32_t i) noexcept {
        ZEL_CHECK(i <= m_length);
        return m_data[i];
    }
    const C& operator[](uint32_t i) const noexcept {
        ZEL_CHECK(i <= m_length);
        return m_data[i];
    }
    C* begin() noexcept { return m_data; }
    C* end() noexcept { return m_data + m_length; }
    const C* begin() const noexcept { return m_data; }
    const C* end() const noexcept { return m_data + m_length; }

    std::basic_string_view<C> view() const noexcept { return {c_str(), m_length}; }
    operator std::basic_string_view<C>() const noexcept { return view(); }

    // Replaces the text with count characters from p (which may lie inside this string).
    // Count 0 empties the text and keeps the storage.
    basic_string& assign(const C* p, uint32_t count) {
        if (m_capacity < checked_sum(count, 1)) {
            C* block = allocate_chars(count + 1);
            copy_chars(block, p, count);
            release_storage();
            m_data = block;
            m_capacity = count + 1;
        } else {
            move_chars(m_data, p, count);
        }
        m_data[count] = 0;
        m_length = count;
        return *this;
    }
    basic_string& assign(const C* text) { return assign(text, string_length(text)); }
    template <typename B>
    basic_string& assign(const basic_string<C, B>& other) {
        return assign(other.data(), other.size());
    }

    // Zero characters; the storage stays.
    void clear() { assign(m_data, 0); }

    // Appends count characters from p (which may lie inside this string). When the text outgrows
    // the storage, the new storage is exactly the new length plus the terminator.
    basic_string& append(const C* p, uint32_t count) {
        const uint32_t total = checked_sum(m_length, count);
        if (total >= m_capacity) {
            C* block = allocate_chars(checked_sum(total, 1));
            copy_chars(block, m_data, m_length);
            copy_chars(block + m_length, p, count);
            release_storage();
            m_data = block;
            m_capacity = total + 1;
        } else {
            move_chars(m_data + m_length, p, count);
        }
        m_data[total] = 0;
        m_length = total;
        return *this;
    }
    basic_string& append(const C* text) { return append(text, string_length(text)); }
    template <typename B>
    basic_string& append(const basic_string<C, B>& other) {
        return append(other.data(), other.size());
    }
    basic_string& append(std::basic_string_view<C> text) {
        return append(text.data(), static_cast<uint32_t>(text.size()));
    }
    basic_string& push_back(C c) { return append(&c, 1); }

    basic_string& operator+=(const C* text) { return append(text); }
    basic_string& operator+=(C c) { return append(&c, 1); }
    template <typename B>
    basic_string& operator+=(const basic_string<C, B>& other) {
        return append(other);
    }
    basic_string& operator+=(std::basic_string_view<C> text) { return append(text); }

    // Room for n characters and the terminator; never reduces the storage.
    void reserve(uint32_t n) {
        if (m_capacity >= checked_sum(n, 1))
            return;
        C* block = allocate_chars(n + 1);
        copy_chars(block, m_data, m_length);
        block[m_length] = 0;
        release_storage();
        m_data = block;
        m_capacity = n + 1;
    }

    // Length n; new positions are filled with c.
    void resize(uint32_t n, C c = C()) {
        if (m_capacity < checked_sum(n, 1)) {
            C* block = allocate_chars(n + 1);
            copy_chars(block, m_data, m_length);
            release_storage();
            m_data = block;
            m_capacity = n + 1;
        }
        for (uint32_t i = m_length; i < n; ++i)
            m_data[i] = c;
        m_data[n] = 0;
        m_length = n;
    }

    // printf-style formatting into the string, with room for room - 1 characters at least.
    // Output that does not fit the storage is cut at capacity - 1 characters.
    template <typename D = C, typename = std::enable_if_t<std::is_same_v<D, char>>>
    [[gnu::format(printf, 3, 4)]] basic_string& format(uint32_t room, const char* fmt, ...) {
        va_list args;
        va_start(args, fmt);
        vformat(room, fmt, args);
        va_end(args);
        return *this;
    }
    template <typename D = C, typename = std::enable_if_t<std::is_same_v<D, char>>>
    [[gnu::format(printf, 3, 0)]] basic_string& vformat(uint32_t room, const char* fmt, va_list args) {
        if (room > m_capacity)
            reserve(room - 1);
        if (m_capacity == 0)
            return *this;
        // vsnprintf reports the length the whole output would have: at or past the capacity the
        // output was cut.
        const int written = std::vsnprintf(m_data, m_capacity, fmt, args);
        if (written < 0 || static_cast<uint32_t>(written) >= m_capacity) {
            m_length = m_capacity - 1;
            m_data[m_length] = 0;
        } else {
            m_length = static_cast<uint32_t>(written);
        }
        return *this;
    }

    // Negative, zero or positive: a bounded comparison over the common length (stopping at a zero
    // character like strncmp), then the shorter text first.
    int compare(const C* p, uint32_t count) const noexcept {
        const uint32_t k = m_length < count ? m_length : count;
        const int r = string_compare_n(m_data, p, k);
        if (r != 0)
            return r;
        if (m_length < count)
            return -1;
        return m_length > count ? 1 : 0;
    }
    int compare(const C* text) const noexcept { return compare(text, string_length(text)); }
    template <typename B>
    int compare(const basic_string<C, B>& other) const noexcept {
        return compare(other.data(), other.size());
    }

    // Exchanges two strings through a temporary copy and two assignments.
    void swap_values(basic_string& other) {
        basic_string tmp(*this);
        *this = other;
        other = tmp;
    }

    // Equal lengths and equal characters.
    template <typename B>
    bool equals(const basic_string<C, B>& other) const noexcept {
        return m_length == other.size() &&
               (m_length == 0 || std::memcmp(m_data, other.data(), m_length * sizeof(C)) == 0);
    }
    bool equals(const C* text) const noexcept {
        const uint32_t n = string_length(text);
        return m_length == n && (n == 0 || std::memcmp(m_data, text, n * sizeof(C)) == 0);
    }

private:
    template <typename, typename>
    friend class basic_string;

    static const C* empty_text() noexcept {
        static constexpr C zero = 0;
        return &zero;
    }

    void init_storage() {
        if constexpr (initial_capacity > 0)
            reserve(initial_capacity - 1);
    }

    C* allocate_chars(uint32_t n) { return static_cast<C*>(m_allocator.allocate(checked_bytes(n, sizeof(C)), 0)); }
    void release_storage() noexcept {
        if (m_data)
            m_allocator.deallocate(m_data, m_capacity * static_cast<uint32_t>(sizeof(C)));
    }
    static void copy_chars(C* dst, const C* src, uint32_t n) noexcept {
        if (n)
            std::memcpy(dst, src, n * sizeof(C));
    }
    static void move_chars(C* dst, const C* src, uint32_t n) noexcept {
        if (n)
            std::memmove(dst, src, n * sizeof(C));
    }

    uint32_t m_length = 0;
    uint32_t m_capacity = 0;
    C* m_data = nullptr;
    [[no_unique_address]] A m_allocator;
};

using string = basic_string<char, inline_buffer_allocator<32>>;
using wstring = basic_string<char16_t, inline_buffer_allocator<64>>;
using heap_string = basic_string<char, allocator>;

template <typename C, typename A, typename B>
bool operator==(const basic_string<C, A>& x, const basic_string<C, B>& y) noexcept {
    return x.equals(y);
}
template <typename C, typename A>
bool operator==(const basic_string<C, A>& x, const C* y) noexcept {
    return x.equals(y);
}
template <typename C, typename A, typename B>
bool operator!=(const basic_string<C, A>& x, const basic_string<C, B>& y) noexcept {
    return !x.equals(y);
}
// The lengths differ or the characters differ.
template <typename C, typename A>
bool operator!=(const basic_string<C, A>& x, const C* y) noexcept {
    return !x.equals(y);
}
template <typename C, typename A, typename B>
bool operator<(const basic_string<C, A>& x, const basic_string<C, B>& y) noexcept {
    return x.compare(y) < 0;
}

template <typename C, typename A, typename B>
basic_string<C, A> operator+(const basic_string<C, A>& x, const basic_string<C, B>& y) {
    basic_string<C, A> r(x);
    r.append(y);
    return r;
}
template <typename C, typename A>
basic_string<C, A> operator+(const basic_string<C, A>& x, const C* y) {
    basic_string<C, A> r(x);
    r.append(y);
    return r;
}
template <typename C, typename A>
basic_string<C, A> operator+(const C* x, const basic_string<C, A>& y) {
    basic_string<C, A> r(x);
    r.append(y);
    return r;
}

template <typename C, typename A>
void swap(basic_string<C, A>& x, basic_string<C, A>& y) {
    x.swap_values(y);
}

}  // namespace zel
