// zel::vector: a dynamic array over an allocator, and zel::inline_vector, a vector with room for
// K elements inside the object.
//
// Growth on push_back: capacity + 8 while below 8, else capacity * 1.5 (0, 8, 12, 18, 27, ...).
// reserve and copies allocate exactly what is asked for. The storage is one block of
// capacity * sizeof(T) bytes, given back with that same byte count. Elements are copied, never moved.
// Iterators are plain element pointers, so the std algorithms apply directly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>

#include "zelstl/allocator.h"
#include "zelstl/check.h"
#include "zelstl/memory.h"

namespace zel {

template <typename T, typename A = allocator>
class vector {
public:
    using value_type = T;
    using allocator_type = A;
    using size_type = uint32_t;
    using difference_type = std::ptrdiff_t;
    using reference = T&;
    using const_reference = const T&;
    using pointer = T*;
    using const_pointer = const T*;
    using iterator = T*;
    using const_iterator = const T*;
    using reverse_iterator = std::reverse_iterator<iterator>;
    using const_reverse_iterator = std::reverse_iterator<const_iterator>;

    vector() = default;
    explicit vector(const A& a) : m_allocator(a) {}

    vector(const vector& other) : m_allocator(other.m_allocator) {
        reserve(other.size());
        m_end = uninitialized_copy_n(other.m_start, other.size(), m_start);
    }

    vector(std::initializer_list<T> values, const A& a = A()) : m_allocator(a) {
        reserve(static_cast<uint32_t>(values.size()));
        m_end = uninitialized_copy_n(values.begin(), static_cast<uint32_t>(values.size()), m_start);
    }

    template <typename ForwardIt, typename = typename std::iterator_traits<ForwardIt>::iterator_category>
    vector(ForwardIt first, ForwardIt last, const A& a = A()) : m_allocator(a) {
        const auto n = static_cast<uint32_t>(std::distance(first, last));
        reserve(n);
        m_end = uninitialized_copy_n(first, n, m_start);
    }

    ~vector() {
        if (m_start) {
            destroy_n(m_start, size());
            m_allocator.deallocate(m_start, capacity() * static_cast<uint32_t>(sizeof(T)));
        }
    }

    vector& operator=(const vector& other) {
        if (this == &other)
            return *this;
        const uint32_t c = other.size();
        const uint32_t s = size();
        if (c < s) {
            destroy_n(m_start + c, s - c);
        } else {
            reserve(c);
            uninitialized_copy_n(other.m_start + s, c - s, m_start + s);
        }
        copy_n(other.m_start, c < s ? c : s, m_start);
        m_end = m_start + c;
        return *this;
    }

    // Size and storage.
    uint32_t size() const noexcept { return static_cast<uint32_t>(m_end - m_start); }
    uint32_t capacity() const noexcept { return static_cast<uint32_t>(m_capacity_end - m_start); }
    bool empty() const noexcept { return m_start == m_end; }
    T* data() noexcept { return m_start; }
    const T* data() const noexcept { return m_start; }
    const A& get_allocator() const noexcept { return m_allocator; }

    // Element access; operator [] is unchecked unless built with ZEL_CHECKED.
    T& operator[](uint32_t offset) noexcept {
        ZEL_CHECK(m_start + offset < m_end);
        return m_start[offset];
    }
    const T& operator[](uint32_t offset) const noexcept {
        ZEL_CHECK(m_start + offset < m_end);
        return m_start[offset];
    }
    T& front() noexcept { return *m_start; }
    const T& front() const noexcept { return *m_start; }
    T& back() noexcept { return m_end[-1]; }
    const T& back() const noexcept { return m_end[-1]; }

    iterator begin() noexcept { return m_start; }
    iterator end() noexcept { return m_end; }
    const_iterator begin() const noexcept { return m_start; }
    const_iterator end() const noexcept { return m_end; }
    const_iterator cbegin() const noexcept { return m_start; }
    const_iterator cend() const noexcept { return m_end; }
    reverse_iterator rbegin() noexcept { return reverse_iterator(m_end); }
    reverse_iterator rend() noexcept { return reverse_iterator(m_start); }
    const_reverse_iterator rbegin() const noexcept { return const_reverse_iterator(m_end); }
    const_reverse_iterator rend() const noexcept { return const_reverse_iterator(m_start); }

    // Appends a copy of value (which must not be an element of this vector); returns the new element.
    T* push_back(const T& value) {
        if (m_end == m_capacity_end)
            grow();
        ::new (static_cast<void*>(m_end)) T(value);
        return m_end++;
    }
    // Appends a default-constructed (plain records: zero-filled) element.
    T* push_back() {
        if (m_end == m_capacity_end)
            grow();
        ::new (static_cast<void*>(m_end)) T();
        return m_end++;
    }

