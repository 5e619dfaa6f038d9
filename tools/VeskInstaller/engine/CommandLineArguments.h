#pragma once
// Arguments configured as one command-line text (the redistributables' arguments) are split by
// the rules Windows programs parse their command line with, into an argument vector that is
// handed to the started program as it is: no shell ever sees it.
#include <string>
#include <vector>

namespace ZEL {

// Blanks and tabs separate arguments outside double quotes. 2n backslashes before a '"' give n
// backslashes and the quote opens or closes a quoted part; 2n+1 give n backslashes and a
// literal '"'; backslashes before anything else stay as they are; inside quotes '""' is one
// literal '"'. An empty quoted part ("") is an empty argument.
std::vector<std::u16string> SplitCommandLineArguments(const std::u16string& text);

}  // namespace ZEL
