#pragma once
// A bundle list's wildcard line as a regular expression over normalised archive paths ("/"
// separators, lower case): "**" any characters across folders, "*" any characters within one
// folder name, "?" any one character (a separator too); every other character stands for
// itself. Compiled as POSIX extended syntax, case-insensitive, without sub-expressions and
// without throwing: a bad expression simply matches nothing.
#include <boost/regex.hpp>

#include <string>

namespace ZEL {

// The expression's text (Boost's wide form: wchar_t).
std::wstring WildcardToRegexText(const std::u16string& pattern);
boost::wregex WildcardToRegex(const std::u16string& pattern);
// A whole-string match of a normalised path.
bool MatchesWildcard(const boost::wregex& expression, const std::u16string& path);

}  // namespace ZEL
