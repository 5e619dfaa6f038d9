// The reporter's log file: every line, with its time stamp, appended to what reporters before
// it wrote; a log that has grown too big moves aside when a reporter opens it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "VeskErrorHandler/core/ReporterLogger.h"
#include "support/TempFolder.h"

namespace ZEL {
namespace {

TEST(ReporterLoggerTest, EveryLineGoesIntoTheLogAfterTheLinesBefore)
{
    test::TempFolder folder;
    const std::string path = folder / "VESK/veskerrorhandler.log";
    {
        ReporterLogger first(path);
        first.Write(LogLevelDebug, "one");
    }
    {
        ReporterLogger second(path);
        second.Write(LogLevelError, "two");
    }
    const std::string log = test::TempFolder::Read(path);
    const size_t one = log.find(" DBG one\n");
    const size_t two = log.find(" ERR two\n");
    ASSERT_NE(std::string::npos, one) << log;
    ASSERT_NE(std::string::npos, two) << log;
    EXPECT_LT(one, two);
    // "<date> <time> veskerrorhandler <pid> <level> <text>"
    EXPECT_EQ(' ', log[10]) << log;
    EXPECT_EQ(0u, log.find(" veskerrorhandler ", 11) - 23) << log;
}

TEST(ReporterLoggerTest, ALogThatGrewTooBigMovesAsideWhenAReporterOpensIt)
{
    const struct {
        uint64_t size;
        bool moved;
    } rows[] = {{ReporterLogger::kRotateBytes, false}, {ReporterLogger::kRotateBytes + 1, true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.size);
        test::TempFolder folder;
        const std::string path = folder / "veskerrorhandler.log";
        folder.Write("veskerrorhandler.log", std::string(row.size, 'x'));
        folder.Write("veskerrorhandler.log.1", "older");
        ReporterLogger logger(path);
        logger.Write(LogLevelInfo, "new");
        EXPECT_EQ(row.moved ? row.size : 5u, std::filesystem::file_size(path + ".1"));
        EXPECT_EQ(row.moved, std::filesystem::file_size(path) < 100u);
    }
}

}  // namespace
}  // namespace ZEL
