/*
 * Tests the logger through a subclass that records each call reaching Write instead of printing
 * it. The tests cover the line prefix for each level, code and system error, the last error kept
 * even for calls below the threshold, and formatting with {0} slots and printf-style escapes. They
 * also cover cutting long messages at 4095 characters, DefaultLogger's output on standard error,
 * and how SetLogger takes ownership of, replaces and lazily recreates the global logger.
 */
#include "log/Logger.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "log/DefaultLogger.h"

namespace {

using ZEL::Logger;

// One recorded Write call; the text is copied into a std::string because Write only lends a
// pointer.
struct Line {
    int32_t level;
    int32_t code;
    int32_t systemError;
    std::string text;
};

// Records each Write in lines; the optional flag is set in the destructor, so the SetLogger test
// can see when the global logger deleted it.
class RecordingLogger : public Logger {
public:
    explicit RecordingLogger(bool* destroyed = nullptr) : m_destroyed(destroyed) {}
    ~RecordingLogger() override
    {
        if (m_destroyed)
            *m_destroyed = true;
    }
    void Write(int32_t level, int32_t code, int32_t systemError, const char* text) override
    {
        lines.push_back({level, code, systemError, text});
    }
    std::vector<Line> lines;

private:
    bool* m_destroyed;
};

// From the rows: system errors below 10000 print in decimal, from 10000 up as eight hex digits
// (10000 gives 00002710, -1 gives FFFFFFFF); a zero code drops the parentheses and the system
// error; level 1 without a code has no prefix at all.
TEST(LoggerTest, PrefixTable)
{
    struct Row {
        int32_t level;
        int32_t code;
        int32_t systemError;
        const char* prefix;
    };
    const Row rows[] = {
        {5, 3145, 5, "ERR (#3145:5): "},
        {5, 3145, static_cast<int32_t>(0x80070005u), "ERR (#3145:80070005): "},
        {5, 3145, 0, "ERR (#3145): "},
        {5, 3000, 1, "ERR (#3000:1): "},
        {5, 3000, 9999, "ERR (#3000:9999): "},
        {5, 3000, 10000, "ERR (#3000:00002710): "},
        {5, 3000, -1, "ERR (#3000:FFFFFFFF): "},
        {5, 3000, INT_MIN, "ERR (#3000:80000000): "},
        {5, -7, 0, "ERR (#-7): "},
        {1, 3000, 0, "INF (#3000): "},
        {1, 0, 0, ""},
        {1, 0, 5, ""},
        {0, 0, 0, "DBG: "},
        {2, 0, 0, "NOT: "},
        {3, 0, 0, "WRN: "},
        {4, 0, 0, "ASR: "},
        {5, 0, 0, "ERR: "},
        {6, 2100, 2, "CRI (#2100:2): "},
        {9, 0, 0, ": "},
        {-1, 3000, 0, " (#3000): "},
    };
    for (const Row& row : rows) {
        // Names the failing row, since all rows share one EXPECT.
        SCOPED_TRACE(::testing::Message() << row.level << "/" << row.code << "/" << row.systemError);
        EXPECT_EQ(Logger::FormatPrefix(row.level, row.code, row.systemError), row.prefix);
    }
}

TEST(LoggerTest, LevelNames)
{
    const char* const names[] = {"DBG", "INF", "NOT", "WRN", "ASR", "ERR", "CRI"};
    for (int32_t level = 0; level < 7; ++level)
        EXPECT_STREQ(ZEL::GetLogLevelName(level), names[level]);
    // Levels outside 0..6 have an empty name, which is why level 9 gives ": " and level -1 gives "
    // (#3000): " in the prefix table.
    EXPECT_STREQ(ZEL::GetLogLevelName(7), "");
    EXPECT_STREQ(ZEL::GetLogLevelName(-1), "");
}

TEST(LoggerTest, DroppedCallStillRecordsTheError)
{
    RecordingLogger logger;
    EXPECT_EQ(logger.GetThreshold(), 1);
    // Default threshold 1 drops level 0, yet the code and system error are still stored.
    logger.Log(0, 3100, 2, "dropped {0}", 1);
    EXPECT_TRUE(logger.lines.empty());
    EXPECT_EQ(logger.GetLastErrorCode(), 3100);
    EXPECT_EQ(logger.GetLastSystemError(), 2);

    // A call without a code leaves the stored pair alone.
    logger.Log(3, 0, 99, "warning");
    EXPECT_EQ(logger.GetLastErrorCode(), 3100);
    EXPECT_EQ(logger.GetLastSystemError(), 2);

    // A nonzero code replaces both values, so a system error of 0 overwrites the earlier 2.
    logger.Log(5, 3101, 0, "error");
    EXPECT_EQ(logger.GetLastErrorCode(), 3101);
    EXPECT_EQ(logger.GetLastSystemError(), 0);
}

TEST(LoggerTest, KeptCallsAreFormattedAndHandedToWrite)
{
    RecordingLogger logger;
    // {0} takes the first argument and %d the next one, giving "assets.001" and "3".
    logger.Log(5, 3145, 5, "Failed to open {0} (%d tries).", std::string("assets.001"), 3);
    // %% and {{ each collapse to one character; the lone } is kept as it is.
    logger.Log(1, 0, 0, "100%% done {{ok}");
    logger.SetThreshold(6);
    // Threshold 6 drops this level-5 call, and threshold -5 keeps level -1, so exactly three lines
    // are recorded.
    logger.Log(5, 1, 1, "below the raised threshold");
    logger.SetThreshold(-5);
    logger.Log(-1, 0, 0, "negative level kept");
    ASSERT_EQ(logger.lines.size(), 3u);
    EXPECT_EQ(logger.lines[0].level, 5);
    EXPECT_EQ(logger.lines[0].code, 3145);
    EXPECT_EQ(logger.lines[0].systemError, 5);
    EXPECT_EQ(logger.lines[0].text, "Failed to open assets.001 (3 tries).");
    EXPECT_EQ(logger.lines[1].text, "100% done {ok}");
    EXPECT_EQ(logger.lines[2].text, "negative level kept");
}

// A message longer than 4095 characters keeps its start and says that it was cut; a long path
// in a message is never lost whole, whatever its character type.
TEST(LoggerTest, LongMessageKeepsItsStartAndSaysItWasCut)
{
    RecordingLogger logger;
    const std::string path = "/games/" + std::string(5000, 'm');
    logger.Log(5, 3120, 36, "Failed to create {0}.", std::u16string(path.begin(), path.end()));
    logger.Log(5, 3120, 36, "Failed to create {0}.", path);
    const std::string whole = "Failed to create " + path + ".";
    const std::string mark = " ... [cut]";
    ASSERT_EQ(logger.lines.size(), 2u);
    for (const Line& line : logger.lines) {
        // The mark is 10 characters long, so each line keeps the first 4085 characters of the
        // message: 4085 + 10 = 4095. The u16string and string arguments give the same result.
        EXPECT_EQ(line.text, whole.substr(0, 4095 - mark.size()) + mark);
    }
}

TEST(LoggerTest, DefaultLoggerWritesWholeLinesToStandardError)
{
    ZEL::DefaultLogger logger;
    ::testing::internal::CaptureStderr();
    // Level 1 with no code has an empty prefix, so the line is bare. The level-0 call below falls
    // under the default threshold and prints nothing.
    logger.Log(1, 0, 0, "hello {0}", 5);
    logger.Log(3, 0, 0, "careful");
    logger.Log(5, 3145, 5, "denied");
    logger.Log(0, 0, 0, "debug detail");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "hello 5\nWRN: careful\nERR (#3145:5): denied\n");

