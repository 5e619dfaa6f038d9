/*
 * Splits one command-line text into arguments in a single left-to-right pass. Quoting state and
 * backslash runs are tracked as the pass goes.
 */
#include "VeskInstaller/engine/CommandLineArguments.h"

namespace ZEL {

std::vector<std::u16string> SplitCommandLineArguments(const std::u16string& text)
{
    std::vector<std::u16string> arguments;
    std::u16string current;
    // Set by any character outside blanks, including a lone quote, so "" yields an empty argument.
    bool inArgument = false;
    bool quoted = false;
    size_t i = 0;
    while (i < text.size()) {
        const char16_t c = text[i];
        if (!quoted && (c == u' ' || c == u'\t')) {
            if (inArgument) {
                arguments.push_back(current);
                current.clear();
                inArgument = false;
            }
            ++i;
            continue;
        }
        inArgument = true;
        if (c == u'\\') {
            size_t count = 0;
            // The whole backslash run is counted first. Its meaning depends on whether a quote
            // follows: `a\\\"b` gives 1 backslash and a literal quote.
            while (i < text.size() && text[i] == u'\\') {
                ++count;
                ++i;
            }
            if (i < text.size() && text[i] == u'"') {
                current.append(count / 2, u'\\');
                if (count % 2 == 1) {
                    current += u'"';
                    ++i;
                }
                // An even count leaves the quote to the next round, where it opens or closes.
            } else {
                current.append(count, u'\\');
            }
            continue;
        }
        if (c == u'"') {
            // Inside quotes, `""` gives one literal quote and quoting continues.
            if (quoted && i + 1 < text.size() && text[i + 1] == u'"') {
                current += u'"';
                i += 2;
                continue;
            }
            quoted = !quoted;
            ++i;
            continue;
        }
        current += c;
        ++i;
    }
    if (inArgument) {
        arguments.push_back(current);
    }
    return arguments;
}

}  // namespace ZEL
