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
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

#include <sched.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "ipc/SharedMemoryChannel.h"
#include "os/Process.h"

namespace {

using ZEL::SharedMemoryChannel;

constexpr float kForever = std::numeric_limits<float>::infinity();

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
    for (auto _ : state) {
        for (uint32_t i = 0; i < batch; ++i) {
            SendAll(pair.channel, record.data(), size);
        }
        if (pair.channel.Receive(ack, sizeof(ack), kForever) != 1) {
            state.SkipWithError("peer lost");
            break;
        }
    }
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
    for (auto _ : state) {
        SendAll(pair.channel, record, sizeof(record));
        if (pair.channel.Receive(reply, sizeof(reply), kForever) != sizeof(record)) {
            state.SkipWithError("peer lost");
            break;
        }
    }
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

bool ReadAll(int fd, uint8_t* data, size_t size)
{
    while (size > 0) {
        const ssize_t got = ::read(fd, data, size);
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
    bool Start(bool oneWay, uint64_t batchBytes, size_t size)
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
                    const ssize_t got = ::read(ends[1], buffer.data(), buffer.size());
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
                    if (!ReadAll(ends[1], buffer.data(), size) || !WriteAll(ends[1], buffer.data(), size)) {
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
    SocketPair pair;
    if (!pair.Start(true, static_cast<uint64_t>(batch) * size, size)) {
        state.SkipWithError("socketpair set-up failed");
        return;
    }
    std::vector<uint8_t> record(size, 0x5a);
    uint8_t ack;
    for (auto _ : state) {
        for (uint32_t i = 0; i < batch; ++i) {
            WriteAll(pair.fd, record.data(), size);
        }
        if (!ReadAll(pair.fd, &ack, 1)) {
            state.SkipWithError("peer lost");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * batch * size);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * batch);
}

void BM_SocketRoundTrip(benchmark::State& state)
{
    SocketPair pair;
    if (!pair.Start(false, 0, 16)) {
        state.SkipWithError("socketpair set-up failed");
        return;
    }
    uint8_t record[16] = {1};
    uint8_t reply[16];
    for (auto _ : state) {
        if (!WriteAll(pair.fd, record, sizeof(record)) || !ReadAll(pair.fd, reply, sizeof(reply))) {
            state.SkipWithError("peer lost");
            break;
        }
    }
}

}  // namespace

BENCHMARK(BM_ChannelOneWay)
    ->ArgsProduct({{16, 4096, 61440}, {65536, 1 << 20}})
    ->ArgNames({"size", "ring"})
    ->UseRealTime();
BENCHMARK(BM_SocketOneWay)->Arg(16)->Arg(4096)->Arg(61440)->ArgName("size")->UseRealTime();
BENCHMARK(BM_ChannelRoundTrip)->Arg(65536)->ArgName("ring")->UseRealTime();
BENCHMARK(BM_SocketRoundTrip)->UseRealTime();
