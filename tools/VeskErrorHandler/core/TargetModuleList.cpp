/*
 * Builds a module list from the target's memory mappings. ListMappedModules merges runs of
 * mappings into modules. Scan keeps the modules whose ELF headers can be read, sorts them by base
 * and finds the executable. FindModule and IsInCode then binary-search that sorted list. m_own
 * points into m_modules, so it is valid only until the next Scan.
 */
#include "VeskErrorHandler/core/TargetModuleList.h"

#include <algorithm>

#include "os/Process.h"
#include "os/ProcessMemory.h"

namespace ZEL {
namespace {

bool CanBeModule(const os::MemoryMapping& mapping)
{
    // Only absolute file paths and the vDSO qualify: anonymous mappings with an empty path and
    // other bracketed names such as "[heap]" are rejected.
    return (!mapping.path.empty() && mapping.path.front() == '/') || mapping.path == "[vdso]";
}

}  // namespace

bool TargetModuleList::ListMappedModules(uint32_t processId, std::vector<TargetModule>& modules)
{
    modules.clear();
    std::vector<os::MemoryMapping> mappings;
    if (!os::GetProcessMappings(processId, mappings)) {
        return false;
    }
    const os::MemoryMapping* previous = nullptr;
    for (const os::MemoryMapping& mapping : mappings) {
        // A mapping extends the last module only when the mapping just before it belongs to the
        // same file and inode, its offset is nonzero, and that file is the last module. E.g.
        // offsets 0, 0x1000 and 0x3000 of one library form one module, whose size runs to the last
        // mapping's end.
        const bool continues = previous != nullptr && !modules.empty() && mapping.path == previous->path &&
                               mapping.inode == previous->inode && mapping.offset != 0 &&
                               modules.back().path == mapping.path;
        if (continues) {
            modules.back().size = mapping.end - modules.back().base;
        } else if (mapping.offset == 0 && CanBeModule(mapping)) {
            TargetModule module;
            module.base = mapping.start;
            module.size = mapping.end - mapping.start;
            module.path = mapping.path;
            modules.push_back(std::move(module));
        }
        previous = &mapping;
    }
    return true;
}

bool TargetModuleList::Scan(uint32_t processId)
{
    m_modules.clear();
    m_own = nullptr;
    std::string executable;
    std::vector<TargetModule> mapped;
    if (!os::GetProcessExecutablePath(processId, executable) || !ListMappedModules(processId, mapped)) {
        return false;
    }
    std::vector<uint8_t> header(ElfImageHeaders::kHeaderBytes);
    uint64_t ownBase = 0;
    bool ownFound = false;
    for (TargetModule& module : mapped) {
        // Reads at most kHeaderBytes, or less for a smaller module; a short read still goes to the
        // parser with the bytes actually got.
        const size_t wanted = static_cast<size_t>(std::min<uint64_t>(module.size, header.size()));
        const size_t got = os::ReadProcessMemory(processId, module.base, header.data(), wanted);
        if (got == 0 || !ElfImageHeaders::Read(header.data(), got, module.segments, module.unwindIndex)) {
            continue;
        }
        // The base is kept rather than a pointer, because the sort below moves the entries.
        if (module.path == executable) {
            ownBase = module.base;
            ownFound = true;
        }
        m_modules.push_back(std::move(module));
    }
    std::sort(m_modules.begin(), m_modules.end(),
              [](const TargetModule& a, const TargetModule& b) { return a.base < b.base; });
    if (ownFound) {
        FindModule(ownBase, m_own);
    }
    return m_own != nullptr;
}

uint64_t TargetModuleList::FindModule(uint64_t address, const TargetModule*& entry) const
{
    entry = nullptr;
    // The first module whose base is above the address; only the one before it can hold the
    // address. E.g. bases 0x1000 and 0x5000 with address 0x5200 give candidate 0x5000.
    auto after = std::upper_bound(m_modules.begin(), m_modules.end(), address,
                                  [](uint64_t value, const TargetModule& module) { return value < module.base; });
    if (after == m_modules.begin()) {
        return 0;
    }
    const TargetModule& module = *(after - 1);
    // Unsigned subtraction also rejects addresses past the candidate's end. An address equal to a
    // base also gives offset 0, so callers must check entry.
    if (address - module.base >= module.size) {
        return 0;
    }
    entry = &module;
    return address - module.base;
}

bool TargetModuleList::IsInCode(uint64_t address) const
{
    const TargetModule* module = nullptr;
    const uint64_t offset = FindModule(address, module);
    if (module == nullptr) {
        return false;
    }
    for (const ElfSegment& segment : module->segments) {
        // Segment start and size are offsets from the module's base; an offset in no segment
        // counts as not code.
        if (offset >= segment.start && offset - segment.start < segment.size) {
            return (segment.flags & ElfSegment::kExecutable) != 0;
        }
    }
    return false;
}

}  // namespace ZEL
