/*
 * Converts between NUL-terminated UTF-8 and UTF-16 text, and trims, splits, case-maps and hashes
 * strings. Each conversion first measures the source, then asks the Unicode routines for the
 * output size with a null destination. It sizes the result to that count and converts again into
 * it; the overloads that return a string wrap the out-parameter forms. The path, comparison and
 * hash helpers fold only A-Z, while ToLower and ToUpper use a locale.
 */
#include "text/StringUtils.h"

#include <cerrno>
#include <cstring>

#include "text/Unicode.h"

namespace ZEL {
namespace {

size_t WideLength(const char16_t* text)
{
    size_t n = 0;
    while (text[n] != 0)
        ++n;
    return n;
}

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

char16_t LowerAscii16(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

}  // namespace

void ToWide(const char* text, std::u16string& out)
{
    out.clear();
    if (text == nullptr)
        return;
    size_t length = std::strlen(text);
    // The first pass only counts units, so the second pass writes into storage of exactly that
    // size; for example, the two bytes of "é" give one unit.
    out.resize(Utf8ToUtf16(text, length, nullptr));
    Utf8ToUtf16(text, length, out.data());
}

std::u16string ToWide(const char* text)
{
    std::u16string out;
    ToWide(text, out);
    return out;
}

std::u16string ToWide(const std::string& text)
{
    return ToWide(text.c_str());
}

void ToUtf8(const char16_t* text, std::string& out)
{
    out.clear();
    if (text == nullptr)
        return;
    size_t length = WideLength(text);
    out.resize(Utf16ToUtf8(text, length, nullptr));
    Utf16ToUtf8(text, length, out.data());
}

std::string ToUtf8(const char16_t* text)
{
    std::string out;
    ToUtf8(text, out);
    return out;
}

std::string ToUtf8(const std::u16string& text)
{
    return ToUtf8(text.c_str());
}

void Trim(std::string& text)
{
    size_t begin = 0;
    while (begin < text.size() && IsSpace(text[begin]))
        ++begin;
    // The leading run is erased before the end is scanned, so an all-space string is already empty
    // here and the second loop sees size 0.
    text.erase(0, begin);
    size_t end = text.size();
    while (end > 0 && IsSpace(text[end - 1]))
        --end;
    text.erase(end);
}

void Split(const char* text, const char* delimiters, std::vector<std::string>& out)
{
    if (text == nullptr)
        return;
    if (delimiters == nullptr)
        delimiters = "";
    const char* p = text;
    while (*p != 0) {
        // Each pass skips a run of delimiters, then measures the token after it. With an empty
        // delimiter set strspn returns 0 and the rest of the text is one token. For "a,,b" split
        // on "," this yields "a" and "b", and a trailing delimiter adds nothing.
        p += std::strspn(p, delimiters);
        size_t run = std::strcspn(p, delimiters);
        if (run != 0)
            out.emplace_back(p, run);
        p += run;
    }
}

void ToLower(std::string& text, const std::locale& locale)
{
    const auto& ctype = std::use_facet<std::ctype<char>>(locale);
    ctype.tolower(text.data(), text.data() + text.size());
}

std::string ToLowerCopy(const std::string& text, const std::locale& locale)
{
    std::string copy = text;
    ToLower(copy, locale);
    return copy;
}

void ToUpper(std::string& text, const std::locale& locale)
{
    const auto& ctype = std::use_facet<std::ctype<char>>(locale);
    ctype.toupper(text.data(), text.data() + text.size());
}

int LowerCasePath(char16_t (&path)[kPathBufferSize])
{
    size_t length = 0;
    // The scan is bounded by the array size, so an unterminated buffer is never read past its end.
    while (length < kPathBufferSize && path[length] != 0)
        ++length;
    if (length == kPathBufferSize)
        return EINVAL;
    for (size_t i = 0; i < length; ++i)
        path[i] = LowerAscii16(path[i]);
    return 0;
}

bool EqualsIgnoringAsciiCase(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (LowerAscii16(a[i]) != LowerAscii16(b[i]))
            return false;
    return true;
}

uint32_t HashStringNoCase(const char* text)
{
    uint32_t h = 2166136261u;
    if (text == nullptr)
        return h;
    // Bytes are read as unsigned, so values above 0x7F hash as 128-255. Only A-Z are folded; every
    // other byte passes unchanged.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
        unsigned char c = *p;
        if (c >= 'A' && c <= 'Z')
            c = static_cast<unsigned char>(c - 'A' + 'a');
        h = (h * 16777619u) ^ c;
    }
    return h;
}

}  // namespace ZEL
