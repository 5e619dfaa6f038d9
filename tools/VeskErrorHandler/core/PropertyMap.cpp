/*
 * Keeps properties in one hash map: Get copies a value out, Set overwrites, and ForEach hands each
 * pair to a callback.
 */
#include "VeskErrorHandler/core/PropertyMap.h"

namespace ZEL {

std::u16string PropertyMap::Get(const std::u16string& key) const
{
    const auto found = m_values.find(key);
    // An absent key and a key set to empty text both give empty here; only Contains tells them
    // apart.
    return found == m_values.end() ? std::u16string() : found->second;
}

void PropertyMap::Set(const std::u16string& key, const std::u16string& value)
{
    m_values[key] = value;
}

bool PropertyMap::Contains(const std::u16string& key) const
{
    return m_values.find(key) != m_values.end();
}

void PropertyMap::ForEach(
    const std::function<void(const std::u16string& key, const std::u16string& value)>& visit) const
{
    for (const auto& entry : m_values) {
        visit(entry.first, entry.second);
    }
}

}  // namespace ZEL
