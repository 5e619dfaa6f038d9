#pragma once
// Command lines as one text, the form in which programs of the suite pass them on (the
// "CommandLine" annotation of the crash section, a game's restart line): split into arguments
// and joined back by the same quoting rules.
//
// Splitting: arguments are separated by spaces and tabs. The first argument (the program)
// ends at the first blank, or, when it starts with a quote, at the next quote; backslashes
// mean nothing in it. In the others a quote toggles quoting (blanks inside quotes belong to the
// argument); 2n backslashes before a quote give n backslashes and the quote toggles, 2n + 1
// give n backslashes and a literal quote; other backslashes are literal; inside quotes, two
// quotes in a row give one literal quote and the quoting goes on.
#include <string>
#include <vector>

namespace ZEL {

std::vector<std::u16string> SplitCommandLine(const std::u16string& commandLine);

// The text that SplitCommandLine turns back into `arguments` (the first being the program).
std::u16string JoinCommandLine(const std::vector<std::u16string>& arguments);

}  // namespace ZEL
