#pragma once
// The stopped target as the stack walker sees it: its modules and code segments
// (TargetModuleList) and its memory, read for the call-site checks.
#include <cstdint>

#include "VeskErrorHandler/core/TargetModuleList.h"
#include "VeskErrorHandler/stackwalk/StackWalker.h"

namespace ZEL {

class LiveWalkTarget : public WalkTarget<uint64_t> {
public:
    explicit LiveWalkTarget(uint32_t processId) : m_processId(processId) {}

    // Scans the target's modules; true when its executable was found.
    bool Scan() { return m_modules.Scan(m_processId); }

    bool IsInCode(uint64_t address) const override { return m_modules.IsInCode(address); }
    bool ReadMemory(uint64_t address, uint8_t* out, size_t size) const override;
    bool GetOwnModule(uint64_t& base, uint64_t& size) const override;
    bool IsInOneModule(uint64_t first, uint64_t second) const override;

private:
    uint32_t m_processId;
    TargetModuleList m_modules;
};

}  // namespace ZEL
