// The reporter's command line.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "VeskErrorHandler/core/ErrorHandlerOptions.h"

namespace ZEL {
namespace {

TEST(ErrorHandlerOptions, OptionsAreMatchedLowerCasedAndTakeTheNextArgument)
{
    // Option names match case-insensitively. An option always takes the next argument, even one
    // that looks like an option, so "-section -pid 9" leaves pid 0. A repeated option keeps its
    // last value, flags with no field here such as -attach and -waitfordebugger are passed over,
    // and a final option without a value changes nothing.
    const struct {
        std::vector<std::u16string> arguments;
        uint32_t pid;
        std::u16string section;
        uint32_t resource;
        std::u16string user, hang, shutdown;
    } rows[] = {
        {{}, 0, u"", 0, u"", u"", u""},
        {{u"-pid"}, 0, u"", 0, u"", u"", u""},  // an option without its value
        {{u"-PID", u"1234"}, 1234, u"", 0, u"", u"", u""},
        {{u"-attach", u"-pid", u"77", u"-Section", u"Vesk.CrashHandler.DebugSection-77"},
         77,
         u"Vesk.CrashHandler.DebugSection-77",
         0,
         u"",
         u"",
         u""},
        {{u"-pid", u"5", u"-configresourceid", u"101", u"-userconfig", u"Vesk.CFG", u"-hangevent", u"Beat",
          u"-SHUTDOWNEVENT", u"Down", u"-waitfordebugger"},
         5,
         u"",
         101,
         u"Vesk.CFG",
         u"Beat",
         u"Down"},
        {{u"-section", u"-pid", u"9"}, 0, u"-pid", 0, u"", u"", u""},  // "-pid" is the section's value
        {{u"-pid", u"1", u"-pid", u"2"}, 2, u"", 0, u"", u"", u""},
        {{u"-pid", u"12", u"-hangevent"}, 12, u"", 0, u"", u"", u""},
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        const auto& row = rows[i];
        SCOPED_TRACE(i);
        const ErrorHandlerOptions options = ErrorHandlerOptions::Parse(row.arguments);
        EXPECT_EQ(row.pid, options.processId);
        EXPECT_EQ(row.section, options.sectionName);
        EXPECT_EQ(row.resource, options.configResourceId);
        EXPECT_EQ(row.user, options.userConfigName);
        EXPECT_EQ(row.hang, options.hangEventName);
        EXPECT_EQ(row.shutdown, options.shutdownEventName);
    }
}

TEST(ErrorHandlerOptions, NumbersReadAsAnUnsigned32BitValue)
{
    // Leading spaces and '+' are accepted, and digits are read up to the first other character:
    // "12abc" gives 12 and "0x10" stops at 'x' with 0. No digits gives 0, while "-1" and every
    // value past 4294967295 give 4294967295.
    const struct {
        std::u16string text;
        uint32_t value;
    } rows[] = {
        {u"1234", 1234},
        {u"  42", 42},
        {u"+7", 7},
        {u"12abc", 12},
        {u"", 0},
        {u"abc", 0},
        {u"-1", 4294967295u},
        {u"4294967295", 4294967295u},
        {u"4294967296", 4294967295u},
        {u"99999999999999999999", 4294967295u},
        {u"0x10", 0},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(row.value, ErrorHandlerOptions::ParseUnsigned(row.text));
    }
}

}  // namespace
}  // namespace ZEL
