/*
 * Answers the walker's questions about a live target by its process id. Code ranges and module
 * lookups go to the scanned module list, and memory reads go to the process. Unwind rules come
 * from per-module tables cached in a mutable map, so const lookups can fill it lazily.
 */
#include "VeskErrorHandler/core/LiveWalkTarget.h"

#include <utility>

#include "os/ProcessMemory.h"

namespace ZEL {

bool LiveWalkTarget::Scan()
{
    // Cached tables are keyed by module base, which may no longer be valid after a rescan.
    m_unwindTables.clear();
    return m_modules.Scan(m_processId);
}

bool LiveWalkTarget::ReadMemory(uint64_t address, uint8_t* out, size_t size) const
{
    // A partial read counts as a failure.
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
    // An address outside every module leaves its pointer null, so the result is false.
    return firstModule != nullptr && firstModule == secondModule;
}

bool LiveWalkTarget::FindUnwindRule(uint64_t address, UnwindRule& rule) const
{
    const TargetModule* module = nullptr;
    m_modules.FindModule(address, module);
    if (module == nullptr || module->unwindIndex.size == 0) {
        return false;
    }
    // The entry is inserted empty first, so a table that fails to load stays cached as null and is
    // not read again.
    auto [entry, added] = m_unwindTables.try_emplace(module->base);
    if (added) {
        auto table = std::make_unique<EhFrameTable>();
        const uint32_t processId = m_processId;
        // The reader captures a copy of the process id, not this object.
        const ReadGameMemory read = [processId](uint64_t at, void* out, size_t size) {
            return os::ReadProcessMemory(processId, at, out, size);
        };
        // The unwind index start is an offset from the module base.
        if (table->Load(read, module->base, module->size, module->base + module->unwindIndex.start)) {
            entry->second = std::move(table);
        }
    }
    return entry->second != nullptr && entry->second->FindRule(address, rule);
}

}  // namespace ZEL
