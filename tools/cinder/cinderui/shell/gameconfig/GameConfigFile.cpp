/*
 * Turns the game's INI-style text into a map of sections, each a sorted map of keys, and back
 * again. Parse replaces all content, Value and SetValue work on the map, and Serialize writes
 * sections and keys in name order. A round trip therefore keeps every key and value but not their
 * order, comments or blank lines.
 */
#include "cinder/cinderui/shell/gameconfig/GameConfigFile.h"

namespace ZEL {
namespace {

// Strips spaces and tabs at both ends, so "  a b \t" becomes "a b"; all-blank text becomes empty.
std::string Trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return std::string();
    const size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

}  // namespace

void GameConfigFile::Parse(const std::string& text)
{
    m_sections.clear();
    std::string section;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::string trimmed = Trimmed(line);
        // Switches the current section and creates it even when it has no keys, so an empty
        // section survives Serialize; "[ Video ]" names "Video".
        if (trimmed.size() >= 2 && trimmed.front() == '[' && trimmed.back() == ']') {
            section = Trimmed(trimmed.substr(1, trimmed.size() - 2));
            m_sections[section];
            continue;
        }
        // The split is at the first "=", so "a = b=c" holds the value "b=c"; a line starting with
        // "=" has an empty key and is dropped.
        const size_t equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        const std::string key = Trimmed(line.substr(0, equals));
        if (key.empty())
            continue;
        // A repeated key keeps its last value.
        m_sections[section][key] = Trimmed(line.substr(equals + 1));
    }
}

std::string GameConfigFile::Value(const std::string& section, const std::string& key, const std::string& fallback) const
{
    const auto found = m_sections.find(section);
    if (found == m_sections.end())
        return fallback;
    const auto value = found->second.find(key);
    return value == found->second.end() ? fallback : value->second;
}

void GameConfigFile::SetValue(const std::string& section, const std::string& key, const std::string& value)
{
    m_sections[section][key] = value;
}

std::string GameConfigFile::Serialize() const
{
    std::string text;
    for (const auto& [section, keys] : m_sections) {
        if (!section.empty())
            text += "[" + section + "]\r\n";
        for (const auto& [key, value] : keys)
            text += key + " = " + value + "\r\n";
        // The blank line is left out only after an empty section-less group, so an empty file
        // serialises as empty text.
        if (!section.empty() || !keys.empty())
            text += "\r\n";
    }
    return text;
}

}  // namespace ZEL
