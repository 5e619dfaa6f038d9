/*
 * Wide-string helpers of the configuration code, each working on the string in place or returning
 * a copy without reference to any shared state. Narrow input is turned into UTF-16 leniently or
 * strictly through the platform's UTF-8 conversion. The remaining helpers trim white space, add or
 * strip quotes, map case through a locale's ctype facet and split text or a "/" path.
 */
#include "config/TextUtils.h"

#include <cstring>

#include "text/StringUtils.h"
#include "text/Unicode.h"

namespace ZEL {
namespace {

bool IsWideSpace(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r';
}

}  // namespace

void ToWide(unsigned codePage, const char* text, std::u16string& out)
{
    // Only code page 0 and code page 65001 are converted, both as UTF-8; any other code page
    // clears out.
    if (text && (codePage == kCodePageUtf8 || codePage == kCodePageSystem))
        ZEL::ToWide(text, out);
    else
        out.clear();
}

bool Utf8ToWideStrict(const char* text, std::u16string& out)
{
    if (!text)
        return false;
    // The whole text is checked before anything is written, which is why out stays untouched on
    // failure.
    if (!IsWellFormedUtf8(text, std::strlen(text)))
        return false;
    ZEL::ToWide(text, out);
    return true;
}

void TrimLeft(std::u16string& text)
{
    size_t i = 0;
    while (i < text.size() && IsWideSpace(text[i]))
        ++i;
    text.erase(0, i);
}

void TrimRight(std::u16string& text)
{
    size_t n = text.size();
    while (n > 0 && IsWideSpace(text[n - 1]))
        --n;
    text.resize(n);
}

void Trim(std::u16string& text)
{
    TrimLeft(text);
    TrimRight(text);
}

bool IsQuoted(const std::u16string& text)
{
    return text.size() >= 2 && text.front() == u'"' && text.back() == u'"';
}

void Unquote(std::u16string& text)
{
    if (IsQuoted(text))
        text = text.substr(1, text.size() - 2);
}

void Quote(std::u16string& text)
{
    text.insert(text.begin(), u'"');
    text.push_back(u'"');
}

void ReplaceChar(std::u16string& text, char16_t from, char16_t to)
{
    for (char16_t& c : text)
        if (c == from)
            c = to;
}

std::string ToUpperCopy(const std::string& text, const std::locale& locale)
{
    const auto& ctype = std::use_facet<std::ctype<char>>(locale);
    std::string out = text;
    for (char& c : out)
        c = ctype.toupper(c);
    return out;
}

void ToLower(std::u16string& text, const std::locale& locale)
{
    // UTF-16 units are mapped one by one through the wide facet; units that are not
    // characters of their own (surrogates) are left alone.
    const auto& ctype = std::use_facet<std::ctype<wchar_t>>(locale);
    for (char16_t& c : text) {
        // A lone surrogate unit is only half of a character, so mapping its case would be
        // meaningless.
        if (c >= 0xD800 && c <= 0xDFFF)
            continue;
        wchar_t lower = ctype.tolower(static_cast<wchar_t>(c));
        // A lower-case result above 0xFFFF would not fit in one UTF-16 unit, so the original unit
        // is kept.
        if (static_cast<unsigned long>(lower) <= 0xFFFF)
            c = static_cast<char16_t>(lower);
    }
}

std::u16string ToLowerCopy(const std::u16string& text, const std::locale& locale)
{
    std::u16string out = text;
    ToLower(out, locale);
    return out;
}

void Split(const std::u16string& text, const std::u16string& delimiters, std::vector<std::u16string>& out)
{
    size_t start = 0;
    while (start < text.size()) {
        // This skips a whole run of delimiters at once, so no empty entries arise, and results are
        // appended to out without clearing it. For example, "a,,b," split on "," adds "a" and "b"
        // and nothing more.
        start = text.find_first_not_of(delimiters, start);
        if (start == std::u16string::npos)
            break;
        size_t end = text.find_first_of(delimiters, start);
        if (end == std::u16string::npos)
            end = text.size();
        out.push_back(text.substr(start, end - start));
        start = end;
    }
}

void SplitPath(const std::u16string& path, std::u16string* folder, std::u16string* name, std::u16string* extension)
{
    size_t slash = path.rfind(u'/');
    size_t nameStart = slash == std::u16string::npos ? 0 : slash + 1;
    size_t dot = path.rfind(u'.');
    // A dot before the last slash belongs to the folder, so "dir.v/file" gives the name "file" and
    // an empty extension. "a/b.tar.gz" gives "a/", "b.tar" and ".gz", and ".profile" gives an
    // empty name with the extension ".profile".
    size_t nameEnd = (dot == std::u16string::npos || dot < nameStart) ? path.size() : dot;
    if (folder)
        *folder = path.substr(0, nameStart);
    if (name)
        *name = path.substr(nameStart, nameEnd - nameStart);
    if (extension)
        *extension = path.substr(nameEnd);
}

}  // namespace ZEL
