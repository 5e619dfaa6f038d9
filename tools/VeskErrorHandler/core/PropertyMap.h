#pragma once
// What the reporter knows of the reported process: texts by key (from the process's crash
// annotations and from the reporter itself), every one of which ends up in the report, and
// the process's game configuration. One map is built for each attachment.
#include <cstdint>
#include <functional>
#include <string>

#include "config/ConfigFile.h"
#include "zelstl/unordered_container.h"

namespace ZEL {

class PropertyMap {
public:
    PropertyMap() = default;
    PropertyMap(const PropertyMap&) = delete;
    PropertyMap& operator=(const PropertyMap&) = delete;

    // A copy of the value; empty when the key is absent.
    std::u16string Get(const std::u16string& key) const;
    // Creates or overwrites the value (the last one wins).
    void Set(const std::u16string& key, const std::u16string& value);
    bool Contains(const std::u16string& key) const;
    uint32_t GetCount() const { return m_values.size(); }
    // Every property once, in no defined order.
    void ForEach(const std::function<void(const std::u16string& key, const std::u16string& value)>& visit) const;

    // The target's game configuration: its configuration resource, the options of its command
    // line and its configuration file.
    ConfigFile& GetGameConfig() { return m_gameConfig; }
    const ConfigFile& GetGameConfig() const { return m_gameConfig; }

private:
    zel::unordered_map<std::u16string, std::u16string> m_values;
    ConfigFile m_gameConfig;
};

}  // namespace ZEL
