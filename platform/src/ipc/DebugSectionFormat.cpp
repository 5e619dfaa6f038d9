/*
 * Size, capacity, name and key hash of a section, and a bounded read of its used records.
 */
#include "ipc/DebugSectionFormat.h"

#include <cstdio>
#include <cstring>

namespace ZEL {
namespace {

uint32_t TextLength(const char16_t* text, uint32_t limit)
{
    uint32_t length = 0;
    while (length < limit && text[length] != 0) {
        ++length;
    }
    return length;
}

}  // namespace

uint32_t DebugSectionFormat::SectionSize(uint32_t requested)
{
    // For example, 600000 becomes 524288, and anything below 262144 becomes 262144.
    const uint32_t size = requested & ~((1u << 18) - 1);
    return size < kDefaultSize ? kDefaultSize : size;
}

uint32_t DebugSectionFormat::Capacity(uint32_t size)
{
    // Each record and its hash word take 1028 bytes. For 262144 bytes this gives 256 - 1 = 255
    // records, using 262140 bytes.
    return (size >> 10) - (size >> 18);
}

void DebugSectionFormat::SectionName(uint32_t pid, char (&name)[kNameCapacity])
{
    std::snprintf(name, sizeof(name), "%s%u", kNamePrefix, pid);
}

uint32_t DebugSectionFormat::HashKey(const char16_t* key)
{
    const uint32_t n = TextLength(key, UINT32_MAX);
    // For a 25-unit key the step is 3 and end is 22, so units 0, 3, ..., 21 are hashed. A 1-unit
    // key hashes unit 0 only.
    const uint32_t step = n / 10 + 1;
    const uint32_t end = step < n ? n - step : n;
    uint32_t hash = 2166136261u;
    for (uint32_t i = 0; i < end; i += step) {
        hash = (hash * 16777619u) ^ static_cast<uint32_t>(key[i]);
    }
    return hash;
}

void DebugSectionFormat::ReadEntries(const void* section, size_t size, zel::vector<DebugSectionEntry>& entries)
{
    entries.clear();
    const uint8_t* bytes = static_cast<const uint8_t*>(section);
    const uint32_t capacity = size > UINT32_MAX ? Capacity(UINT32_MAX) : Capacity(static_cast<uint32_t>(size));
    // The second test keeps every copied record inside `size`.
    for (uint32_t i = 0; i < capacity && (i + 1) * static_cast<size_t>(kRecordSize) <= size; ++i) {
        DebugSectionRecord record;
        std::memcpy(&record, bytes + static_cast<size_t>(i) * kRecordSize, sizeof(record));
        const uint32_t keyLength = TextLength(record.key, 32);
        if (keyLength == 0) {
            break;
        }
        DebugSectionEntry entry;
        entry.key.assign(record.key, keyLength);
        entry.value.assign(record.value, TextLength(record.value, 480));
        entries.push_back(entry);
    }
}

}  // namespace ZEL
