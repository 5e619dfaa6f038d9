#pragma once
// Builds the property map of an attachment: the host's annotations, the game configuration,
// the language and settings folder, and the memory figures the host did not give.
#include <cstdint>
#include <string>

namespace ZEL {

class PropertyMap;

// In this order: the crash-annotation section, the game configuration, the language and the
// settings folder.
void BuildPropertyMap(PropertyMap& map, uint32_t processId, const std::u16string& sectionName, uint32_t resourceId);

// When "MemoryTotalPhysical" is empty: "MemoryTotalPhysical" and "MemoryUsedPhysical" (total
// minus available) of the machine. When "MemoryWorkingSetSize" is empty: the target's
// "MemoryWorkingSetSize", "MemoryPeakWorkingSetSize", "MemoryPagefileUsage",
// "MemoryPeakPagefileUsage" and "MemoryPrivateUsage" (nothing when the target is gone). All
// in bytes, decimal.
void SetMemoryProperties(PropertyMap& map, uint32_t processId);

}  // namespace ZEL
