// The installer's loggers: the file logger's lines and prefixes, its file, and the error pair
// that both loggers keep.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "VeskInstaller/engine/CriticalSection.h"
#include "VeskInstaller/engine/ScopedLock.h"
#include "VeskInstaller/engine/VeskInstallFileLogger.h"
#include "VeskInstaller/engine/VeskInstallRemoteLogger.h"
#include "ipc/MessageWriter.h"
#include "support/TempFolder.h"
#include "text/StringUtils.h"

namespace ZEL {
namespace {

// One prefix case: level, stored location and code, and the expected text put before the line.
struct PrefixRow {
    int32_t level;
    int32_t location;
    int32_t code;
    const char* prefix;
};

std::ostream& operator<<(std::ostream& out, const PrefixRow& row)
{
    return out << row.level << " " << row.location << " " << row.code;
}

class FilePrefix : public testing::TestWithParam<PrefixRow> {};

TEST_P(FilePrefix, FromLevelAndStoredPair)
{
    const PrefixRow& row = GetParam();
    // The table pins the rules: info lines get no prefix even with a stored pair, warnings show
    // only their tag, and errors and criticals add (#location) when the location is nonzero, with
    // :code when the code is nonzero too; codes up to 9999 are decimal, larger or negative ones
    // eight upper-case hex digits (10000 is 0x2710, -1 is FFFFFFFF), and unknown levels read UNK,
    // level 0 without the pair.
    EXPECT_EQ(row.prefix, VeskInstallFileLogger::FormatPrefix(row.level, row.location, row.code));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Table, FilePrefix, testing::Values(
    PrefixRow{LogLevelInfo, 0, 0, ""},
    PrefixRow{LogLevelInfo, 5131, 5, ""},
    PrefixRow{LogLevelDebug, 0, 0, "DBG: "},
    PrefixRow{LogLevelNotice, 0, 0, "NOT: "},
    PrefixRow{LogLevelWarning, 5131, 5, "WRN: "},
    PrefixRow{LogLevelAssert, 0, 0, "ASR: "},
    PrefixRow{LogLevelError, 0, 0, "ERR: "},
    PrefixRow{LogLevelCritical, 0, 12, "CRI: "},
    PrefixRow{LogLevelError, 5106, 0, "ERR (#5106): "},
    PrefixRow{LogLevelError, 5131, 5, "ERR (#5131:5): "},
    PrefixRow{LogLevelCritical, 5131, 1, "CRI (#5131:1): "},
    PrefixRow{LogLevelError, 5150, 9999, "ERR (#5150:9999): "},
    PrefixRow{LogLevelError, 5150, 10000, "ERR (#5150:00002710): "},
    PrefixRow{LogLevelError, 5127, -2147467259, "ERR (#5127:80004005): "},
    PrefixRow{LogLevelError, 5150, -1, "ERR (#5150:FFFFFFFF): "},
    PrefixRow{9, 5150, 3, "UNK (#5150:3): "},
    PrefixRow{0, 5150, 3, "UNK: "}));
// clang-format on

class FileLogger : public testing::Test {
protected:
    // Splits the log file at CR LF and returns the lines without their ends.
    std::vector<std::string> Lines() const
    {
        const std::string text = test::TempFolder::Read(m_path);
        std::vector<std::string> lines;
        size_t start = 0;
        for (size_t end = text.find("\r\n"); end != std::string::npos; end = text.find("\r\n", start)) {
            lines.push_back(text.substr(start, end - start));
            start = end + 2;
        }
        // start reaches the file's size only when the text ends right after a CR LF.
        EXPECT_EQ(text.size(), start) << "the file ends inside a line";
        return lines;
    }

