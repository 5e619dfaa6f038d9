/*
 * Fills a target's property map. BuildPropertyMap runs the section reader, the game configuration
 * loader and the language and settings resolution, in that order. SetMemoryProperties adds system
 * and process memory figures.
 */
#include "VeskErrorHandler/core/TargetProperties.h"

#include "VeskErrorHandler/core/DebugSectionReader.h"
#include "VeskErrorHandler/core/GameConfig.h"
#include "VeskErrorHandler/core/PropertyMap.h"
#include "os/ProcessStatus.h"
#include "text/FormatText.h"

namespace ZEL {
namespace {

std::u16string Decimal(uint64_t value)
{
    return FormatTextString(u"{0}", value);
}

}  // namespace

void BuildPropertyMap(PropertyMap& map, uint32_t processId, const std::u16string& sectionName, uint32_t resourceId)
{
    DebugSectionReader::Read(map, sectionName);
    LoadGameConfig(map, processId, resourceId);
    ResolveLanguageAndSettingsPath(map);
}

void SetMemoryProperties(PropertyMap& map, uint32_t processId)
{
    os::SystemMemoryStatus system;
    // Each group is filled only while its first key is still empty, so values already in the map
    // win. A failed query leaves the whole group out.
    if (map.Get(u"MemoryTotalPhysical").empty() && os::GetSystemMemoryStatus(system)) {
        map.Set(u"MemoryTotalPhysical", Decimal(system.totalPhysical));
        // Used memory is total minus available, e.g. 16 GiB total and 6 GiB available give 10 GiB.
        map.Set(u"MemoryUsedPhysical", Decimal(system.totalPhysical - system.availablePhysical));
    }
    os::ProcessMemoryCounters counters;
    if (map.Get(u"MemoryWorkingSetSize").empty() && os::GetProcessMemoryCounters(processId, counters)) {
        map.Set(u"MemoryWorkingSetSize", Decimal(counters.workingSetSize));
        map.Set(u"MemoryPeakWorkingSetSize", Decimal(counters.peakWorkingSetSize));
        map.Set(u"MemoryPagefileUsage", Decimal(counters.pagefileUsage));
        map.Set(u"MemoryPeakPagefileUsage", Decimal(counters.peakPagefileUsage));
        map.Set(u"MemoryPrivateUsage", Decimal(counters.privateUsage));
    }
}

}  // namespace ZEL
