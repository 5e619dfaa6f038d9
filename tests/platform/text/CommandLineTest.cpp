// Command lines as one text: splitting by the quoting rules, and joining that splits back into
// the same arguments.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/CommandLine.h"

namespace ZEL {
namespace {

using Arguments = std::vector<std::u16string>;

TEST(CommandLine, SplitsByTheQuotingRules)
{
    const struct {
        std::u16string line;
        Arguments arguments;
    } rows[] = {
        {u"", {}},
        {u"   ", {}},
        {u"prog", {u"prog"}},
        {u"  prog  a\tb  ", {u"prog", u"a", u"b"}},
        {u"\"C:\\Program Files\\x.exe\" -a", {u"C:\\Program Files\\x.exe", u"-a"}},
        {u"\"/opt/my game/client\"x -a", {u"/opt/my game/client", u"x", u"-a"}},  // the program ends at its quote
        {u"p \\\\server\\share", {u"p", u"\\\\server\\share"}},                   // backslashes without a quote
        {u"p \"two words\" three", {u"p", u"two words", u"three"}},
        {u"p a\"b c\"d", {u"p", u"ab cd"}},
        {u"p \\\"quoted\\\"", {u"p", u"\"quoted\""}},      // 2n+1 backslashes: a literal quote
        {u"p \"a\\\\\" b", {u"p", u"a\\", u"b"}},          // 2n backslashes: n, the quote closes
        {u"p \"say \"\"hi\"\"\"", {u"p", u"say \"hi\""}},  // "" inside quotes
        {u"p \"\"", {u"p", u""}},
        {u"p \"unterminated arg", {u"p", u"unterminated arg"}},
        {u"p trailing\\", {u"p", u"trailing\\"}},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(row.arguments, SplitCommandLine(row.line)) << std::string(row.line.begin(), row.line.end());
    }
}

TEST(CommandLine, JoinedArgumentsSplitBackUnchanged)
{
    const Arguments cases[] = {
        {u"/usr/bin/prog"},
        {u"/opt/my game/client", u"--config", u"/home/u/My Games/vesk.cfg"},
        {u"p", u"", u"a\"b", u"end\\", u"two\\ words\\", u"\\\"", u"tab\there", u"x=y=z"},
    };
    for (const Arguments& arguments : cases) {
        EXPECT_EQ(arguments, SplitCommandLine(JoinCommandLine(arguments)));
    }
    EXPECT_EQ(u"p a \"b c\" \"\" \"d\\\"e\" f\\ \"g h\\\\\"",
              JoinCommandLine({u"p", u"a", u"b c", u"", u"d\"e", u"f\\", u"g h\\"}));
}

}  // namespace
}  // namespace ZEL
