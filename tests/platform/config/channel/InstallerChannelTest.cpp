// The installer's channel between two real processes: the window creates it with its sizes,
// the copy opens it from the command-line arguments, and the largest record goes both ways.
#include "config/HighResolutionTimer.h"
#include "config/channel/InstallerChannel.h"
#include "os/Process.h"
#include "support/ChildProcess.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// This must match the peer program's pattern exactly, with seed 1 for the window's record and seed
// 2 for the reply.
uint8_t PatternByte(uint32_t i, uint32_t seed)
{
    return static_cast<uint8_t>((i * 31 + seed) ^ (i >> 8));
}

TEST(InstallerChannel, ArgumentsForTheCopy)
{
    ZEL::SharedMemoryChannel channel;
    ASSERT_TRUE(ZEL::CreateInstallerChannel(channel));
    // This is the string the peer parses: the mapping handle as 16 upper-case hex digits, then the
    // process id in decimal.
    const std::string arguments = ZEL::FormatInstallerChannelArguments(channel, 4321);
    char expected[64];
    std::snprintf(expected, sizeof expected, "-channel %016X -pid 4321",
                  static_cast<unsigned>(channel.GetMappingHandle()));
    EXPECT_EQ(arguments, expected);
    // The largest receivable record is the ring size less 12 bytes, and the receive buffer must be
    // able to hold it.
    EXPECT_EQ(channel.GetMaxReceiveSize(), ZEL::kInstallerChannelRingSize - 12);
    EXPECT_LE(channel.GetMaxReceiveSize(), ZEL::kInstallerReceiveBufferSize);
}

TEST(InstallerChannel, LargestRecordBetweenTwoProcesses)
{
    ASSERT_NE(ZEL::CreateHighResolutionTimer(), nullptr);
    ZEL::SharedMemoryChannel channel;
    ASSERT_TRUE(ZEL::CreateInstallerChannel(channel));

    std::vector<std::string> arguments = {"config_installer_channel_peer"};
    std::istringstream words(ZEL::FormatInstallerChannelArguments(channel, ZEL::os::GetCurrentProcessId()));
    // Splitting on spaces turns the formatted string into separate argv words for StartProcess.
    for (std::string word; words >> word;)
        arguments.push_back(word);
    uint32_t peer = 0;
    ASSERT_TRUE(ZEL::os::StartProcess(ZEL_INSTALLER_CHANNEL_PEER, arguments, peer));

    bool accepted = false;
    // Accept is retried in short steps, up to 60 of them, so a slow start of the peer does not
    // fail the test at once.
    for (int step = 0; step < 60 && !accepted; ++step)
        accepted = channel.Accept(ZEL::kInstallerAcceptStepSeconds);
    ASSERT_TRUE(accepted);

    std::vector<uint8_t> record(ZEL::kInstallerChannelMaxPayload + 1);
    for (uint32_t i = 0; i < record.size(); ++i)
        record[i] = PatternByte(i, 1);
    // A record one byte over the maximum must be refused before the maximum itself is sent, and
    // the peer checks the same on its own ring.
    EXPECT_FALSE(channel.Send(record.data(), ZEL::kInstallerChannelMaxPayload + 1));
    EXPECT_TRUE(channel.Send(record.data(), ZEL::kInstallerChannelMaxPayload));

    std::vector<uint8_t> buffer(ZEL::kInstallerReceiveBufferSize);
    uint32_t length = 0;
    // Polling stops when a record arrives, when the peer disconnects, or after 300 steps.
    for (int step = 0; step < 300 && length == 0 && channel.IsConnected(); ++step)
        length = channel.Receive(buffer.data(), ZEL::kInstallerReceiveBufferSize, ZEL::kInstallerReceiveStepSeconds);
    ASSERT_EQ(length, ZEL::kInstallerChannelMaxPayload);
    for (uint32_t i = 0; i < length; ++i)
        ASSERT_EQ(buffer[i], PatternByte(i, 2)) << "byte " << i;

    // Closing lets the peer's final unlimited Receive return 0 and find the window gone, which the
    // peer needs to exit with code 0.
    channel.Close();
    EXPECT_EQ(ZEL::test::WaitForExit(peer, 30.0), 0);
    ZEL::DestroyHighResolutionTimer();
}

}  // namespace
