/*
 * Creates this process's own crash-annotation section and keeps it up to date. Create maps the
 * named memory, zeroes it and makes it read-only. SetValue, under m_lock, lifts the protection,
 * looks the key up among the first m_count records, and overwrites that record or appends a new
 * one. It then protects the section again. The destructor removes the name before unmapping.
 */
#include "ipc/DebugSection.h"

#include <cstring>

#include "os/SharedMemory.h"

namespace ZEL {
namespace {

// Copies at most `limit` units of text and pads the rest of the `limit + 1` units with NULs.
void CopyPadded(char16_t* target, const char16_t* text, uint32_t limit)
{
    // Stops at the limit or at the text's NUL. The second loop then zeroes through index limit, so
    // a shorter new text leaves no tail of the old one and the last unit is always 0.
    uint32_t i = 0;
    for (; i < limit && text[i] != 0; ++i) {
        target[i] = text[i];
    }
    for (; i <= limit; ++i) {
        target[i] = 0;
    }
}

bool KeyEquals(const char16_t* stored, const char16_t* key)
{
    uint32_t i = 0;
    for (; i < 32; ++i) {
        if (stored[i] != key[i]) {
            return false;
        }
        // Checked after the comparison, so a match needs both keys to end at the same unit within
        // the first 32.
        if (key[i] == 0) {
            return true;
        }
    }
    return false;
}

}  // namespace

DebugSection::~DebugSection()
{
    RemoveName();
    os::UnmapSharedMemory(m_view, m_size);
}

bool DebugSection::Create(const char* name, uint32_t requestedSize)
{
    if (m_view != nullptr || std::strlen(name) >= sizeof(m_name)) {
        return false;
    }
    const uint32_t size = DebugSectionFormat::SectionSize(requestedSize);
    m_mapping.reset(os::CreateNamedSharedMemory(name, size));
    void* view = os::MapNamedSharedMemory(m_mapping.get(), size, false);
    if (view == nullptr) {
        m_mapping.reset();
        os::RemoveNamedSharedMemory(name);
        return false;
    }
    std::strcpy(m_name, name);
    // Zero-filled so that every unused record starts with an empty key, which is where readers end
    // the table.
    std::memset(view, 0, size);
    m_view = view;
    m_size = size;
    m_count = 0;
    Protect();
    return true;
}

void DebugSection::SetValue(const char16_t* key, const char16_t* value)
{
    std::lock_guard<std::mutex> guard(m_lock);
    const bool wasReadOnly = m_readOnly;
    if (wasReadOnly && !Unprotect()) {
        return;
    }
    if (m_view == nullptr) {
        return;
    }
    if (key != nullptr && key[0] != 0) {
        const uint32_t capacity = GetCapacity();
        auto* records = static_cast<DebugSectionRecord*>(m_view);
        auto* hashes = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(m_view) +
                                                   static_cast<size_t>(capacity) * DebugSectionFormat::kRecordSize);
        const uint32_t hash = DebugSectionFormat::HashKey(key);
        DebugSectionRecord* record = nullptr;
        uint32_t index = 0;
        // Only used records are searched, and the stored hash is compared first, so most keys are
        // rejected without walking their text.
        for (; index < m_count; ++index) {
            if (hashes[index] == hash && KeyEquals(records[index].key, key)) {
                record = &records[index];
                break;
            }
        }
        if (record == nullptr && m_count < capacity) {
            index = m_count++;
            record = &records[index];
        }
        if (record != nullptr) {
            CopyPadded(record->key, key, DebugSectionFormat::kMaxKeyLength);
            CopyPadded(record->value, value != nullptr ? value : u"", DebugSectionFormat::kMaxValueLength);
            hashes[index] = hash;
        }
    }
    // Protection is restored only if it was on before the call.
    if (wasReadOnly) {
        Protect();
    }
}

void DebugSection::RemoveName()
{
    if (m_name[0] != 0) {
        os::RemoveNamedSharedMemory(m_name);
        m_name[0] = 0;
    }
}

bool DebugSection::Protect()
{
    if (!m_readOnly && m_view != nullptr) {
        m_readOnly = os::ProtectSharedMemory(m_view, m_size, true);
    }
    return m_readOnly;
}

bool DebugSection::Unprotect()
{
    if (m_readOnly) {
        m_readOnly = !os::ProtectSharedMemory(m_view, m_size, false);
    }
    return !m_readOnly;
}

}  // namespace ZEL
