// Channel throughput and round-trip latency between two processes, against a Unix-domain
// socketpair in the same run.
//
// One-way: each iteration sends a batch of records of the given size; the peer counts them
// and answers with one byte when the batch is complete, so the time covers delivery, not
// just the copy into the ring. Round trip: one 16-byte record there and back.
// Channel cases take the ring size each way as their last argument: 65536, the size of the
// programs' channels, where one 60 KiB record fills the ring and the two sides take turns,
// and 1 MiB, which a caller may choose for bulk transfers so that records overlap.
// The peer is a forked copy of this process; the channel's peer still opens it through /proc.
//
// A receiving channel watches its ring for up to 50 us before it sleeps on its event; the
// socketpair reference runs twice: blocking at once ("poll:0"), and polling the socket for the
// same 50 us before it blocks ("poll:1"), so that the channel's spin is compared with a spin.
// Every case reports, per message (a round trip counts as one): wall_us_per_msg, and the CPU
// time each side used, cpu_us_per_msg (this process, the sender) and peer_cpu_us_per_msg (the
// forked peer, the receiver), so that the time burnt while spinning shows.
#include <benchmark/benchmark.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

#include <sched.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "ipc/SharedMemoryChannel.h"
#include "os/Process.h"

namespace {

using ZEL::SharedMemoryChannel;

constexpr float kForever = std::numeric_limits<float>::infinity();

// Wall time and the CPU time of both processes over a benchmark's loop.
class CostMeter {
public:
    explicit CostMeter(pid_t peer)
    {
        if (clock_getcpuclockid(peer, &m_peerClock) != 0) {
            m_peerClock = -1;
        }
        m_wall = std::chrono::steady_clock::now();
        m_own = Read(CLOCK_PROCESS_CPUTIME_ID);
        m_peer = m_peerClock == -1 ? 0 : Read(m_peerClock);
    }

    // messages: how many the loop delivered; bytes: their payload (0: no throughput counter).
    void Report(benchmark::State& state, double messages, double bytes) const
    {
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_wall).count();
        const double own = Read(CLOCK_PROCESS_CPUTIME_ID) - m_own;
        const double peer = m_peerClock == -1 ? 0 : Read(m_peerClock) - m_peer;
        if (messages <= 0) {
            return;
        }
        state.counters["wall_us_per_msg"] = wall * 1e6 / messages;
        state.counters["cpu_us_per_msg"] = own * 1e6 / messages;
        state.counters["peer_cpu_us_per_msg"] = peer * 1e6 / messages;
        if (bytes > 0) {
            state.counters["MiB_per_s"] = bytes / wall / (1 << 20);
        }
    }

private:
    static double Read(clockid_t clock)
    {
        timespec t{};
        clock_gettime(clock, &t);
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
    }

    clockid_t m_peerClock;
    std::chrono::steady_clock::time_point m_wall;
    double m_own = 0;
    double m_peer = 0;
};

uint32_t BatchCount(uint32_t size)
{
    const uint32_t count = (8u << 20) / size;
    return count < 64 ? 64 : (count > 20000 ? 20000 : count);
}

// ---- channel ----

void ChannelPeer(uint32_t parent, uint32_t handle, bool oneWay, uint32_t batch)
{
    SharedMemoryChannel channel;
    if (!channel.OpenChannel(parent, handle)) {
        _exit(2);
    }
    std::vector<uint8_t> buffer(channel.GetMaxReceiveSize());
    uint32_t count = 0;
    for (;;) {
        const uint32_t length = channel.Receive(buffer.data(), static_cast<uint32_t>(buffer.size()), kForever);
        if (length == 0) {
            _exit(0);  // closed
        }
        if (oneWay) {
            if (++count == batch) {
                count = 0;
                const uint8_t ack = 1;
                channel.Send(&ack, 1);
            }
        } else {
            channel.Send(buffer.data(), length);
        }
    }
}

struct ChannelPair {
    SharedMemoryChannel channel;
    pid_t peer = 0;

    bool Start(bool oneWay, uint32_t batch, uint32_t ringSize)
    {
        if (!channel.CreateChannel(ringSize, ringSize)) {
            return false;
        }
        const uint32_t parent = ZEL::os::GetCurrentProcessId();
        const uint32_t handle = static_cast<uint32_t>(channel.GetMappingHandle());
        peer = ::fork();
        if (peer == 0) {
            // The child leaves the parent's object alone (it ends with _exit) and opens the
            // channel itself through /proc.
            ChannelPeer(parent, handle, oneWay, batch);
        }
        return peer > 0 && channel.Accept(10.0f);
    }
    ~ChannelPair()
    {
        channel.Close();
        if (peer > 0) {
            ::waitpid(peer, nullptr, 0);
        }
    }
};

void SendAll(SharedMemoryChannel& channel, const uint8_t* data, uint32_t size)
{
    while (!channel.Send(data, size)) {
        sched_yield();  // ring full: the peer is draining it
    }
}

void BM_ChannelOneWay(benchmark::State& state)
{
    const uint32_t size = static_cast<uint32_t>(state.range(0));
    const uint32_t batch = BatchCount(size);
    ChannelPair pair;
    if (!pair.Start(true, batch, static_cast<uint32_t>(state.range(1)))) {
        state.SkipWithError("channel set-up failed");
        return;
    }
    std::vector<uint8_t> record(size, 0x5a);
    uint8_t ack[16];
    const CostMeter meter(pair.peer);
    for (auto _ : state) {
        for (uint32_t i = 0; i < batch; ++i) {
            SendAll(pair.channel, record.data(), size);
        }
        if (pair.channel.Receive(ack, sizeof(ack), kForever) != 1) {
            state.SkipWithError("peer lost");
            break;
        }
    }
    const double messages = static_cast<double>(state.iterations()) * batch;
    meter.Report(state, messages, messages * size);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * batch * size);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * batch);
}

