#pragma once
// Text and path helpers of the configuration library: UTF-8 <-> UTF-16 conversion (lenient and
// strict), trimming and quoting of wide strings, splitting, path splitting and case mapping.
// Wide text is UTF-16 (std::u16string). Paths use "/" as their separator.
#include <locale>
#include <string>
#include <vector>

namespace ZEL {

// Code pages understood by ToWide. The system's own code page is UTF-8 here.
constexpr unsigned kCodePageSystem = 0;
constexpr unsigned kCodePageUtf8 = 65001;

// Converts a zero-terminated narrow text of the given code page; invalid sequences become
// U+FFFD. An unknown code page or a null text gives an empty string. (The UTF-8 forms
// without a code page, and ToUtf8, are the platform library's: "text/StringUtils.h".)
void ToWide(unsigned codePage, const char* text, std::u16string& out);

// Strict UTF-8: false for a null pointer or an invalid sequence (out is then untouched);
// an empty text gives an empty string and true.
bool Utf8ToWideStrict(const char* text, std::u16string& out);

// In-place editing of wide strings. White space is the C library's class: space, tab, LF,
// VT, FF and CR.
void TrimLeft(std::u16string& text);
void TrimRight(std::u16string& text);
void Trim(std::u16string& text);
bool IsQuoted(const std::u16string& text);
void Unquote(std::u16string& text);
void Quote(std::u16string& text);
void ReplaceChar(std::u16string& text, char16_t from, char16_t to);

// Per-character case mapping with the ctype facet of the given locale. (The narrow in-place
// forms and the narrow lower-case copy are the platform library's.)
std::string ToUpperCopy(const std::string& text, const std::locale& locale);
void ToLower(std::u16string& text, const std::locale& locale);
std::u16string ToLowerCopy(const std::u16string& text, const std::locale& locale);

// Appends every maximal run of characters that are not in delimiters; no empty entries.
void Split(const std::u16string& text, const std::u16string& delimiters, std::vector<std::u16string>& out);

// Splits a path into folder (everything up to and including the last "/"), file name
// without extension, and extension (from the last "." of the file name, dot included).
// Any output may be null.
void SplitPath(const std::u16string& path, std::u16string* folder, std::u16string* name, std::u16string* extension);

}  // namespace ZEL
