#pragma once

// Texts for lines of a fixed length (log messages, log lines): a text that does not fit keeps
// its start and ends with a mark that says it was cut, so that a long path in an error is seen
// up to where the line ends and a reader knows there was more. FormatText alone would leave
// out an argument whose converted text (UTF-16 into UTF-8) does not fit the room that is left,
// and cut the rest without a word.

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <cstring>
#include <string>
#include <type_traits>

#include "text/FormatText.h"

namespace ZEL {

// What a cut text ends with.
inline constexpr char kCutMark[] = " ... [cut]";

// Leaves a text of at most maxLength bytes alone. A longer one keeps its first bytes (whole
// UTF-8 characters) and ends with kCutMark, maxLength bytes in all; a maxLength too short for
// the mark keeps only the start.
void CutText(std::string& text, size_t maxLength);

namespace CutTextDetails {

// More than any number, character or pointer directive writes: width and precision stop at 99,
// a fixed-point double has at most 309 digits before its point.
constexpr size_t kNonTextBound = 512;

// At most how many characters one directive writes for the argument into narrow output.
template <class T>
size_t OutputBound(const T& value)
{
    using U = std::remove_cv_t<T>;
    if constexpr (std::is_pointer_v<U> || std::is_array_v<U>) {
        using Element = std::remove_cv_t<std::remove_pointer_t<std::decay_t<const T>>>;
        const std::decay_t<const T> pointer = value;
        if constexpr (std::is_same_v<Element, char>) {
            return pointer == nullptr ? kNonTextBound : std::max(kNonTextBound, std::strlen(pointer));
        } else if constexpr (std::is_same_v<Element, char16_t>) {
            // A UTF-16 unit takes at most three bytes of UTF-8 (a pair of them four).
            return pointer == nullptr ? kNonTextBound
                                      : std::max(kNonTextBound, 3 * std::char_traits<char16_t>::length(pointer));
        } else {
            return kNonTextBound;
        }
    } else if constexpr (FormatTextDetails::NarrowStringObject<U>) {
        return std::max(kNonTextBound, std::strlen(value.c_str()));
    } else if constexpr (FormatTextDetails::WideStringObject<U>) {
        return std::max(kNonTextBound, 3 * std::char_traits<char16_t>::length(value.c_str()));
    } else {
        return kNonTextBound;
    }
}

// At most how long the format's text is when no directive writes more than `widest`.
size_t FormattedBound(const char* format, size_t widest);

// Cuts the formatted text to capacity - 1 bytes and copies it with its terminator.
size_t CopyCut(std::string& text, char* buffer, size_t capacity);

}  // namespace CutTextDetails

// Formats like FormatText into buffer (capacity cells, terminator included), but never leaves
// out an argument: a text longer than capacity - 1 characters is formatted whole and cut with
// CutText. Returns the number of characters written.
template <class... Ts>
size_t FormatTextCut(char* buffer, size_t capacity, const char* format, const Ts&... args)
{
    if (capacity == 0 || format == nullptr)
        return FormatText(buffer, capacity, format, args...);
    size_t widest = 0;
    ((widest = std::max(widest, CutTextDetails::OutputBound(args))), ...);
    const size_t bound = CutTextDetails::FormattedBound(format, widest);
    if (bound < capacity)
        return FormatText(buffer, capacity, format, args...);
    std::string whole(bound + 1, '\0');
    whole.resize(FormatText(whole.data(), whole.size(), format, args...));
    return CutTextDetails::CopyCut(whole, buffer, capacity);
}

}  // namespace ZEL
