#pragma once
// The game's settings file "vesk.cfg" as text, in the game's own INI style: "[Section]" lines,
// "Key = Value" lines, CR LF line ends. Pure code: the caller reads and writes the file.
//
// Each value is kept as the raw text of its line (after the first "=", blanks around it taken
// off): commas, quotes and backslashes are carried over untouched, never re-encoded. Keys
// before the first section header stay section-less; a key holding "/" is a key like any
// other; a section named "General" is a section like any other. Lines without "=" (comments,
// blank lines) are not kept.
#include <map>
#include <string>

namespace ZEL {

class GameConfigFile {
public:
    void Parse(const std::string& text);

    // The value's raw text, or `fallback` when the key is missing.
    std::string Value(const std::string& section, const std::string& key, const std::string& fallback) const;
    void SetValue(const std::string& section, const std::string& key, const std::string& value);
    void Clear() { m_sections.clear(); }

    // Section-less keys first (without a header), then every section in name order as
    // "[Section]\r\n", its keys in name order as "Key = Value\r\n" and an empty "\r\n" line.
    std::string Serialize() const;

private:
    // Section "" holds the section-less keys.
    std::map<std::string, std::map<std::string, std::string>> m_sections;
};

}  // namespace ZEL
