#pragma once
// The stopped target as the stack walker sees it: its modules and code segments
// (TargetModuleList), its memory, read for the call-site checks, and the unwind tables of its
// modules (EhFrameTable), each read from the target when the walk first reaches the module and
// kept for the rest of the walk.
#include <cstdint>
#include <map>
#include <memory>

#include "VeskErrorHandler/core/TargetModuleList.h"
#include "VeskErrorHandler/stackwalk/EhFrameTable.h"
#include "VeskErrorHandler/stackwalk/StackWalker.h"

namespace ZEL {

class LiveWalkTarget : public WalkTarget<uint64_t> {
public:
    explicit LiveWalkTarget(uint32_t processId) : m_processId(processId) {}

    // Scans the target's modules; true when its executable was found.
    bool Scan();

    bool IsInCode(uint64_t address) const override { return m_modules.IsInCode(address); }
    bool ReadMemory(uint64_t address, uint8_t* out, size_t size) const override;
    bool GetOwnModule(uint64_t& base, uint64_t& size) const override;
    bool IsInOneModule(uint64_t first, uint64_t second) const override;
    // From the unwind table of the module that holds the address, read within that module only.
    bool FindUnwindRule(uint64_t address, UnwindRule& rule) const override;

private:
    uint32_t m_processId;
    TargetModuleList m_modules;
    // By module base; null for a module whose table cannot be used.
    mutable std::map<uint64_t, std::unique_ptr<EhFrameTable>> m_unwindTables;
};

}  // namespace ZEL
