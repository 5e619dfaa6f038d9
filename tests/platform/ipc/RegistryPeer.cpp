// Registers itself in the instance registry, for the lookup tests:
//   ipc_registry_peer <name> <ready file> [main window]
// then creates the ready file and stays alive until it is killed (at most a minute).
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "ipc/InstanceRegistry.h"
#include "text/StringUtils.h"

int main(int argc, char** argv)
{
    if (argc < 3) {
        return 1;
    }
    ZEL::InstanceRegistry& registry = ZEL::InstanceRegistry::Instance();
    if (!registry.Register(ZEL::ToWide(argv[1]).c_str())) {
        return 2;
    }
    if (argc > 3 && !registry.SetMainWindow(std::strtoll(argv[3], nullptr, 10))) {
        return 3;
    }
    std::ofstream(argv[2]) << "ready\n";
    std::this_thread::sleep_for(std::chrono::seconds(60));
    return 0;
}
