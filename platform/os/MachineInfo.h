#pragma once
// What a crash report says about the machine: its name and its network cards.
#include <cstdint>
#include <string>
#include <vector>

namespace ZEL::os {

// The machine's host name (gethostname); empty when it cannot be read.
std::string GetMachineName();

struct NetworkCard {
    std::string name;              // the interface name ("eth0", "wlp2s0")
    std::vector<uint8_t> address;  // the hardware address
};

// Every network interface with a hardware address (getifaddrs, AF_PACKET entries), the
// loopback interface left out, in the system's order. False when the list cannot be read.
bool GetNetworkCards(std::vector<NetworkCard>& cards);

}  // namespace ZEL::os
