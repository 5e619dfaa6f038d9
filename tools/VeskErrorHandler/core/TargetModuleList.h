#pragma once
// The modules (executable, shared libraries, the kernel's vDSO) that a target process has
// mapped, with their code segments: for the stack walker, whether an address is code and in
// which module; for the monitor, which module holds the faulting address.
//
// A module is a run of mappings of one file (or "[vdso]") that starts with the file's offset 0;
// its base is that mapping's start and its size reaches to the end of the run's last mapping.
// The modules whose ELF headers can be read from the target (ElfImageHeaders) form the list;
// the target's executable among them is the own module.
#include <cstdint>
#include <string>
#include <vector>

#include "VeskErrorHandler/core/ElfImageHeaders.h"

namespace ZEL {

struct TargetModule {
    uint64_t base = 0;
    uint64_t size = 0;
    std::string path;
    std::vector<ElfSegment> segments;  // empty in a plain listing (ListMappedModules)
    ElfSegment unwindIndex;            // .eh_frame_hdr; size 0 when the module has none
};

class TargetModuleList {
public:
    // The mapped modules of a process in ascending base order, without their headers. False
    // when its mappings cannot be read.
    static bool ListMappedModules(uint32_t processId, std::vector<TargetModule>& modules);

    // Lists the modules and reads their headers from the target. True when the own module
    // was found.
    bool Scan(uint32_t processId);

    // The offset of the address in the module that holds it, with the module in `entry`; 0
    // and nullptr when no module holds it (the one with the highest base not above the
    // address holds it when the address lies below base + size).
    uint64_t FindModule(uint64_t address, const TargetModule*& entry) const;
    // True when the address lies in a segment of its module that holds code (the first
    // segment whose range contains it decides).
    bool IsInCode(uint64_t address) const;

    const std::vector<TargetModule>& GetModules() const { return m_modules; }
    // The target's executable; nullptr before a successful Scan.
    const TargetModule* GetOwnModule() const { return m_own; }

private:
    std::vector<TargetModule> m_modules;
    const TargetModule* m_own = nullptr;
};

}  // namespace ZEL
