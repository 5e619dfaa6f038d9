#include "VeskErrorHandler/core/LiveWalkTarget.h"

#include "os/ProcessMemory.h"

namespace ZEL {

bool LiveWalkTarget::ReadMemory(uint64_t address, uint8_t* out, size_t size) const
{
    return os::ReadProcessMemory(m_processId, address, out, size) == size;
}

bool LiveWalkTarget::GetOwnModule(uint64_t& base, uint64_t& size) const
{
    const TargetModule* own = m_modules.GetOwnModule();
    if (own == nullptr) {
        return false;
    }
    base = own->base;
    size = own->size;
    return true;
}

bool LiveWalkTarget::IsInOneModule(uint64_t first, uint64_t second) const
{
    const TargetModule* firstModule = nullptr;
    const TargetModule* secondModule = nullptr;
    m_modules.FindModule(first, firstModule);
    m_modules.FindModule(second, secondModule);
    return firstModule != nullptr && firstModule == secondModule;
}

}  // namespace ZEL
