/*
 * Reads the machine's host name and the hardware addresses of its non-loopback network interfaces.
 */
#include "os/MachineInfo.h"

#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <unistd.h>

#include <algorithm>
#include <climits>

namespace ZEL::os {

std::string GetMachineName()
{
    char name[HOST_NAME_MAX + 1] = {};
    // One byte less than the zero-filled buffer is offered, so the name stays NUL-terminated even
    // when gethostname truncates it.
    if (::gethostname(name, sizeof(name) - 1) != 0) {
        return std::string();
    }
    return name;
}

bool GetNetworkCards(std::vector<NetworkCard>& cards)
{
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) {
        return false;
    }
    // Cards are appended to whatever the vector already holds; it is not cleared first.
    for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_PACKET || (entry->ifa_flags & IFF_LOOPBACK)) {
            continue;
        }
        const auto* link = reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr);
        if (link->sll_halen == 0) {
            continue;
        }
        NetworkCard card;
        card.name = entry->ifa_name ? entry->ifa_name : "";
        // The length is capped at the 8 bytes that sll_addr holds.
        card.address.assign(link->sll_addr, link->sll_addr + std::min<size_t>(link->sll_halen, sizeof(link->sll_addr)));
        cards.push_back(std::move(card));
    }
    ::freeifaddrs(list);
    return true;
}

}  // namespace ZEL::os
