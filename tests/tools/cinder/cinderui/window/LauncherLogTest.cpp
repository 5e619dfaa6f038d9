// The launcher log: eleven rotating files in the current folder, the line form, the process
// logger's lines from other threads (no level prefix), the task's first error, a folder that
// cannot take a log, threads logging while the files rotate, and lines after the window is gone.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "WindowTestSupport.h"
#include "cinder/cinderui/shell/BuildInfo.h"
#include "cinder/cinderui/window/VeskPatchUI.h"
#include "log/Logger.h"
#include "support/TempFolder.h"

namespace ZEL {
namespace {

// "[<Qt text date>] <message>" without the line end.
const QRegularExpression kLine(QStringLiteral("^\\[\\w{3} \\w{3} +\\d+ \\d\\d:\\d\\d:\\d\\d \\d{4} GMT\\] (.*)$"));

// Each test makes a fresh temporary folder the current one, because the logs are written to the
// current folder; the destructor returns to the folder that was current before.
class LauncherLog : public ::testing::Test {
protected:
    LauncherLog() : m_previous(QDir::currentPath()) { QDir::setCurrent(QString::fromStdString(m_install.Path())); }
    ~LauncherLog() override { QDir::setCurrent(m_previous); }

    std::string LogText(int number) const
    {
        // Number 0 is the newest log: after eleven runs, log n holds "run 10-n".
        return test::TempFolder::Read(m_install / VeskPatchUI::LogFileName(number).toStdString());
    }
    // The messages of a log, each line checked for its form and its "\r\n".
    std::vector<std::string> Messages(int number) const
    {
        std::vector<std::string> messages;
        const QString text = QString::fromStdString(LogText(number));
        // An empty log passes; any other log must end in "\r\n", so a last line that is cut short
        // fails.
        EXPECT_TRUE(text.isEmpty() || text.endsWith(QStringLiteral("\r\n")));
        // SkipEmptyParts drops the empty piece after the final "\r\n".
        for (const QString& line : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
            const QRegularExpressionMatch match = kLine.match(line);
            EXPECT_TRUE(match.hasMatch()) << line.toStdString();
            // A line that does not match still pushes an empty capture, so the count of messages
            // stays equal to the count of lines.
            messages.push_back(match.captured(1).toStdString());
        }
        return messages;
    }
    bool Exists(int number) const
    {
        return std::filesystem::exists(m_install / VeskPatchUI::LogFileName(number).toStdString());
    }

