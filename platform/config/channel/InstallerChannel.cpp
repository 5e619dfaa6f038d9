/*
 * Creates the installer's channel with both rings of one size, and formats the arguments that pass
 * its mapping handle and a process id on to the copy.
 */
#include "config/channel/InstallerChannel.h"

#include "text/FormatText.h"

namespace ZEL {

bool CreateInstallerChannel(SharedMemoryChannel& channel)
{
    return channel.CreateChannel(kInstallerChannelRingSize, kInstallerChannelRingSize);
}

std::string FormatInstallerChannelArguments(const SharedMemoryChannel& channel, uint32_t pid)
{
    const uint64_t handle = static_cast<uint64_t>(static_cast<uint32_t>(channel.GetMappingHandle()));
    return FormatTextString("-channel {0:X16} -pid {1}", handle, pid);
}

}  // namespace ZEL
