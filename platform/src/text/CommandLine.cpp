/*
 * Splits one command line into the program and its arguments, and joins a list of arguments back
 * into one line. SplitCommandLine reads the program by its own rule and the other arguments by the
 * quote-and-backslash rules. JoinCommandLine writes the program plainly or in bare quotes, and
 * AppendQuoted writes each other argument with the escaping that SplitCommandLine reads back.
 */
#include "text/CommandLine.h"

namespace ZEL {
namespace {

bool IsBlank(char16_t c)
{
    return c == u' ' || c == u'\t';
}

void AppendQuoted(std::u16string& out, const std::u16string& argument)
{
    // Text with no blank or quote is written as it is; an empty argument still gets a pair of
    // quotes so that it is not lost between blanks.
    if (!argument.empty() && argument.find_first_of(u" \t\"") == std::u16string::npos) {
        out += argument;
        return;
    }
    out += u'"';
    size_t backslashes = 0;
    for (char16_t c : argument) {
        if (c == u'\\') {
            ++backslashes;
            continue;
        }
        if (c == u'"') {
            // Backslashes before a quote are doubled and one more escapes the quote: a\"b becomes
            // "a\\\"b", which splitting reads back as a\"b.
            out.append(backslashes * 2 + 1, u'\\');
        } else {
            out.append(backslashes, u'\\');
        }
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, u'\\');  // before the closing quote
    out += u'"';
}

}  // namespace

std::vector<std::u16string> SplitCommandLine(const std::u16string& commandLine)
{
    std::vector<std::u16string> arguments;
    const size_t n = commandLine.size();
    size_t i = 0;
    // An empty or all-blank line gives no elements at all; any other line gives the program as the
    // first element, which may be empty.
    while (i < n && IsBlank(commandLine[i])) {
        ++i;
    }
    if (i == n) {
        return arguments;
    }
    // The program: plain text up to a blank, or quoted text up to the next quote.
    std::u16string program;
    if (commandLine[i] == u'"') {
        ++i;
        while (i < n && commandLine[i] != u'"') {
            program += commandLine[i++];
        }
        // An unterminated quoted program takes the rest of the line.
        if (i < n) {
            ++i;
        }
    } else {
        while (i < n && !IsBlank(commandLine[i])) {
            program += commandLine[i++];
        }
    }
    arguments.push_back(program);

    for (;;) {
        while (i < n && IsBlank(commandLine[i])) {
            ++i;
        }
        if (i == n) {
            break;
        }
        std::u16string argument;
        bool quoted = false;
        size_t backslashes = 0;
        for (; i < n; ++i) {
            const char16_t c = commandLine[i];
            if (c == u'\\') {
                ++backslashes;
                continue;
            }
            if (c == u'"') {
                // Three backslashes before a quote give one backslash and a literal quote; two
                // give one backslash and the quote toggles quoting.
                argument.append(backslashes / 2, u'\\');
                const bool literal = backslashes % 2 == 1;
                backslashes = 0;
                if (literal) {
                    argument += u'"';
                } else if (quoted && i + 1 < n && commandLine[i + 1] == u'"') {
                    argument += u'"';  // "" inside quotes: a quote, and the quoting goes on
                    ++i;
                } else {
                    quoted = !quoted;
                }
                continue;
            }
            // Backslashes not followed by a quote are kept as they are.
            argument.append(backslashes, u'\\');
            backslashes = 0;
            if (IsBlank(c) && !quoted) {
                break;
            }
            argument += c;
        }
        // This line only adds backslashes at the very end of the line, since those before a blank
        // were already added above.
        argument.append(backslashes, u'\\');
        arguments.push_back(argument);
    }
    return arguments;
}

std::u16string JoinCommandLine(const std::vector<std::u16string>& arguments)
{
    std::u16string out;
    for (size_t i = 0; i < arguments.size(); ++i) {
        if (i > 0) {
            out += u' ';
        }
        // The program is written plain when it has no blank, and otherwise in quotes with no
        // escaping, because splitting ends a quoted program at the next quote and reads its
        // backslashes literally.
        if (i == 0 && !arguments[0].empty() && arguments[0].find_first_of(u" \t") == std::u16string::npos) {
            out += arguments[0];
        } else if (i == 0) {
            out += u'"' + arguments[0] + u'"';
        } else {
            AppendQuoted(out, arguments[i]);
        }
    }
    return out;
}

}  // namespace ZEL