    // A line cut at the length limit says so and still ends with its line feed.
    ::testing::internal::CaptureStderr();
    logger.Log(3, 0, 0, "{0}", std::string(5000, 'x'));
    std::string cut = ::testing::internal::GetCapturedStderr();
    // The 4095 bytes include the "WRN: " prefix, the cut mark and the line feed, so the limit
    // counts the whole written line; the only line feed sits at index 4094.
    ASSERT_EQ(cut.size(), 4095u);
    EXPECT_EQ(cut.substr(0, 5), "WRN: ");
    EXPECT_EQ(cut.back(), '\n');
    EXPECT_EQ(cut.find('\n'), 4094u);
    const std::string mark = "x ... [cut]\n";
    EXPECT_EQ(cut.substr(cut.size() - mark.size()), mark);
}

TEST(LoggerTest, SetLoggerOwnsAndReplaces)
{
    bool firstDestroyed = false;
    bool secondDestroyed = false;
    auto* first = new RecordingLogger(&firstDestroyed);
    // SetLogger returns the logger it installed.
    EXPECT_EQ(ZEL::SetLogger(first), first);
    EXPECT_EQ(ZEL::GetLogger(), first);
    ZEL::GetLogger()->Log(5, 3000, 1, "x");

    auto* second = new RecordingLogger(&secondDestroyed);
    ZEL::SetLogger(second);
    // Installing a different logger deletes the previous one.
    EXPECT_TRUE(firstDestroyed);
    EXPECT_EQ(ZEL::GetLogger(), second);
    // Installing the same logger again must not free it.
    ZEL::SetLogger(second);
    EXPECT_FALSE(secondDestroyed);
    EXPECT_EQ(ZEL::GetLogger(), second);

    // Null: the next GetLogger makes a fresh default logger with no stored error.
    ZEL::SetLogger(nullptr);
    // Null deletes the current logger; GetLogger then builds a DefaultLogger on demand and keeps
    // returning that same object.
    EXPECT_TRUE(secondDestroyed);
    Logger* fresh = ZEL::GetLogger();
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(dynamic_cast<ZEL::DefaultLogger*>(fresh), nullptr);
    EXPECT_EQ(fresh->GetLastErrorCode(), 0);
    EXPECT_EQ(fresh->GetLastSystemError(), 0);
    EXPECT_EQ(ZEL::GetLogger(), fresh);
    // Leaves no test logger installed for the tests that follow.
    ZEL::SetLogger(nullptr);
}

}  // namespace
