// The logging base: the process-wide slot, the front end and the line time stamps.
#include "config/log/LoggerNames.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

struct Line {
    int32_t level;
    std::string text;
};

// This logger keeps each line the front end passes on, with its level, so tests can compare the
// final formatted text.
class RecordingLogger : public ZEL::Logger {
public:
    void Write(int32_t level, const char* text) override { lines.push_back({level, text}); }
    std::vector<Line> lines;
};

TEST(ConfigLogger, EmptySlotDropsMessages)
{
    ZEL::SetLogger(nullptr);
    EXPECT_EQ(ZEL::GetLogger(), nullptr);
    // With no logger installed these calls must simply do nothing; the test checks only that they
    // return.
    ZEL::Log(ZEL::LogLevelError, "nobody listens");
    ZEL::LogFormat(ZEL::LogLevelError, "{0} listens", "nobody");
}

TEST(ConfigLogger, ForwardsEveryLevelFormatted)
{
    RecordingLogger logger;
    ZEL::SetLogger(&logger);
    // Brace placeholders and printf specifiers work together in one format: 31 with X8 becomes
    // 0000001F, and %s takes the next argument.
    ZEL::LogFormat(ZEL::LogLevelDebug, "{0}:{1:X8} %s", 5000, 31u, "x");
    ZEL::LogFormat(0, "no arguments {{}} %%");
    ZEL::Log(9, "raw");
    ASSERT_EQ(logger.lines.size(), 3u);
    EXPECT_EQ(logger.lines[0].level, 1);
    EXPECT_EQ(logger.lines[0].text, "5000:0000001F x");
    EXPECT_EQ(logger.lines[1].level, 0);
    // With no arguments, {{ collapses to { while }} stays as it is, and %% becomes %.
    EXPECT_EQ(logger.lines[1].text, "no arguments {}} %");
    EXPECT_EQ(logger.lines[2].text, "raw");
    ZEL::SetLogger(nullptr);
}

// A message longer than 4095 characters keeps its start and says that it was cut; a long path
// in a message is never lost whole, whatever its character type.
TEST(ConfigLogger, LongMessageKeepsItsStartAndSaysItWasCut)
{
    RecordingLogger logger;
    ZEL::SetLogger(&logger);
    const std::string path = "/games/" + std::string(5000, 'a');
    const char* format =
        "Error creating directory {0} during extraction from archive {1}. CreateDirectory returned {2:X8}.";
    ZEL::LogFormat(ZEL::LogLevelError, format, std::u16string(path.begin(), path.end()), "game", 36u);
    ZEL::LogFormat(ZEL::LogLevelError, format, path, "game", 36u);
    const std::string whole =
        "Error creating directory " + path + " during extraction from archive game. CreateDirectory returned 00000024.";
    const std::string mark = " ... [cut]";
    ASSERT_EQ(logger.lines.size(), 2u);
    for (const Line& line : logger.lines) {
        // The cut text and the 10-character mark together fill exactly 4095 characters, and the
        // UTF-16 and narrow path arguments give the same line.
        EXPECT_EQ(line.text, whole.substr(0, 4095 - mark.size()) + mark);
    }
    ZEL::SetLogger(nullptr);
}

TEST(ConfigLogger, DestroyingTheInstalledLoggerEmptiesTheSlot)
{
    // A logger's destruction clears the slot only when it is the installed one, so deleting this
    // other logger leaves the slot unchanged.
    auto* other = new RecordingLogger;
    {
        RecordingLogger installed;
        ZEL::SetLogger(&installed);
        delete other;  // not installed: the slot stays
        EXPECT_EQ(ZEL::GetLogger(), &installed);
    }
    EXPECT_EQ(ZEL::GetLogger(), nullptr);
    ZEL::Log(ZEL::LogLevelError, "after");
}

TEST(ConfigLogger, LevelNames)
{
    // Levels 1 to 7 have names, and 0, 8 and negative levels all map to UNK.
    const char* expected[] = {"UNK", "DBG", "INF", "NOT", "WRN", "ASR", "ERR", "CRI", "UNK"};
    for (int level = 0; level <= 8; ++level)
        EXPECT_STREQ(ZEL::GetLogLevelName(level), expected[level]) << level;
    EXPECT_STREQ(ZEL::GetLogLevelName(-1), "UNK");
}

TEST(ConfigLogger, Timestamps)
{
    // 2013-06-12 18:52:55.042123 UTC
    const ZEL::TimeValue time(1371063175, 42123);
    // The full stamp is 23 characters plus the terminator, so 37 bytes leaves room.
    char buffer[37];
    ZEL::FormatLogTimestamp(time, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "2013/06/12 18:52:55.042");

    // A short buffer gets a truncated but terminated prefix: 2013/06/ in these 10 bytes.
    char small[10];
    std::memset(small, 'X', sizeof small);
    ZEL::FormatLogTimestamp(time, small, sizeof small);
    EXPECT_STREQ(small, "2013/06/");

    // Microseconds are truncated to milliseconds, not rounded, so 999999 shows as .999 and the
    // date does not roll over.
    const ZEL::TimeValue leap(951782400 + 86399, 999999);  // 2000-02-29 23:59:59.999999
    ZEL::FormatLogTimestamp(leap, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "2000/02/29 23:59:59.999");
    ZEL::FormatLogTimestamp(ZEL::TimeValue(), buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "1970/01/01 00:00:00.000");

    // A one-byte buffer receives only the terminator.
    char one[1] = {'X'};
    ZEL::FormatLogTimestamp(time, one, sizeof one);
    EXPECT_EQ(one[0], 0);

    // The overload without a time stamps the current time in the same 23-character layout.
    ZEL::FormatLogTimestamp(buffer, sizeof buffer);
    EXPECT_EQ(std::strlen(buffer), 23u);
    EXPECT_EQ(buffer[4], '/');
    EXPECT_EQ(buffer[19], '.');
}

}  // namespace
