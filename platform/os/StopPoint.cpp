#include "os/StopPoint.h"

#include <signal.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>

namespace ZEL::os {

void StopPoint(const char* name)
{
    // Read once: the environment does not change under a running program.
    static const std::string wanted = [] {
        const char* value = std::getenv("ZEL_STOP_AT");
        return std::string(value != nullptr ? value : "");
    }();
    if (wanted.empty() || name == nullptr || wanted != name) {
        return;
    }
    static std::atomic<bool> reached{false};
    if (!reached.exchange(true)) {
        ::raise(SIGSTOP);
    }
}

}  // namespace ZEL::os
