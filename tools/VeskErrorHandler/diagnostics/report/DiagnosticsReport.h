#pragma once
// What veskdiag writes: the system, processor, memory and display facts of the machine as an
// XML document (UTF-8). Compose is pure; Gather reads the system's own descriptions
// (/etc/os-release, /proc, /sys/class/drm) and the session's variables.
#include <cstdint>
#include <string>
#include <vector>

namespace ZEL {

struct DiagnosticsFacts {
    struct Output {
        std::string name;    // the connector ("card0-HDMI-A-1")
        std::string status;  // "connected", "disconnected", ...
        std::string mode;    // its first mode ("1920x1080"), empty when none
    };
    struct Adapter {
        std::string name;    // "card0"
        std::string driver;  // the kernel driver ("i915", "amdgpu")
        std::string vendorId;
        std::string deviceId;
        std::vector<Output> outputs;
    };
    std::string time;  // UTC, "YYYY-MM-DD HH:MM:SS"
    std::string machineName;
    std::string operatingSystem;
    std::string kernelRelease;
    std::string architecture;
    std::string processor;
    uint32_t processorCount = 0;
    uint64_t memoryTotal = 0;  // bytes
    uint64_t memoryAvailable = 0;
    std::string sessionType;  // XDG_SESSION_TYPE
    std::string display;      // DISPLAY
    std::string waylandDisplay;
    std::vector<Adapter> adapters;
};

class DiagnosticsReport {
public:
    static DiagnosticsFacts Gather();
    static std::string Compose(const DiagnosticsFacts& facts);
};

}  // namespace ZEL