void BM_ChannelRoundTrip(benchmark::State& state)
{
    ChannelPair pair;
    if (!pair.Start(false, 0, static_cast<uint32_t>(state.range(0)))) {
        state.SkipWithError("channel set-up failed");
        return;
    }
    uint8_t record[16] = {1};
    uint8_t reply[64];
    const CostMeter meter(pair.peer);
    for (auto _ : state) {
        SendAll(pair.channel, record, sizeof(record));
        if (pair.channel.Receive(reply, sizeof(reply), kForever) != sizeof(record)) {
            state.SkipWithError("peer lost");
            break;
        }
    }
    meter.Report(state, static_cast<double>(state.iterations()), 0);
}

// ---- socketpair baseline ----

bool WriteAll(int fd, const uint8_t* data, size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written <= 0) {
            return false;
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

// A read that first polls the socket for up to the channel's 50 us (yielding after the first
// 2 us, as the channel does) and only then blocks; without poll it blocks at once.
ssize_t ReadSome(int fd, uint8_t* data, size_t size, bool poll)
{
    if (poll) {
        const auto start = std::chrono::steady_clock::now();
        for (;;) {
            const ssize_t got = ::recv(fd, data, size, MSG_DONTWAIT);
            if (got >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
                return got;
            }
            const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (elapsed >= 50e-6) {
                break;
            }
            if (elapsed >= 2e-6) {
                std::this_thread::yield();
            }
        }
    }
    return ::read(fd, data, size);
}

bool ReadAll(int fd, uint8_t* data, size_t size, bool poll)
{
    while (size > 0) {
        const ssize_t got = ReadSome(fd, data, size, poll);
        if (got <= 0) {
            return false;
        }
        data += got;
        size -= static_cast<size_t>(got);
    }
    return true;
}

struct SocketPair {
    int fd = -1;
    pid_t peer = 0;

    // One-way: the peer reads whatever arrives and answers one byte per batch x size bytes.
    // Round trip: the peer echoes `size`-byte messages.
    bool Start(bool oneWay, uint64_t batchBytes, size_t size, bool poll)
    {
        int ends[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
            return false;
        }
        peer = ::fork();
        if (peer == 0) {
            ::close(ends[0]);
            std::vector<uint8_t> buffer(65536);
            uint64_t received = 0;
            for (;;) {
                if (oneWay) {
                    const ssize_t got = ReadSome(ends[1], buffer.data(), buffer.size(), poll);
                    if (got <= 0) {
                        _exit(0);
                    }
                    received += static_cast<uint64_t>(got);
                    if (received >= batchBytes) {
                        received -= batchBytes;
                        const uint8_t ack = 1;
                        WriteAll(ends[1], &ack, 1);
                    }
                } else {
                    if (!ReadAll(ends[1], buffer.data(), size, poll) || !WriteAll(ends[1], buffer.data(), size)) {
                        _exit(0);
                    }
                }
            }
        }
        ::close(ends[1]);
        fd = ends[0];
        return peer > 0;
    }
    ~SocketPair()
    {
        if (fd >= 0) {
            ::close(fd);
        }
        if (peer > 0) {
            ::waitpid(peer, nullptr, 0);
        }
    }
};

void BM_SocketOneWay(benchmark::State& state)
{
    const uint32_t size = static_cast<uint32_t>(state.range(0));
    const uint32_t batch = BatchCount(size);
    const bool poll = state.range(1) != 0;
    SocketPair pair;
    if (!pair.Start(true, static_cast<uint64_t>(batch) * size, size, poll)) {
        state.SkipWithError("socketpair set-up failed");
        return;
    }
    std::vector<uint8_t> record(size, 0x5a);
    uint8_t ack;
    const CostMeter meter(pair.peer);
    for (auto _ : state) {
        for (uint32_t i = 0; i < batch; ++i) {
            WriteAll(pair.fd, record.data(), size);
        }
        if (!ReadAll(pair.fd, &ack, 1, poll)) {
            state.SkipWithError("peer lost");
            break;
        }
    }
    const double messages = static_cast<double>(state.iterations()) * batch;
    meter.Report(state, messages, messages * size);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * batch * size);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * batch);
}

void BM_SocketRoundTrip(benchmark::State& state)
{
    const bool poll = state.range(0) != 0;
    SocketPair pair;
    if (!pair.Start(false, 0, 16, poll)) {
        state.SkipWithError("socketpair set-up failed");
        return;
    }
    uint8_t record[16] = {1};
    uint8_t reply[16];
    const CostMeter meter(pair.peer);
    for (auto _ : state) {
        if (!WriteAll(pair.fd, record, sizeof(record)) || !ReadAll(pair.fd, reply, sizeof(reply), poll)) {
            state.SkipWithError("peer lost");
            break;
        }
    }
    meter.Report(state, static_cast<double>(state.iterations()), 0);
}

}  // namespace

BENCHMARK(BM_ChannelOneWay)
    ->ArgsProduct({{16, 4096, 61440}, {65536, 1 << 20}})
    ->ArgNames({"size", "ring"})
    ->UseRealTime();
BENCHMARK(BM_SocketOneWay)->ArgsProduct({{16, 4096, 61440}, {0, 1}})->ArgNames({"size", "poll"})->UseRealTime();
BENCHMARK(BM_ChannelRoundTrip)->Arg(65536)->ArgName("ring")->UseRealTime();
BENCHMARK(BM_SocketRoundTrip)->Arg(0)->Arg(1)->ArgName("poll")->UseRealTime();