    void pop_back() noexcept {
        ZEL_CHECK(m_start < m_end);
        --m_end;
        destroy_n(m_end, 1);
    }

    // Makes the capacity at least n elements, allocating exactly n; never reduces it.
    void reserve(uint32_t n) {
        if (n <= capacity())
            return;
        T* block = static_cast<T*>(m_allocator.allocate(checked_bytes(n, sizeof(T)), 0));
        const uint32_t old_size = size();
        if (m_start) {
            uninitialized_copy_n(m_start, old_size, block);
            destroy_n(m_start, old_size);
            m_allocator.deallocate(m_start, capacity() * static_cast<uint32_t>(sizeof(T)));
        }
        m_start = block;
        m_end = block + old_size;
        m_capacity_end = block + n;
    }

    // Grows with default-constructed elements (through the fill form of insert) or erases the tail.
    void resize(uint32_t n) {
        if (size() < n) {
            const T value = T();
            insert(m_end, n - size(), value);
        } else {
            erase(m_start + n, m_end);
        }
    }

    // Inserts n copies of value before position; value must not be an element of this vector.
    // Returns the first inserted element.
    T* insert(const T* position, uint32_t n, const T& value) {
        T* pos = const_cast<T*>(position);
        if (n == 0)
            return pos;
        const uint32_t s = size();
        if (capacity() < checked_sum(s, n)) {
            const uint32_t new_capacity = grown_capacity(checked_sum(capacity(), n));
            T* block = static_cast<T*>(m_allocator.allocate(checked_bytes(new_capacity, sizeof(T)), 0));
            const uint32_t before = m_start ? static_cast<uint32_t>(pos - m_start) : 0;
            if (m_start) {
                uninitialized_copy_n(m_start, before, block);
                uninitialized_fill_n(block + before, n, value);
                uninitialized_copy_n(pos, s - before, block + before + n);
                destroy_n(m_start, s);
                m_allocator.deallocate(m_start, capacity() * static_cast<uint32_t>(sizeof(T)));
            } else {
                uninitialized_fill_n(block, n, value);
            }
            m_start = block;
            m_end = block + s + n;
            m_capacity_end = block + new_capacity;
            return block + before;
        }
        const uint32_t t = static_cast<uint32_t>(m_end - pos);
        if (t < n) {
            uninitialized_copy_n(pos, t, pos + n);
            uninitialized_fill_n(m_end, n - t, value);
            assign_fill(pos, t, value);
        } else {
            uninitialized_copy_n(m_end - n, n, m_end);
            copy_backward_n(m_end - n, t - n, m_end);
            assign_fill(pos, n, value);
        }
        m_end += n;
        return pos;
    }

    // Inserts copies of [first, last) (not elements of this vector) before position; returns the
    // first inserted element. In place only while size + n stays strictly below the capacity.
    template <typename ForwardIt, typename = typename std::iterator_traits<ForwardIt>::iterator_category>
    T* insert(const T* position, ForwardIt first, ForwardIt last) {
        T* pos = const_cast<T*>(position);
        const auto n = static_cast<uint32_t>(std::distance(first, last));
        if (n == 0)
            return pos;
        const uint32_t s = size();
        const uint32_t before = static_cast<uint32_t>(pos - m_start);
        if (s + n < capacity()) {
            const uint32_t t = static_cast<uint32_t>(m_end - pos);
            if (t < n) {
                uninitialized_copy_n(pos, t, pos + n);
                ForwardIt mid = std::next(first, t);
                uninitialized_copy_n(mid, n - t, m_end);
                copy_n(first, t, pos);
            } else {
                uninitialized_copy_n(m_end - n, n, m_end);
                copy_backward_n(m_end - n, t - n, m_end);
                copy_n(first, n, pos);
            }
            m_end += n;
            return pos;
        }
        uint32_t m = s + n;
        const uint32_t grown = m + m / 2;
        vector other(m_allocator);
        other.reserve(grown < m ? m : grown);
        T* out = uninitialized_copy_n(m_start, before, other.m_start);
        out = uninitialized_copy_n(first, n, out);
        out = uninitialized_copy_n(pos, s - before, out);
        other.m_end = out;
        swap(other);
        return m_start + before;
    }

    T* insert(const T* position, const T& value) { return insert(position, 1, value); }

