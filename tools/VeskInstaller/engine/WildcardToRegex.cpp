/*
 * Translates a bundle list's wildcard pattern into the text of a POSIX extended expression,
 * compiles it case-insensitively without throwing, and matches whole paths against it. Both
 * pattern and path go through the same UTF-16 to wide conversion, so characters outside the basic
 * plane compare alike on both sides.
 */
#include "VeskInstaller/engine/WildcardToRegex.h"

namespace ZEL {
namespace {

// Joins each valid high and low surrogate pair into one code point, for example 0xD800 followed by
// 0xDC00 gives 0x10000; a surrogate without its partner is copied unchanged as a single unit.
std::wstring ToWideText(const std::u16string& text)
{
    std::wstring out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
            out.push_back(static_cast<wchar_t>(0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00)));
            ++i;
        } else {
            out.push_back(static_cast<wchar_t>(c));
        }
    }
    return out;
}

}  // namespace

std::wstring WildcardToRegexText(const std::u16string& pattern)
{
    std::wstring text;
    const std::wstring wide = ToWideText(pattern);
    for (size_t i = 0; i < wide.size(); ++i) {
        const wchar_t c = wide[i];
        switch (c) {
        case L'*':
            if (i + 1 < wide.size() && wide[i + 1] == L'*') {
                text += L".*";
                ++i;
            } else {
                // Archive paths are compared with "/" between folders.
                text += L"[^/]*";
            }
            break;
        case L'?': text += L'.'; break;
        // "|" too: a file name holding one must not turn the line into two alternatives.
        case L'.':
        case L'+':
        case L'(':
        case L')':
        case L'[':
        case L']':
        case L'{':
        case L'}':
        case L'^':
        case L'$':
        case L'|':
            text += L'\\';
            text += c;
            break;
        // A backslash in the pattern is doubled so that it matches a literal backslash.
        case L'\\': text += L"\\\\"; break;
        default: text += c; break;
        }
    }
    return text;
}

boost::wregex WildcardToRegex(const std::u16string& pattern)
{
    using namespace boost::regex_constants;
    // With no_except, a malformed expression sets a non-zero status instead of throwing, and
    // MatchesWildcard relies on that status.
    return boost::wregex(WildcardToRegexText(pattern), extended | icase | nosubs | no_except);
}

bool MatchesWildcard(const boost::wregex& expression, const std::u16string& path)
{
    // A failed expression never matches, so a broken line selects nothing instead of everything.
    if (expression.status() != 0) {
        return false;
    }
    return boost::regex_match(ToWideText(path), expression);
}

}  // namespace ZEL
