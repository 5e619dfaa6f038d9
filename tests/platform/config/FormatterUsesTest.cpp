// The formatter forms that programs on the configuration library rely on.
#include "text/FormatText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// Brace placeholders and printf-style specifiers are checked on narrow and UTF-16 strings,
// including the largest 32-bit and 64-bit unsigned values.
TEST(ConfigFormatterUses, PathsNumbersAndLimits)
{
    EXPECT_EQ(ZEL::FormatTextString("{0}\\{1}", std::string("C:\\dir"), "a.cfg"), "C:\\dir\\a.cfg");
    EXPECT_EQ(ZEL::FormatTextString(u"{0}/{1}", std::u16string(u"/dir"), u"a.cfg"), u"/dir/a.cfg");
    EXPECT_EQ(ZEL::FormatTextString("%lu", uint32_t(4294967295u)), "4294967295");
    EXPECT_EQ(ZEL::FormatTextString("%llu", UINT64_MAX), "18446744073709551615");
    EXPECT_EQ(ZEL::FormatTextString("%f", 1.84375f), "1.843750");
    EXPECT_EQ(ZEL::FormatTextString("-channel {0:X16} -pid {1}", uint64_t(7), uint32_t(4321)),
              "-channel 0000000000000007 -pid 4321");
    // Output is capped at 4095 characters for both character types, so a 5000-character argument
    // comes back cut to that length.
    EXPECT_EQ(ZEL::FormatTextString("{0}", std::string(5000, 'x')).size(), 4095u);
    EXPECT_EQ(ZEL::FormatTextString(u"{0}", std::u16string(5000, u'x')).size(), 4095u);
}

}  // namespace
