// The installer channel's records, byte for byte, both ways; records that must arrive wait for
// room in a full ring while log lines are dropped.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "VeskInstaller/engine/VeskInstallTask.h"
#include "config/channel/InstallerChannel.h"
#include "config/log/LoggerNames.h"
#include "ipc/MessageWriter.h"
#include "tools/VeskInstaller/InstallTaskFixture.h"

namespace ZEL::test {
namespace {

using InstallMessages = InstallTaskFixture;

// Wraps literal bytes in a Record, so each expected record below reads as the exact byte sequence
// on the channel.
Record Bytes(std::initializer_list<uint8_t> bytes)
{
    return Record(bytes);
}

// Concatenates the parts in order into one Record; it builds records that are a run of u32 fields
// followed by u64 values or raw text.
Record Join(std::initializer_list<Record> parts)
{
    Record joined;
    for (const Record& part : parts) {
        joined.insert(joined.end(), part.begin(), part.end());
    }
    return joined;
}

TEST_F(InstallMessages, WindowRecordsOptionsAndCancel)
{
    // Options: the directory "/g" as two UTF-16 units, then mode 4; cancel: u32 1.
    const Record options = Bytes({0x02, 0, 0, 0, 0x2f, 0, 0x67, 0, 0x04, 0, 0, 0});
    // In this record the directory has no length field: its UTF-16 units run from after the
    // command up to the last four bytes, which hold the mode.
    EXPECT_EQ(options, StandInWindow::OptionsRecord(u"/g", 4));
    EXPECT_EQ(Bytes({0x01, 0, 0, 0}), StandInWindow::CancelRecord());

    VeskInstallTask task(m_config, InstallerLanguage::English);
    UseTask(task);
    // RunCopy runs the lambda with this options record and returns the records the window
    // received, which Describe turns into text below.
    const std::vector<Record> records = RunCopy(
        [&] {
            ASSERT_EQ(0, task.ConnectToUserInterface());
            // Any other command, or a record too short for one, is ignored.
            m_window.Send(U32Bytes({2}));
            task.ReceiveMessages(5.0f);
            m_window.Send(Bytes({1, 0}));
            task.ReceiveMessages(5.0f);
            EXPECT_FALSE(task.IsCancelRequested());
            m_window.Send(StandInWindow::CancelRecord());
            task.ReceiveMessages(5.0f);
            EXPECT_TRUE(task.IsCancelRequested());
            task.SendInstallationFinished(VeskInstallTask::kCancelled);
        },
        options);
    EXPECT_EQ(u"/g", task.GetInstallDirectory());
    EXPECT_EQ(VeskInstallTask::kUpgrade, task.GetInstallMode());
    // Handling the cancel sends an info line to the window ahead of the finish record, and
    // kCancelled travels as 3.
    EXPECT_EQ((std::vector<std::string>{"INF Processing cancellation request.", "finish 3"}), Describe(records));
}

TEST_F(InstallMessages, EveryRecordToTheWindowByteForByte)
{
    VeskInstallTask task(m_config, InstallerLanguage::English);
    UseTask(task);
    const std::vector<Record> records = RunCopy(
        [&] {
            ASSERT_EQ(0, task.ConnectToUserInterface());
            // 50.0f is 0x42480000 as an IEEE float, so after command 1 it appears little-endian as
            // 00 00 48 42.
            task.SendProgressValue(50.0f);
            // A string goes as its command, a u32 count of UTF-16 units, then the units; the empty
            // status below is just the command and a zero count, 8 bytes.
            task.SendProgressStatus(u"Ab");
            task.SendProgressStatus(u"");
            task.SendDiscPrompt(u"10");
            task.SendDiscFound();
            // SetError on the installed error logger sends command 6, a 0 field and the pair, 16
            // bytes in all.
            VeskInstallErrorLogger::Instance()->SetError(5129, 5);
            MessageWriter space;
            space.AppendU64(3000000000u);
            space.AppendU64(1500000000u);
            // kInsufficientDiskSpace travels as 3 and the writer's two u64 follow the pair:
            // 3000000000 is 0xB2D05E00, little-endian 00 5e d0 b2 00 00 00 00, giving 16 + 16 = 32
            // bytes.
            m_logger.ReportError(5180, 1500, VeskInstallTask::kInsufficientDiskSpace, space);
            m_logger.ReportError(5131, 5, VeskInstallTask::kAccessDenied, MessageWriter(0));
            // An error line goes as command 7, level 6, a length of 2 and the two characters with
            // no terminator.
            Log(LogLevelError, "Hi");
            task.SendInstallationFinished(VeskInstallTask::kCommitted);
        },
        StandInWindow::OptionsRecord(u"/games/vesk", VeskInstallTask::kNewInstallation));
    const std::vector<Record> expected = {
        Bytes({1, 0, 0, 0, 0x00, 0x00, 0x48, 0x42}),
        Bytes({2, 0, 0, 0, 2, 0, 0, 0, 'A', 0, 'b', 0}),
        Bytes({2, 0, 0, 0, 0, 0, 0, 0}),
        Bytes({3, 0, 0, 0, 2, 0, 0, 0, '1', 0, '0', 0}),
        Bytes({4, 0, 0, 0}),
        U32Bytes({6, 0, 5129, 5}),
        Join({U32Bytes({6, 3, 5180, 1500}), Bytes({0x00, 0x5e, 0xd0, 0xb2, 0, 0, 0, 0}),
              Bytes({0x00, 0x2f, 0x68, 0x59, 0, 0, 0, 0})}),
        U32Bytes({6, 1, 5131, 5}),
        Join({U32Bytes({7, 6, 2}), Bytes({'H', 'i'})}),
        U32Bytes({5, 1}),
    };
    ASSERT_EQ(expected.size(), records.size()) << testing::PrintToString(Describe(records));
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(expected[i], records[i]) << "record " << i << ": " << Describe(records[i]);
    }
    EXPECT_EQ(16u, records[5].size());
    EXPECT_EQ(32u, records[6].size());
    // ReportError also stores its pair, so the last one, 5131, is what the error logger holds.
    EXPECT_EQ(5131, VeskInstallErrorLogger::Instance()->GetErrorLocation());
}

TEST_F(InstallMessages, FullRingDropsLogLinesWhileTheFinishRecordWaits)
{
    VeskInstallTask task(m_config, InstallerLanguage::English);
    UseTask(task);
    std::atomic<bool> filled{false};
    std::thread copy([&] {
        ASSERT_EQ(0, task.ConnectToUserInterface());
        // Leaves 8 bytes of the ring free: a record needs its length plus 4, so even the 8-byte
        // finish record does not fit.
        const uint32_t free = kInstallerChannelRingSize - 8 - 4;
        // The filler record is the ring size minus 24 bytes, the size checked on arrival below.
        const Record filler(free - 4 - 8, 0xaa);
        task.SendMessage(filler.data(), static_cast<uint32_t>(filler.size()));
        // This line cannot fit beside the filler and is dropped rather than waited for: only two
        // records arrive up to the finish.
        Log(LogLevelInfo, std::string(100, 'x').c_str());
        // Set before the finish call, so the main thread can tell that the filler and the dropped
        // line both returned without blocking.
        filled = true;
        task.SendInstallationFinished(VeskInstallTask::kCommitted);
        Log(LogLevelInfo, "after the finish");
    });
    ASSERT_TRUE(m_window.WaitForCopy(30.0));
    ASSERT_TRUE(m_window.Send(StandInWindow::OptionsRecord(u"/g", 1)));
    // Reads nothing until the finish record has found the ring full.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The deadline turns a send that never blocks into a failed expectation rather than a hung
    // test.
    while (task.GetRecordsWaitedForRoom() == 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
    }
    EXPECT_TRUE(filled);
    // Exactly one: the dropped log line is not counted as a wait.
    EXPECT_EQ(1u, task.GetRecordsWaitedForRoom());
    // Reading the filler frees the room the finish record waits for.
    const std::vector<Record> records = m_window.CollectUntilFinished(60.0);
    copy.join();
    const std::vector<Record> late = m_window.CollectWaiting();
    ASSERT_EQ(2u, records.size());
    EXPECT_EQ(kInstallerChannelRingSize - 8 - 4 - 4 - 8, records[0].size());
    EXPECT_EQ("finish 1", Describe(records[1]));
    EXPECT_EQ(std::vector<std::string>{"INF after the finish"}, Describe(late));
}

TEST_F(InstallMessages, RecordsThatMustArriveGiveUpWhenTheWindowIsGone)
{
    VeskInstallTask task(m_config, InstallerLanguage::English);
    UseTask(task);
    std::thread copy([&] {
        ASSERT_EQ(0, task.ConnectToUserInterface());
        // Same size as the filler above, so the finish record cannot fit and must wait.
        const Record filler(kInstallerChannelRingSize - 8 - 4 - 4 - 8, 0x55);
        task.SendMessage(filler.data(), static_cast<uint32_t>(filler.size()));
        // The window closes while this waits for room: it returns without the full wait.
        task.SendInstallationFinished(VeskInstallTask::kFailed);
    });
    ASSERT_TRUE(m_window.WaitForCopy(30.0));
    ASSERT_TRUE(m_window.Send(StandInWindow::OptionsRecord(u"/g", 1)));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (task.GetRecordsWaitedForRoom() == 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
    }
    const auto closed = std::chrono::steady_clock::now();
    m_window.Channel().Close();
    copy.join();
    // Returning sooner than kWaitForRoomSeconds shows that the close, not the time limit, ended
    // the wait.
    EXPECT_LT(std::chrono::steady_clock::now() - closed,
              std::chrono::duration<double>(VeskInstallTask::kWaitForRoomSeconds));
}

}  // namespace
}  // namespace ZEL::test