    // Removes [first, last); returns first, which now holds the element that followed the run.
    T* erase(const T* first, const T* last) {
        T* f = const_cast<T*>(first);
        T* l = const_cast<T*>(last);
        const uint32_t n = static_cast<uint32_t>(l - f);
        if (n == 0)
            return f;
        copy_n(l, static_cast<uint32_t>(m_end - l), f);
        destroy_n(m_end - n, n);
        m_end -= n;
        return f;
    }
    T* erase(const T* position) { return erase(position, position + 1); }

    // Destroys every element; the storage stays.
    void clear() noexcept {
        destroy_n(m_start, size());
        m_end = m_start;
    }

    // Exchanges storage when the allocators compare equal, else the elements one by one; each
    // vector keeps its own allocator.
    void swap(vector& other) {
        if (this == &other)
            return;
        if (m_allocator == other.m_allocator) {
            swap_storage(other);
            return;
        }
        const uint32_t a = other.size();
        const uint32_t b = size();
        const uint32_t c = a < b ? b : a;
        if (a < c)
            other.resize(c);
        else
            resize(c);
        for (uint32_t i = 0; i < c; ++i) {
            T tmp(m_start[i]);
            m_start[i] = other.m_start[i];
            other.m_start[i] = tmp;
        }
        resize(a);
        other.resize(b);
    }

    friend bool operator==(const vector& x, const vector& y) {
        if (x.size() != y.size())
            return false;
        for (uint32_t i = 0; i < x.size(); ++i)
            if (!(x.m_start[i] == y.m_start[i]))
                return false;
        return true;
    }

    // Copy-assigns value to n consecutive constructed elements.
    static void assign_fill(T* dst, uint32_t n, const T& value) {
        for (uint32_t i = 0; i < n; ++i)
            dst[i] = value;
    }

private:
    // m + 8 below 8, else m * 1.5, capped at the largest count (the byte count is checked when
    // the block is allocated).
    static uint32_t grown_capacity(uint32_t m) noexcept {
        const uint64_t grown = m < 8 ? uint64_t(m) + 8 : uint64_t(m) + m / 2;
        return grown > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(grown);
    }

    void grow() {
        const uint32_t c = capacity();
        if (c == UINT32_MAX)
            throw std::bad_alloc();
        reserve(grown_capacity(c));
    }

    void swap_storage(vector& other) noexcept {
        T* p = m_start;
        m_start = other.m_start;
        other.m_start = p;
        p = m_end;
        m_end = other.m_end;
        other.m_end = p;
        p = m_capacity_end;
        m_capacity_end = other.m_capacity_end;
        other.m_capacity_end = p;
    }

    T* m_start = nullptr;
    T* m_end = nullptr;
    T* m_capacity_end = nullptr;
    [[no_unique_address]] A m_allocator;
};

template <typename T, typename A>
void swap(vector<T, A>& x, vector<T, A>& y) {
    x.swap(y);
}

// A vector with room for K elements inside the object: it takes its inline buffer (exactly
// K * sizeof(T) bytes) at construction and goes to the global allocator only past K elements.
// A copy takes a fresh buffer of its own and then copies the elements.
template <typename T, uint32_t K, typename Base = allocator>
class inline_vector : public vector<T, inline_buffer_allocator<K * sizeof(T), alignof(T), Base>> {
    using base = vector<T, inline_buffer_allocator<K * sizeof(T), alignof(T), Base>>;

public:
    static constexpr uint32_t inline_count = K;

    inline_vector() { base::reserve(K); }
    inline_vector(const inline_vector& other) : base() {
        base::reserve(K);
        base::operator=(other);
    }
    inline_vector(std::initializer_list<T> values) : base() {
        base::reserve(K);
        base::insert(base::end(), values.begin(), values.end());
    }
    inline_vector& operator=(const inline_vector& other) {
        base::operator=(other);
        return *this;
    }
};

// Over vectors of pointers: the first element equal to value, or end().
template <typename T, typename A>
T** find(vector<T*, A>& v, const T* value) noexcept {
    T** it = v.begin();
    while (it != v.end() && *it != value)
        ++it;
    return it;
}

// Over vectors of pointers: removes every element equal to value by exchanging it with the last
// element and dropping the last one (element order is not kept); returns the number removed.
template <typename T, typename A>
uint32_t remove_all(vector<T*, A>& v, const T* value) noexcept {
    uint32_t removed = 0;
    T** it = v.begin();
    while (it != v.end()) {
        if (*it == value) {
            *it = v.back();
            v.pop_back();
            ++removed;
        } else {
            ++it;
        }
    }
    return removed;
}

}  // namespace zel
