// zel::pair: first then second; construction, copy, assignment and destruction member-wise.
#pragma once

namespace zel {

template <typename T1, typename T2>
struct pair {
    using first_type = T1;
    using second_type = T2;

    T1 first;
    T2 second;

    pair() : first(), second() {}
    pair(const T1& a, const T2& b) : first(a), second(b) {}
    // Converts member-wise, so a pair<int, int> builds a pair<long, double> when each member
    // converts.
    template <typename U1, typename U2>
    pair(const pair<U1, U2>& other) : first(other.first), second(other.second) {}
    pair(const pair&) = default;
    pair& operator=(const pair&) = default;
};

// Deduction guide: pair(1, 2.5) deduces pair<int, double>.
template <typename T1, typename T2>
pair(T1, T2) -> pair<T1, T2>;

template <typename T1, typename T2>
pair<T1, T2> make_pair(const T1& a, const T2& b) {
    return pair<T1, T2>(a, b);
}

template <typename T1, typename T2>
bool operator==(const pair<T1, T2>& x, const pair<T1, T2>& y) {
    return x.first == y.first && x.second == y.second;
}
template <typename T1, typename T2>
bool operator!=(const pair<T1, T2>& x, const pair<T1, T2>& y) {
    return !(x == y);
}
template <typename T1, typename T2>
bool operator<(const pair<T1, T2>& x, const pair<T1, T2>& y) {
    // Lexicographic with < alone: the second members decide only when neither first is less, so
    // (2, 1) < (2, 3) holds and (1, 9) < (2, 0) holds too.
    return x.first < y.first || (!(y.first < x.first) && x.second < y.second);
}

}  // namespace zel
