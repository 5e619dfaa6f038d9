#pragma once
// The crash-annotation section: a named shared-memory table of key/value texts that a crash
// reporter reads from outside the process.
//
// Layout of a section of `size` bytes with capacity n = (size >> 10) - (size >> 18) records:
//   0 .. n x 1024 - 1            record i at i x 1024 (DebugSectionRecord)
//   n x 1024 .. + n x 4 - 1      hash index: u32 HashKey of record i's key at n x 1024 + i x 4
//   rest                         zero
// Records are filled from 0 on and never removed; the used records end at the first record
// whose key is empty. Texts are UTF-16 little-endian, NUL-terminated.
#include <cstddef>
#include <cstdint>

#include "zelstl/string.h"
#include "zelstl/vector.h"

namespace ZEL {

struct DebugSectionRecord {
    char16_t key[32];     // at most 31 units, the 32nd is always 0
    char16_t value[480];  // at most 479 units, the 480th is always 0
};
static_assert(sizeof(DebugSectionRecord) == 1024);

struct DebugSectionEntry {
    zel::wstring key;
    zel::wstring value;
};

class DebugSectionFormat {
public:
    static constexpr uint32_t kRecordSize = 1024;
    static constexpr uint32_t kMaxKeyLength = 31;
    static constexpr uint32_t kMaxValueLength = 479;
    static constexpr uint32_t kDefaultSize = 262144;
    static constexpr uint32_t kNameCapacity = 42;
    static constexpr char kNamePrefix[] = "Vesk.CrashHandler.DebugSection-";

    // The requested size with its low 18 bits cleared, but at least 262144 bytes.
    static uint32_t SectionSize(uint32_t requested);
    static uint32_t Capacity(uint32_t size);

    // kNamePrefix and the process id in decimal.
    static void SectionName(uint32_t pid, char (&name)[kNameCapacity]);

    // Sampled FNV-1 over the key's UTF-16 units: step n / 10 + 1, units 0, step, 2 x step, ...
    // below n - step (below n when step >= n).
    static uint32_t HashKey(const char16_t* key);

    // The used records of a section image, for readers. Reads only inside `size` bytes; a
    // record without its terminator is read up to its last unit.
    static void ReadEntries(const void* section, size_t size, zel::vector<DebugSectionEntry>& entries);
};

}  // namespace ZEL
