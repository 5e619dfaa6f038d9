// The elevated copy's side of the installer channel test, started as
//   config_installer_channel_peer -channel <16 hex digits> -pid <window pid>
// It opens the window's channel, waits without a limit for one record of the largest size,
// checks it, finds that a record one byte larger is refused on its own empty ring, sends the
// largest record back and then waits without a limit again until the window goes away.
// Exit codes: 0 done, 1 bad arguments, 2 OpenChannel failed, 3 a step failed.
#include "config/HighResolutionTimer.h"
#include "config/channel/InstallerChannel.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

uint8_t PatternByte(uint32_t i, uint32_t seed)
{
    return static_cast<uint8_t>((i * 31 + seed) ^ (i >> 8));
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 5 || std::strcmp(argv[1], "-channel") != 0 || std::strcmp(argv[3], "-pid") != 0)
        return 1;
    const unsigned long long handle = std::strtoull(argv[2], nullptr, 16);
    const unsigned long pid = std::strtoul(argv[4], nullptr, 10);

    ZEL::CreateHighResolutionTimer();
    int result = 0;
    {
        ZEL::SharedMemoryChannel channel;
        if (!channel.OpenChannel(static_cast<uint32_t>(pid), static_cast<uint32_t>(handle))) {
            result = 2;
        } else {
            std::vector<uint8_t> buffer(ZEL::kInstallerReceiveBufferSize);
            uint32_t length =
                channel.Receive(buffer.data(), ZEL::kInstallerReceiveBufferSize, ZEL::kInstallerWaitForever);
            bool ok = length == ZEL::kInstallerChannelMaxPayload;
            for (uint32_t i = 0; ok && i < length; ++i)
                ok = buffer[i] == PatternByte(i, 1);
            std::vector<uint8_t> reply(ZEL::kInstallerChannelMaxPayload + 1);
            for (uint32_t i = 0; i < reply.size(); ++i)
                reply[i] = PatternByte(i, 2);
            // The window has read our process id: our send ring is empty.
            ok = ok && !channel.Send(reply.data(), ZEL::kInstallerChannelMaxPayload + 1);
            ok = ok && channel.Send(reply.data(), ZEL::kInstallerChannelMaxPayload);
            // Returns only when a record arrives or the window goes away.
            ok =
                ok && channel.Receive(buffer.data(), ZEL::kInstallerReceiveBufferSize, ZEL::kInstallerWaitForever) == 0;
            ok = ok && !channel.IsConnected();
            result = ok ? 0 : 3;
        }
    }
    ZEL::DestroyHighResolutionTimer();
    return result;
}
