#pragma once

#include <cstddef>

namespace ZEL {

// UTF-8 <-> UTF-16 conversion shared by the formatter and the string utilities.
// Both directions are total: an ill-formed UTF-8 sequence (each maximal subpart of
// one) and an unpaired surrogate each become one U+FFFD. Called with a null
// destination they only count; otherwise the destination must hold the count.

// Converts length bytes of UTF-8; returns the number of UTF-16 units produced.
size_t Utf8ToUtf16(const char* source, size_t length, char16_t* destination);

// True when length bytes are well-formed UTF-8, i.e. when Utf8ToUtf16 would replace nothing.
bool IsWellFormedUtf8(const char* source, size_t length);

// Converts length UTF-16 units; returns the number of UTF-8 bytes produced.
size_t Utf16ToUtf8(const char16_t* source, size_t length, char* destination);

}  // namespace ZEL
