// The channel between real processes: the peer is ipc_channel_peer, started without any
// inherited descriptor, which opens the channel through /proc like a real child.
#include "ipc/SharedMemoryChannel.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "ChannelExchange.h"
#include "ChannelPattern.h"
#include "os/Event.h"
#include "os/Process.h"
#include "os/SharedMemory.h"
#include "os/Wait.h"

namespace ZEL {
namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

class ChannelWithPeer : public ::testing::Test {
protected:
    void TearDown() override
    {
        channel.Close();
        if (peer != 0) {
            ::kill(static_cast<pid_t>(peer), SIGKILL);
            ::waitpid(static_cast<pid_t>(peer), nullptr, 0);
        }
    }

    void StartPeer(std::vector<std::string> mode)
    {
        std::vector<std::string> arguments = {ZEL_CHANNEL_PEER, "-pid", std::to_string(::getpid()), "-channel",
                                              std::to_string(channel.GetMappingHandle())};
        arguments.insert(arguments.end(), mode.begin(), mode.end());
        ASSERT_TRUE(os::StartProcess(ZEL_CHANNEL_PEER, arguments, peer));
    }

    // A peer that closes at once may be gone again before IsConnected asks: expectConnected false.
    void CreateAndAccept(std::vector<std::string> mode, bool expectConnected = true)
    {
        ASSERT_TRUE(channel.CreateChannel(65536, 65536));
        ASSERT_NO_FATAL_FAILURE(StartPeer(std::move(mode)));
        ASSERT_TRUE(channel.Accept(20.0f));
        if (expectConnected) {
            ASSERT_TRUE(channel.IsConnected());
        }
    }

