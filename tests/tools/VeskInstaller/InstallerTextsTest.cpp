// The installer's small text forms: desktop entries byte for byte, and configured argument texts
// split into argument vectors by the Windows rules.
#include <gtest/gtest.h>

#include "VeskInstaller/engine/CommandLineArguments.h"
#include "text/DesktopEntry.h"
#include "text/StringUtils.h"

namespace ZEL {
namespace {

TEST(DesktopEntry, ProgramAndLinkEntriesByteForByte)
{
    EXPECT_EQ("[Desktop Entry]\nType=Application\nName=VESK\nExec=\"/opt/Vesk/veskpatch\"\n",
              FormatApplicationEntry("VESK", "/opt/Vesk/veskpatch", ""));
    // Quotes, backquotes, dollars and backslashes are escaped for the argument, then the
    // backslashes again for the value; a percent sign is doubled; the icon and name are plain
    // string values.
    EXPECT_EQ(
        "[Desktop Entry]\nType=Application\nName=\\sA\\tB\\\\C\n"
        "Exec=\"/opt/My \\\\\"Game\\\\\"/a\\\\$b\\\\`c\\\\\\\\d 100%%\"\nIcon=/opt/i\\ncon\n",
        FormatApplicationEntry(" A\tB\\C", "/opt/My \"Game\"/a$b`c\\d 100%", "/opt/i\ncon"));
    EXPECT_EQ("[Desktop Entry]\nType=Link\nName=VESK Website\nURL=https://www.playvesk.com/?a=1&b=%41\n",
              FormatLinkEntry("VESK Website", "https://www.playvesk.com/?a=1&b=%41"));
}

TEST(CommandLineArguments, SplitByTheWindowsRules)
{
    struct Row {
        const char16_t* text;
        std::vector<std::string> arguments;
    };
    const std::vector<Row> rows = {
        {u"", {}},
        {u"  \t ", {}},
        {u"/q /norestart", {"/q", "/norestart"}},
        {u"\"C:\\Program Files\\x\" /s", {"C:\\Program Files\\x", "/s"}},
        {u"a\\\\b c\\d", {"a\\\\b", "c\\d"}},
        {u"\"a\\\\\" b", {"a\\", "b"}},
        {u"a\\\"b", {"a\"b"}},
        {u"a\\\\\\\"b", {"a\\\"b"}},
        {u"\"\" x", {"", "x"}},
        {u"\"a\"\"b\" c", {"a\"b", "c"}},
        {u"ab\"c d\"e f", {"abc de", "f"}},
        {u"\"unclosed arg", {"unclosed arg"}},
        {u"$(reboot); `x` | y", {"$(reboot);", "`x`", "|", "y"}},
    };
    for (const Row& row : rows) {
        std::vector<std::string> split;
        for (const std::u16string& argument : SplitCommandLineArguments(row.text)) {
            split.push_back(ToUtf8(argument));
        }
        EXPECT_EQ(row.arguments, split) << ToUtf8(std::u16string(row.text));
    }
}

}  // namespace
}  // namespace ZEL
