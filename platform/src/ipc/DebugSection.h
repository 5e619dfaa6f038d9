#pragma once
// One crash-annotation section owned by this process (see DebugSectionFormat): created under
// its name, kept read-only between writes so that a stray write elsewhere in the process
// faults instead of damaging the annotations, and written under a lock.
#include <cstdint>
#include <mutex>

#include "ipc/DebugSectionFormat.h"
#include "os/OwnedHandle.h"

namespace ZEL {

class DebugSection {
public:
    DebugSection() = default;
    DebugSection(const DebugSection&) = delete;
    DebugSection& operator=(const DebugSection&) = delete;
    // Unmaps the section and removes its name.
    ~DebugSection();

    // Creates the named section (a stale one of the same name is replaced), zero-filled, of
    // DebugSectionFormat::SectionSize(requestedSize) bytes, and makes it read-only.
    bool Create(const char* name, uint32_t requestedSize);

    // Stores or replaces a value. Keys are cut to 31 units and values to 479. Nothing is
    // stored without a section, for an empty key (it would end the table for readers), when
    // the table is full and the key is new, or when the view cannot be made writable.
    void SetValue(const char16_t* key, const char16_t* value);

    // Removes the name; the view stays. Readers that have not opened it yet no longer can.
    void RemoveName();

    const void* GetView() const { return m_view; }
    uint32_t GetSize() const { return m_size; }
    uint32_t GetCapacity() const { return DebugSectionFormat::Capacity(m_size); }
    uint32_t GetUsedCount() const { return m_count; }
    bool IsReadOnly() const { return m_readOnly; }

private:
    bool Protect();
    bool Unprotect();

    char m_name[DebugSectionFormat::kNameCapacity + 16] = {};
    os::OwnedHandle m_mapping;
    uint32_t m_size = 0;
    uint32_t m_count = 0;
    void* m_view = nullptr;
    std::mutex m_lock;
    bool m_readOnly = false;
};

}  // namespace ZEL