    // The peer's exit code; -1 when it was killed or did not end within the time.
    int WaitForPeer(double seconds = 60.0)
    {
        const auto start = Clock::now();
        while (SecondsSince(start) < seconds) {
            int status = 0;
            pid_t done = ::waitpid(static_cast<pid_t>(peer), &status, WNOHANG);
            if (done == static_cast<pid_t>(peer)) {
                peer = 0;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return -1;
    }

    SharedMemoryChannel channel;
    uint32_t peer = 0;
};

TEST_F(ChannelWithPeer, HandshakeCarriesSizesAndHandlesAndThePeerAnswers)
{
    ASSERT_TRUE(channel.CreateChannel(1000, 65537));
    EXPECT_EQ(131072u - 12, channel.GetMaxReceiveSize());
    EXPECT_EQ(65528u - 36 - 4, channel.GetFreeSpace());
    // Nothing of the channel is inherited by a started program.
    EXPECT_NE(0, ::fcntl(channel.GetMappingHandle(), F_GETFD) & FD_CLOEXEC);

    size_t size = 0;
    os::Handle mapping = os::OpenSharedMemoryOfProcess(os::GetCurrentProcessId(), channel.GetMappingHandle(), size);
    ASSERT_NE(os::kNullHandle, mapping);
    ASSERT_EQ(65536u, size);
    const auto* ring = static_cast<const uint32_t*>(os::MapSharedMemory(mapping, size));
    ASSERT_NE(nullptr, ring);
    EXPECT_EQ(36u, ring[0]);  // write offset after the one record
    EXPECT_EQ(0u, ring[1]);   // read offset
    EXPECT_EQ(32u, ring[2]);  // record length
    EXPECT_EQ(65536u, ring[3]);
    EXPECT_EQ(131072u, ring[4]);
    EXPECT_EQ(static_cast<uint32_t>(channel.GetMappingHandle()), ring[9]);
    for (int i = 5; i <= 8; ++i) {
        EXPECT_NE(-1, ::fcntl(static_cast<int>(ring[i]), F_GETFD)) << "event handle " << i;
    }

    ASSERT_NO_FATAL_FAILURE(StartPeer({"drain"}));
    ASSERT_TRUE(channel.Accept(20.0f));
    EXPECT_TRUE(channel.IsConnected());
    EXPECT_EQ(36u, ring[1]);  // the peer took the handshake
    os::UnmapSharedMemory(const_cast<uint32_t*>(ring), size);
    os::CloseHandle(mapping);
    channel.Close();
    EXPECT_EQ(0, WaitForPeer());
}

// Which handle sits in which handshake field, told apart by what the channel does with it:
// the send event carries the handshake's wake-up, Accept drains the receive event, a set
// peer-closed event closes the channel, and closing sets the own-closed event.
TEST(SharedMemoryChannel, HandshakeFieldsInTheirOrder)
{
    SharedMemoryChannel channel;
    ASSERT_TRUE(channel.CreateChannel(1000, 65537));
    size_t size = 0;
    os::Handle mapping = os::OpenSharedMemoryOfProcess(os::GetCurrentProcessId(), channel.GetMappingHandle(), size);
    ASSERT_NE(os::kNullHandle, mapping);
    const auto* ring = static_cast<const uint8_t*>(os::MapSharedMemory(mapping, size));
    ASSERT_NE(nullptr, ring);
    uint32_t field[8];
    std::memcpy(field, ring + 12, sizeof(field));  // after the two offsets and the length word
    const uint8_t header[12] = {36, 0, 0, 0, 0, 0, 0, 0, 32, 0, 0, 0};
    EXPECT_EQ(0, std::memcmp(header, ring, sizeof(header)));
    EXPECT_EQ(65536u, field[0]);
    EXPECT_EQ(131072u, field[1]);
    EXPECT_EQ(static_cast<uint32_t>(channel.GetMappingHandle()), field[6]);
    size_t receiveSize = 0;
    os::Handle receive = os::OpenSharedMemoryOfProcess(os::GetCurrentProcessId(), field[7], receiveSize);
    EXPECT_NE(os::kNullHandle, receive);
    EXPECT_EQ(131072u, receiveSize);
    os::CloseHandle(receive);

    auto isSet = [&](int i) {
        const os::Handle event = static_cast<os::Handle>(field[i]);
        return os::WaitForAny(&event, 1, 0.0f) == 0;
    };
    EXPECT_TRUE(isSet(2));  // send event: set after the handshake
    EXPECT_FALSE(isSet(3));
    EXPECT_FALSE(isSet(4));
    EXPECT_FALSE(isSet(5));
    ASSERT_TRUE(os::SetEvent(static_cast<os::Handle>(field[3])));
    EXPECT_FALSE(channel.Accept(0.0f));  // woken by its receive event, but no answer yet
    EXPECT_FALSE(isSet(3));

    SharedMemoryChannel child;
    ASSERT_TRUE(child.OpenChannel(os::GetCurrentProcessId(), static_cast<uint32_t>(channel.GetMappingHandle())));
    ASSERT_TRUE(channel.Accept(1.0f));
    EXPECT_FALSE(channel.PollPeer(0.0f));
    ASSERT_TRUE(os::SetEvent(static_cast<os::Handle>(field[5])));
    EXPECT_TRUE(channel.PollPeer(0.0f));  // the peer-closed event closes the channel
    EXPECT_TRUE(isSet(4));                // and closing sets the own-closed event
    os::UnmapSharedMemory(const_cast<uint8_t*>(ring), size);
    os::CloseHandle(mapping);
}

TEST_F(ChannelWithPeer, HundredThousandRecordsEachWayThroughWrappingRings)
{
    ASSERT_NO_FATAL_FAILURE(CreateAndAccept({"exchange", "100000"}));
    EXPECT_EQ(test::ExchangeResult::kOk, test::ExchangePattern(channel, 100000, 0, 1));
    EXPECT_EQ(0, WaitForPeer());
}

TEST_F(ChannelWithPeer, FreeSpaceBoundaryAndRecordsBeforeCloseAreDelivered)
{
    ASSERT_NO_FATAL_FAILURE(CreateAndAccept({"drain"}));
    std::vector<uint8_t> record;
    for (uint32_t i = 0; i < 3; ++i) {
        test::FillPattern(record, i, 0);
        ASSERT_TRUE(channel.Send(record.data(), static_cast<uint32_t>(record.size())));
    }
    const uint32_t free = channel.GetFreeSpace();
    test::FillPattern(record, 3, 0, free - 3);
    EXPECT_FALSE(channel.Send(record.data(), free - 3));  // one byte more than fits
    EXPECT_EQ(free, channel.GetFreeSpace());
    EXPECT_TRUE(channel.IsConnected());
    test::FillPattern(record, 3, 0, free - 4);
    EXPECT_TRUE(channel.Send(record.data(), free - 4));  // exactly L + 4 free
    EXPECT_EQ(0u, channel.GetFreeSpace());
    EXPECT_FALSE(channel.Send(record.data(), 0));
    channel.Close();
    EXPECT_EQ(4, WaitForPeer());  // the peer received all four intact after the close
}

TEST_F(ChannelWithPeer, LargestRecordFitsAnEmptyRing)
{
    ASSERT_NO_FATAL_FAILURE(CreateAndAccept({"drain"}));
    std::vector<uint8_t> record;
    test::FillPattern(record, 0, 0, 65521);
    EXPECT_FALSE(channel.Send(record.data(), 65521));
    test::FillPattern(record, 0, 0, 65520);
    EXPECT_TRUE(channel.Send(record.data(), 65520));
    channel.Close();
    EXPECT_EQ(1, WaitForPeer());
}

TEST_F(ChannelWithPeer, KilledPeerClosesTheChannel)
{
    ASSERT_NO_FATAL_FAILURE(CreateAndAccept({"drain"}));
    ASSERT_EQ(0, ::kill(static_cast<pid_t>(peer), SIGKILL));
    // Not reaped yet: an ended process is noticed even while it is a zombie.
    std::vector<uint8_t> buffer(channel.GetMaxReceiveSize());
    const auto start = Clock::now();
    EXPECT_EQ(0u, channel.Receive(buffer.data(), static_cast<uint32_t>(buffer.size()), 20.0f));
    EXPECT_LT(SecondsSince(start), 10.0);
    EXPECT_FALSE(channel.IsConnected());
    EXPECT_TRUE(channel.PollPeer(0.0f));
    const uint8_t byte = 1;
    EXPECT_FALSE(channel.Send(&byte, 1));
    EXPECT_EQ(-1, WaitForPeer());
}

TEST_F(ChannelWithPeer, KilledPeerMakesSendFailWithoutAReceive)
{
    ASSERT_NO_FATAL_FAILURE(CreateAndAccept({"drain"}));
    const uint8_t byte = 1;
    ASSERT_TRUE(channel.Send(&byte, 1));
    ASSERT_EQ(0, ::kill(static_cast<pid_t>(peer), SIGKILL));
    siginfo_t info{};
    ASSERT_EQ(0, ::waitid(P_PID, static_cast<id_t>(peer), &info, WEXITED | WNOWAIT));  // dead, not reaped
    // A Send relies on a liveness test at most kPeerCheckSeconds old: the sends go on being
    // taken until that test is due, then the first one fails for good, with the channel closed
    // (not the ring full, which a dead peer's few bytes are far from).
    const auto start = Clock::now();
    uint32_t taken = 0;
    while (channel.Send(&byte, 1) && SecondsSince(start) < 20.0)
        ++taken;
    EXPECT_LT(SecondsSince(start), 20.0) << taken << " sends taken";
    EXPECT_FALSE(channel.IsConnected());
    EXPECT_FALSE(channel.Send(&byte, 1));
    EXPECT_EQ(-1, WaitForPeer());
}

// Each side pauses before it answers, for times on both sides of the time a waiting Receive
// watches the ring before it sleeps: every record must wake its receiver, whether it was
// watching, asleep, or about to fall asleep.
TEST_F(ChannelWithPeer, RoundTripsWakeTheReceiverAfterAnyPause)
{
    const uint32_t pausesUs[] = {0, 1, 5, 30, 45, 50, 55, 80, 200, 2000};
    constexpr uint32_t kRounds = 4;
    const uint32_t count = kRounds * 10 * 10;
    ASSERT_NO_FATAL_FAILURE(CreateAndAccept({"echo", std::to_string(count)}));
    uint8_t record[64] = {};
    uint8_t reply[64];
    uint32_t round = 0;
    for (uint32_t r = 0; r < kRounds; ++r) {
        for (uint32_t ownPause : pausesUs) {
            for (uint32_t peerPause : pausesUs) {
                std::this_thread::sleep_for(std::chrono::microseconds(ownPause));
                std::memcpy(record, &peerPause, 4);
                std::memcpy(record + 4, &round, 4);
                ASSERT_TRUE(channel.Send(record, sizeof(record))) << "round " << round;
                const auto start = Clock::now();
                ASSERT_EQ(sizeof(record), channel.Receive(reply, sizeof(reply), 20.0f)) << "round " << round;
                EXPECT_LT(SecondsSince(start), 5.0) << "round " << round;
                ASSERT_EQ(0, std::memcmp(record, reply, sizeof(record))) << "round " << round;
                ++round;
            }
        }
    }
    EXPECT_EQ(0, WaitForPeer());
}

TEST_F(ChannelWithPeer, RecordsSentBeforeThePeerClosedAreReceived)
{
    ASSERT_NO_FATAL_FAILURE(CreateAndAccept({"send-close", "3"}, false));
    ASSERT_EQ(0, WaitForPeer());
    std::vector<uint8_t> buffer(channel.GetMaxReceiveSize());
    for (uint32_t i = 0; i < 3; ++i) {
        const uint32_t length = channel.Receive(buffer.data(), static_cast<uint32_t>(buffer.size()), 5.0f);
        EXPECT_TRUE(test::CheckPattern(buffer.data(), length, i, 1)) << "record " << i;
    }
    EXPECT_EQ(0u, channel.Receive(buffer.data(), static_cast<uint32_t>(buffer.size()), 5.0f));
    EXPECT_FALSE(channel.IsConnected());
    EXPECT_FALSE(channel.Send(buffer.data(), 1));
}

struct HostileCase {
    const char* kind;
    bool parentSends;  // the damage is in the ring the parent writes
};

void PrintTo(const HostileCase& c, std::ostream* out)
{
    *out << c.kind;
}

class HostilePeer : public ChannelWithPeer, public ::testing::WithParamInterface<HostileCase> {};

TEST_P(HostilePeer, DamagedRingClosesTheChannel)
{
    const HostileCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(CreateAndAccept({"hostile", c.kind}));
    uint8_t buffer[4096];
    const auto start = Clock::now();
    if (c.parentSends) {
        ASSERT_EQ(1u, channel.Receive(buffer, sizeof(buffer), 20.0f));
        EXPECT_FALSE(channel.Send(buffer, 1));
    } else {
        EXPECT_EQ(0u, channel.Receive(buffer, sizeof(buffer), 20.0f));
        EXPECT_LT(SecondsSince(start), 10.0);
    }
    EXPECT_FALSE(channel.IsConnected());
    EXPECT_FALSE(channel.Send(buffer, 1));
    EXPECT_EQ(0, WaitForPeer());  // the peer saw the channel closed
}

INSTANTIATE_TEST_SUITE_P(Kinds, HostilePeer,
                         ::testing::Values(HostileCase{"write-past-end", false}, HostileCase{"write-unaligned", false},
                                           HostileCase{"read-past-end", false},
                                           HostileCase{"length-over-capacity", false},
                                           HostileCase{"length-over-used", false},
                                           HostileCase{"length-over-buffer", false},
                                           HostileCase{"send-ring-read-unaligned", true}),
                         [](const ::testing::TestParamInfo<HostileCase>& info) {
                             std::string name = info.param.kind;
                             for (char& ch : name) {
                                 if (ch == '-') {
                                     ch = '_';
                                 }
                             }
                             return name;
                         });

TEST(SharedMemoryChannel, PeerRefusesWhatIsNoChannel)
{
    int pipeEnds[2];
    ASSERT_EQ(0, ::pipe2(pipeEnds, O_CLOEXEC));
    SharedMemoryChannel child;
    EXPECT_FALSE(child.OpenChannel(os::GetCurrentProcessId(), static_cast<uint32_t>(pipeEnds[0])));
    EXPECT_FALSE(child.OpenChannel(os::GetCurrentProcessId(), 100000));
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);

    // A mapping that holds no handshake.
    os::Handle empty = os::CreateSharedMemory(65536);
    EXPECT_FALSE(child.OpenChannel(os::GetCurrentProcessId(), static_cast<uint32_t>(empty)));
    os::CloseHandle(empty);
    EXPECT_FALSE(child.IsConnected());
}

TEST(SharedMemoryChannel, BothEndsInOneProcess)
{
    SharedMemoryChannel parent;
    SharedMemoryChannel child;
    ASSERT_TRUE(parent.CreateChannel(65536, 65536));
    EXPECT_FALSE(parent.Accept(0.0f));
    ASSERT_TRUE(child.OpenChannel(os::GetCurrentProcessId(), static_cast<uint32_t>(parent.GetMappingHandle())));
    ASSERT_TRUE(parent.Accept(1.0f));

    uint8_t buffer[64];
    const auto start = Clock::now();
    EXPECT_EQ(0u, child.Receive(buffer, sizeof(buffer), 0.0f));
    EXPECT_LT(SecondsSince(start), 0.5);

    // An oversized record is refused and stays unsent; the next one goes through.
    std::vector<uint8_t> big(65521, 1);
    EXPECT_FALSE(parent.Send(big.data(), static_cast<uint32_t>(big.size())));
    ASSERT_TRUE(parent.Send("hello", 5));
    EXPECT_EQ(5u, child.Receive(buffer, sizeof(buffer), 1.0f));
    EXPECT_EQ(0, std::memcmp(buffer, "hello", 5));
    ASSERT_TRUE(child.Send("back", 4));
    EXPECT_EQ(4u, parent.Receive(buffer, sizeof(buffer), 1.0f));

    // A time-out returns after about the time asked for.
    const auto waitStart = Clock::now();
    EXPECT_EQ(0u, parent.Receive(buffer, sizeof(buffer), 0.2f));
    EXPECT_GE(SecondsSince(waitStart), 0.15);
    EXPECT_TRUE(parent.IsConnected());

    child.Close();
    EXPECT_TRUE(parent.PollPeer(1.0f));
    EXPECT_FALSE(parent.Send("x", 1));
    EXPECT_FALSE(parent.Accept(0.0f));
}

}  // namespace
}  // namespace ZEL