    test::WindowEnvironment m_environment;
    test::TempFolder m_install;
    QString m_previous;
};

TEST_F(LauncherLog, ElevenRunsKeepTheirLogsAndTheTwelfthDropsTheOldest)
{
    VeskPatchUI window;
    for (int run = 0; run < 11; ++run) {
        window.OpenLogFile();
        window.slot_addLog(1, QStringLiteral("run %1").arg(run));
    }
    for (int number = 0; number <= 10; ++number) {
        const std::vector<std::string> messages = Messages(number);
        ASSERT_EQ(3u, messages.size()) << number;
        EXPECT_EQ("Log opened", messages[0]);
        EXPECT_EQ("VeskPatch version " + GetBuildVersionString().toStdString(), messages[1]);
        EXPECT_EQ("run " + std::to_string(10 - number), messages[2]);
    }
    window.OpenLogFile();
    // The twelfth open shifts every log up by one: "run 0" falls off the end, "run 1" moves to 10,
    // "run 10" to 1, and the new log 0 holds only its two header lines.
    EXPECT_EQ("run 1", Messages(10).back());
    EXPECT_EQ("run 10", Messages(1).back());
    EXPECT_EQ(2u, Messages(0).size());
    EXPECT_FALSE(Exists(11));
}

TEST_F(LauncherLog, TheProcessLoggerWritesPlainLinesFromAnyThreadAndTheFirstErrorIsKept)
{
    VeskPatchUI window;
    window.OpenLogFile();
    std::thread worker([] {
        // The placeholder is filled ("eu-2"), but the level and the two numbers leave no mark on
        // the line.
        GetLogger()->Log(LogLevelWarning, 3145, 5, "Slow mirror {0}", "eu-2");
        GetLogger()->Log(LogLevelError, 3146, 0, "Download of {0} failed", "core.pak");
        GetLogger()->Log(LogLevelCritical, 0, 0, "Second failure");
    });
    worker.join();
    // Text from slot_addLog is written as it stands, so "{0}" and "%1" stay in the line.
    window.slot_addLog(1, QStringLiteral("100% of {0} %1 done"));  // no placeholder is filled in
    EXPECT_EQ((std::vector<std::string>{"Log opened", "VeskPatch version " + GetBuildVersionString().toStdString(),
                                        "Slow mirror eu-2", "Download of core.pak failed", "Second failure",
                                        "100% of {0} %1 done"}),
              Messages(0));
    // The Error line is kept as the first error: the Warning before it does not count, and the
    // Critical line after it does not replace it.
    EXPECT_EQ(QStringLiteral("Download of core.pak failed"), window.FirstError());
    window.ClearFirstError();
    EXPECT_TRUE(window.FirstError().isEmpty());
    // After the clear, level 4 leaves the first error empty, while level 6 sets it.
    window.slot_addLog(4, QStringLiteral("assertion"));
    EXPECT_TRUE(window.FirstError().isEmpty());
    window.slot_addLog(6, QStringLiteral("critical"));
    EXPECT_EQ(QStringLiteral("critical"), window.FirstError());

    // AddLog reaches the file through the window's queued signal.
    std::thread([&window] { window.AddLog(2, "queued from a task"); }).join();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The queued signal is handled only when this thread processes events, so this polls the file
    // for up to 60 s.
    while (Messages(0).back() != "queued from a task" && std::chrono::steady_clock::now() < deadline)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ("queued from a task", Messages(0).back());
}

TEST_F(LauncherLog, AFolderThatTakesNoFileLeavesTheRunWithoutALog)
{
    VeskPatchUI window;
    window.OpenLogFile();
    ASSERT_TRUE(window.HasLogFile());
    // The current folder disappears (root may write anywhere, so no permission bit would do).
    test::TempFolder other;
    // The folder is made, set as current and then removed, so OpenLogFile has no existing folder
    // to create a file in.
    const std::filesystem::path gone = other.Path() / "gone";
    std::filesystem::create_directory(gone);
    QDir::setCurrent(QString::fromStdString(gone.string()));
    std::filesystem::remove(gone);
    window.OpenLogFile();
    EXPECT_FALSE(window.HasLogFile());
    // With no log file, a level-5 line is still kept as the first error.
    window.slot_addLog(5, QStringLiteral("dropped, but still the first error"));
    GetLogger()->Log(LogLevelInfo, 0, 0, "dropped too");
    EXPECT_EQ(QStringLiteral("dropped, but still the first error"), window.FirstError());
    // The log of the run before was closed whole.
    EXPECT_EQ(2u, Messages(0).size());
}

TEST_F(LauncherLog, ThreadsLogWholeLinesWhileTheLogsRotate)
{
    VeskPatchUI window;
    window.OpenLogFile();
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    for (int thread = 0; thread < 4; ++thread)
        threads.emplace_back([thread, &stop] {
            // Each thread writes at least 200 lines and goes on until stop is set, so its logging
            // overlaps all 25 rotations.
            for (int line = 0; !stop.load() || line < 200; ++line)
                GetLogger()->Log(LogLevelInfo, 0, 0, "thread {0} line {1} of a task that logs a lot", thread, line);
        });
    for (int run = 0; run < 25; ++run)
        window.OpenLogFile();
    stop = true;
    for (std::thread& thread : threads)
        thread.join();
    const QRegularExpression worker(QStringLiteral("^thread \\d line \\d+ of a task that logs a lot$"));
    size_t lines = 0;
    for (int number = 0; number <= 10; ++number) {
        for (const std::string& message : Messages(number)) {
            ++lines;
            // Every message must be either a header line or a whole worker line; a line broken or
            // mixed with another would fail both checks.
            EXPECT_TRUE(message == "Log opened" || message.rfind("VeskPatch version ", 0) == 0 ||
                        worker.match(QString::fromStdString(message)).hasMatch())
                << message;
        }
    }
    // Eleven logs, each with two header lines, give 22 lines; more than that shows that at least
    // one worker line was kept.
    EXPECT_GT(lines, 22u);
}

TEST_F(LauncherLog, LinesAfterTheWindowIsGoneReachTheDefaultLogger)
{
    auto first = std::make_unique<VeskPatchUI>();
    first->OpenLogFile();
    // The window's adapter that GetLogger now returns.
    Logger* adapter = GetLogger();
    // A second window installs its own adapter; the first one's end leaves it in place.
    auto second = std::make_unique<VeskPatchUI>();
    Logger* secondAdapter = GetLogger();
    EXPECT_NE(adapter, secondAdapter);
    // Destroying the first window leaves the second window's adapter installed.
    first.reset();
    EXPECT_EQ(secondAdapter, GetLogger());
    second->OpenLogFile();
    GetLogger()->Log(LogLevelInfo, 0, 0, "to the second window");
    EXPECT_EQ("to the second window", Messages(0).back());

    second.reset();
    // A line logged after the last window is gone does not reach the log file, so its last message
    // stays unchanged.
    std::thread([] { GetLogger()->Log(LogLevelInfo, 0, 0, "after the window"); }).join();
    EXPECT_EQ("to the second window", Messages(0).back());
}

}  // namespace
}  // namespace ZEL