    test::TempFolder m_folder;
    std::string m_path = m_folder / "veskinstall.log";
};

// "<yyyy/mm/dd hh:mm:ss.mmm> <prefix><text>", each line ending in CR LF; the prefix takes the
// pair stored when the line is written.
TEST_F(FileLogger, WritesTimeStampedLinesWithTheStoredPair)
{
    // Opening empties this file, so only the five lines written below are read back.
    m_folder.Write("veskinstall.log", "an older log that is emptied");
    VeskInstallFileLogger logger;
    ASSERT_TRUE(logger.Open(ToWide(m_path)));
    logger.Write(LogLevelInfo, "VESK installer STABLE-203-3C-821189 initializing...");
    logger.Write(LogLevelError, "before any error");
    logger.SetError(5131, 5);
    logger.Write(LogLevelError, "Access denied");
    logger.Write(LogLevelWarning, "a warning");
    logger.SetError(5150, 10000);
    logger.Write(LogLevelCritical, "critical");
    logger.Flush();
    const std::vector<std::string> lines = Lines();
    const std::vector<std::string> texts = {
        "VESK installer STABLE-203-3C-821189 initializing...",
        "ERR: before any error",
        "ERR (#5131:5): Access denied",
        "WRN: a warning",
        "CRI (#5150:00002710): critical",
    };
    ASSERT_EQ(texts.size(), lines.size());
    // The stamp is 24 characters: ten for the date, a space, twelve for the time and a trailing
    // space.
    const std::regex stamp(R"(\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2}\.\d{3} )");
    for (size_t i = 0; i < texts.size(); ++i) {
        ASSERT_GE(lines[i].size(), 24u);
        EXPECT_TRUE(std::regex_match(lines[i].substr(0, 24), stamp)) << lines[i];
        EXPECT_EQ(texts[i], lines[i].substr(24));
    }
    // The last SetError is the pair the logger reports.
    EXPECT_EQ(5150, logger.GetErrorLocation());
    EXPECT_EQ(10000, logger.GetErrorCode());
}

// A line longer than 4095 characters keeps its start, says that it was cut and still ends the
// line, so that the next one starts on a line of its own.
TEST_F(FileLogger, LongLineKeepsItsStartAndEndsTheLine)
{
    VeskInstallFileLogger logger;
    ASSERT_TRUE(logger.Open(ToWide(m_path)));
    logger.Write(LogLevelInfo, std::string(5000, 'y').c_str());
    logger.Write(LogLevelInfo, "next");
    const std::string text = test::TempFolder::Read(m_path);
    const size_t end = text.find("\r\n");
    // The line with its CR LF is 4095 characters, so the CR LF starts at 4093.
    ASSERT_EQ(4093u, end);
    const std::string mark = " ... [cut]";
    // After the 24-character stamp, 4059 y's and the ten-character mark fill the rest: 4093 - 24 -
    // 10.
    EXPECT_EQ(std::string(4093 - 24 - mark.size(), 'y') + mark, text.substr(24, end - 24));
    EXPECT_EQ("next\r\n", text.substr(text.size() - 6));
}

// The log sender reads the file while the logger still writes it.
TEST_F(FileLogger, OthersCanReadWhileItIsOpen)
{
    VeskInstallFileLogger logger;
    ASSERT_TRUE(logger.Open(ToWide(m_path)));
    logger.Write(LogLevelInfo, "first");
    // The line is readable at once, with no Flush, while the logger still holds the file.
    EXPECT_NE(std::string::npos, test::TempFolder::Read(m_path).find("first\r\n"));
    logger.Write(LogLevelInfo, "second");
    EXPECT_EQ(2u, Lines().size());
}

// Without a file (missing folder, a link at the path, or never opened) lines are dropped and
// errors are still kept.
TEST_F(FileLogger, WithoutAFileLinesAreDroppedAndErrorsKept)
{
    const std::string target = m_folder.Write("elsewhere.txt", "kept");
    // A symbolic link at the log path must make Open fail without writing through to its target.
    ASSERT_EQ(0, ::symlink(target.c_str(), m_path.c_str()));
    for (const std::string& path : {m_folder / "missing/veskinstall.log", m_path}) {
        VeskInstallFileLogger logger;
        EXPECT_FALSE(logger.Open(ToWide(path))) << path;
        EXPECT_FALSE(logger.IsOpen());
        logger.Write(LogLevelError, "dropped");
        logger.SetError(5129, 3);
        EXPECT_EQ(5129, logger.GetErrorLocation());
        EXPECT_EQ(3, logger.GetErrorCode());
    }
    // The link's target is untouched, and Open made no missing folder.
    EXPECT_EQ("kept", test::TempFolder::Read(target));
    EXPECT_FALSE(std::filesystem::exists(m_folder / "missing"));
    VeskInstallFileLogger never;
    // Writing to a logger that was not opened only drops the line.
    never.Write(LogLevelInfo, "dropped");
}

// Lines of several threads never interleave.
TEST_F(FileLogger, LinesOfThreadsStayWhole)
{
    VeskInstallFileLogger logger;
    ASSERT_TRUE(logger.Open(ToWide(m_path)));
    std::vector<std::thread> threads;
    // Four threads each write 200 lines of one repeated letter, 800 lines in all.
    for (char c : {'a', 'b', 'c', 'd'}) {
        threads.emplace_back([&logger, c] {
            const std::string text(300, c);
            for (int i = 0; i < 200; ++i) {
                logger.Write(LogLevelInfo, text.c_str());
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    const std::vector<std::string> lines = Lines();
    ASSERT_EQ(800u, lines.size());
    for (const std::string& line : lines) {
        const std::string text = line.substr(24);
        // Each line's text must be 300 copies of its first letter, so no line holds parts of
        // another.
        EXPECT_EQ(std::string(300, text[0]), text);
    }
}

// Without a task the remote logger keeps the pair and sends nothing.
TEST(RemoteLogger, WithoutATaskKeepsThePair)
{
    VeskInstallRemoteLogger logger;
    logger.Write(LogLevelInfo, "nowhere");
    logger.SetError(5129, 5);
    EXPECT_EQ(5129, logger.GetErrorLocation());
    EXPECT_EQ(5, logger.GetErrorCode());
    // ReportError without a task still stores its pair.
    logger.ReportError(5180, 12, 3, MessageWriter(0));
    EXPECT_EQ(5180, logger.GetErrorLocation());
    EXPECT_EQ(12, logger.GetErrorCode());
}

TEST(ErrorLogger, InstanceIsTheInstalledInstallerLogger)
{
    // No installer logger is installed at the start, so Instance is null.
    EXPECT_EQ(nullptr, VeskInstallErrorLogger::Instance());
    {
        VeskInstallRemoteLogger logger;
        // Installing the remote logger makes it the error logger that Instance returns.
        SetLogger(&logger);
        EXPECT_EQ(&logger, VeskInstallErrorLogger::Instance());
    }
    // A destroyed logger leaves the slot empty.
    EXPECT_EQ(nullptr, VeskInstallErrorLogger::Instance());
}

TEST(CriticalSection, IsReentrantAndScopedLockSkipsNull)
{
    CriticalSection section;
    {
        // The same thread takes the section twice without blocking, so it is reentrant.
        ScopedLock outer(&section);
        ScopedLock inner(&section);
        // A null section makes the lock do nothing.
        ScopedLock none(nullptr);
    }
    bool taken = false;
    // Another thread can take it afterwards, so the two nested locks released it fully.
    std::thread other([&] {
        ScopedLock lock(&section);
        taken = true;
    });
    other.join();
    EXPECT_TRUE(taken);
}

}  // namespace
}  // namespace ZEL
