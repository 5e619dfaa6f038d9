#pragma once

// Free string helpers over the standard narrow (UTF-8) and UTF-16 string types.

#include <cstdint>
#include <locale>
#include <string>
#include <string_view>
#include <vector>

namespace ZEL {

// UTF-8 -> UTF-16. The text up to its first NUL is converted; ill-formed sequences
// become U+FFFD.
std::u16string ToWide(const char* text);
std::u16string ToWide(const std::string& text);
void ToWide(const char* text, std::u16string& out);

// UTF-16 -> UTF-8, up to the first NUL; unpaired surrogates become U+FFFD.
std::string ToUtf8(const char16_t* text);
std::string ToUtf8(const std::u16string& text);
void ToUtf8(const char16_t* text, std::string& out);

// Removes leading, then trailing space, tab, line feed, vertical tab, form feed and
// carriage return.
void Trim(std::string& text);

// Appends every maximal run of characters that are not delimiters; no empty entries.
void Split(const char* text, const char* delimiters, std::vector<std::string>& out);

// Case mapping with the locale's ctype facet.
void ToLower(std::string& text, const std::locale& locale);
std::string ToLowerCopy(const std::string& text, const std::locale& locale);
void ToUpper(std::string& text, const std::locale& locale);

// Whether two UTF-16 texts are equal once the letters A-Z are taken as a-z.
bool EqualsIgnoringAsciiCase(std::u16string_view a, std::u16string_view b);

// Size of the path buffers LowerCasePath works on, terminator included.
constexpr size_t kPathBufferSize = 261;

// Lower-cases a terminated UTF-16 path in place. Returns 0, or EINVAL (leaving the
// buffer unchanged) when no terminator lies within the first kPathBufferSize units.
int LowerCasePath(char16_t (&path)[kPathBufferSize]);

// FNV-1 over the ASCII-lower-cased bytes, up to the terminator: equal for texts that
// differ only in the case of A-Z. The empty text hashes to 2166136261.
uint32_t HashStringNoCase(const char* text);

}  // namespace ZEL
