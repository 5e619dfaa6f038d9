// The stack text of walked frames and its hash.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "VeskErrorHandler/stackwalk/StackTraceText.h"

namespace ZEL {
namespace {

// Sets only the identifier, base and size that the stack text reads, and leaves the record bytes
// default.
ExtraRange Range(uint32_t identifier, uint64_t base, uint32_t size)
{
    ExtraRange range;
    range.identifier = identifier;
    range.base = base;
    range.size = size;
    return range;
}

// Each module spans base up to but not including base plus size, which is why 0x410000 and
// 0x7f0000200000 in the nowhere row match no module. The bracketed name has no directory and
// stands as its own file name.
const std::vector<DumpModule> kModules = {
    DumpModule::FromPath(u"/opt/Vesk/Vesk_Client", 0x400000, 0x10000),
    DumpModule::FromPath(u"/lib/libc.so.6", 0x7f0000000000, 0x200000),
    DumpModule::FromPath(u"[vdso]", 0x7fff00000000, 0x2000),
};
// A frame in an extra range is named by the range's identifier as eight hex digits instead of a
// module name. 0x500100 lies one past the end of range 7.
const std::vector<ExtraRange> kRanges = {Range(7, 0x500000, 0x100), Range(0xabc, 0x600000, 0x10)};

TEST(StackTraceText, OwnFramesAndEveryFrameWithItsModule)
{
    const struct {
        const char* name;
        std::vector<uint64_t> frames;
        std::u16string own;
        std::u16string full;
    } rows[] = {
        {"executable and library",
         {0x401234, 0x7f0000012345, 0x40abcd},
         u"00001234 0000ABCD ",
         u"vesk_client+00001234 libc.so.6+00012345 vesk_client+0000ABCD "},
        {"library only", {0x7f0000000010, 0x7fff00000020}, u"", u"libc.so.6+00000010 [vdso]+00000020 "},
        {"extra ranges", {0x500010, 0x6000ff, 0x600005}, u"", u"00000007+00000010 00000ABC+00000005 "},
        {"nowhere", {0x10, 0x410000, 0x500100, 0x7f0000200000}, u"", u""},
        {"base of a module", {0x400000}, u"00000000 ", u"vesk_client+00000000 "},
    };
    for (const auto& row : rows) {
        // Own text holds just the offsets of frames in the module whose file name is the last
        // argument, for example 0x401234 - 0x400000 printed as 00001234. Full text prefixes every
        // found frame with its name and a plus sign, ends each entry with a space, and drops
        // frames found nowhere.
        const StackTraceTexts texts = DescribeStackFrames(row.frames, kModules, kRanges, u"vesk_client");
        EXPECT_EQ(row.own, texts.own) << row.name;
        EXPECT_EQ(row.full, texts.full) << row.name;
    }
}

TEST(StackTraceText, HashOverTheOwnTextWhenThereIsOneWithLettersFolded)
{
    // The same value for the upper-case and lower-case text shows that letters are folded before
    // hashing.
    EXPECT_EQ(0x811c9dc5u, HashStackTraceText(u""));
    EXPECT_EQ(0x8c817b1fu, HashStackTraceText(u"0000ABCD "));
    EXPECT_EQ(0x8c817b1fu, HashStackTraceText(u"0000abcd "));
    EXPECT_EQ(0x2c75cce1u, HashStackTraceText(u"00401000 00402010 "));

    // Two places in a system module reached from the same code of the executable.
    const StackTraceTexts first = DescribeStackFrames({0x7f0000000010, 0x40abcd}, kModules, {}, u"vesk_client");
    const StackTraceTexts second = DescribeStackFrames({0x7f0000000020, 0x40abcd}, kModules, {}, u"vesk_client");
    // Only the library offsets differ, and those appear only in the full text, so the matching own
    // text gives equal hashes.
    EXPECT_EQ(StackTraceHash(first), StackTraceHash(second));
    EXPECT_EQ(HashStackTraceText(u"0000ABCD "), StackTraceHash(first));
    // Without an own frame the full text decides, module names included.
    const StackTraceTexts library = DescribeStackFrames({0x7f0000000010}, kModules, {}, u"vesk_client");
    // An empty own text makes the hash fall back to the full text.
    EXPECT_EQ(HashStackTraceText(u"libc.so.6+00000010 "), StackTraceHash(library));
    // Hashes print as eight upper-case hex digits padded with zeros.
    EXPECT_EQ(u"0000ABCD", FormatStackTraceHash(0xabcd));
    EXPECT_EQ(u"8C817B1F", FormatStackTraceHash(0x8c817b1f));
}

TEST(DumpModule, PathLowerCasedCutAndItsFileName)
{
    // The stored path is lower-cased, and FileName returns what follows the last slash, or the
    // whole path when it has no slash.
    const DumpModule module = DumpModule::FromPath(u"/Opt/VESK/Client.BIN", 1, 2);
    EXPECT_EQ(u"/opt/vesk/client.bin", module.path);
    EXPECT_EQ(u"client.bin", module.FileName());
    EXPECT_EQ(u"[vdso]", DumpModule::FromPath(u"[vdso]", 0, 0).FileName());
    // A 300-character path is cut to 260 characters.
    EXPECT_EQ(260u, DumpModule::FromPath(std::u16string(300, u'a'), 0, 0).path.size());
}

}  // namespace
}  // namespace ZEL
