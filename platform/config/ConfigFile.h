#pragma once
// The configuration file of the installer, the crash reporter and the benchmark: UTF-8 text of
// sections and key assignments with comments, line continuation, conditional blocks, file
// inclusion and ${Section.Key} references, read into memory and written back.
#include <cstdint>
#include <istream>
#include <map>
#include <ostream>
#include <string>
#include <vector>

class ConfigFile {
public:
    // Orders and matches section names and keys without regard to the case of ASCII letters.
    struct KeyLess {
        bool operator()(const std::u16string& a, const std::u16string& b) const;
    };
    using KeyMap = std::map<std::u16string, std::u16string, KeyLess>;
    using SectionMap = std::map<std::u16string, KeyMap, KeyLess>;

    // The default that typed readers use to tell an absent key from a present one.
    static const std::u16string kNotFound;
    // Includes nested deeper than this fail, whatever the files are.
    static constexpr size_t kMaxIncludeDepth = 32;

    ConfigFile();
    ~ConfigFile();
    ConfigFile(const ConfigFile&) = default;
    ConfigFile& operator=(const ConfigFile&) = default;

    // Reading files. Load returns !required when the file cannot be opened.
    bool Load(const std::u16string& path, bool required);
    // Reads every line of the stream; path only names it (file name, CONFIG.DIR, includes).
    bool ReadStream(std::istream& input, const std::u16string& path);
    bool ParseLine(const std::u16string& line);
    bool ProcessDirective(const std::u16string& name, const std::u16string& argument);
    bool IsActive() const { return m_active; }

    // False once a read into this object stopped before the end of its file (a line too long
    // or an erroneous line) or dropped text (a line that is not UTF-8, a dangling
    // continuation); saving over such a file is refused.
    bool WasReadCompletely() const { return m_incompleteSources.empty(); }

    std::u16string LookupVariable(const std::u16string& section, const std::u16string& key,
                                  const std::u16string& defaultValue) const;
    bool ExpandVariables(const std::u16string& input, std::u16string& output, const std::vector<std::u16string>& chain,
                         const std::u16string& context) const;

    // Writing. Lines end in CR LF.
    bool Write(std::ostream& output) const;
    // Writes a temporary file beside the target, syncs it and renames it over the target.
    // Refuses (false) to replace a file that this object read only in part.
    bool SaveAs(const std::u16string& path) const;

    // Typed reading; references in values are expanded first.
    std::u16string GetValue(const std::u16string& section, const std::u16string& key,
                            const std::u16string& defaultValue) const;
    std::string GetValue(const std::u16string& section, const std::u16string& key,
                         const std::string& defaultValue) const;
    std::string GetValue(const std::u16string& section, const std::u16string& key, const char* defaultValue) const
    {
        return GetValue(section, key, std::string(defaultValue ? defaultValue : ""));
    }
    bool GetBool(const std::u16string& section, const std::u16string& key, bool defaultValue) const;
    int32_t GetInt(const std::u16string& section, const std::u16string& key, int32_t defaultValue) const;
    uint64_t GetUInt64(const std::u16string& section, const std::u16string& key, uint64_t defaultValue) const;
    void GetSections(std::vector<std::u16string>& sections) const;
    void GetKeys(const std::u16string& section, std::vector<std::u16string>& keys) const;

    // Storing; values are kept as given (not expanded, unquoted or trimmed).
    void SetValue(const std::u16string& section, const std::u16string& key, const std::u16string& value);
    void SetValue(const std::u16string& section, const std::u16string& key, const char16_t* value);
    void SetValue(const std::u16string& section, const std::u16string& key, const std::string& value);
    void SetValue(const std::u16string& section, const std::u16string& key, const char* value);
    void SetInt(const std::u16string& section, const std::u16string& key, int32_t value);
    void SetUInt64(const std::u16string& section, const std::u16string& key, uint64_t value);
    void SetFloat(const std::u16string& section, const std::u16string& key, float value);
    bool RemoveKey(const std::u16string& section, const std::u16string& key);

    // Copies every raw value of other into this object.
    void Merge(const ConfigFile& other);

    // Makes a relative path absolute against the configuration directory and normalises
    // "." and ".." segments and doubled separators lexically. Paths starting with "/" are
    // left as they are. Always true.
    bool MakeAbsolutePath(std::u16string& path) const;
    static bool MakeAbsolutePath(const std::u16string& base, std::u16string& path);

    const std::u16string& GetFileName() const { return m_fileName; }
    const std::u16string& GetConfigDirectory() const { return m_configDirectory; }

private:
    bool Include(const std::u16string& argument, bool required);
    void UpdateActive();
    std::u16string ConfigDirVariable() const;

    std::u16string m_fileName;
    std::u16string m_currentSection;
    std::vector<bool> m_conditions;
    bool m_active = true;
    SectionMap m_sections;
    std::u16string m_configDirectory;

    // Canonical paths of the files being read right now, outermost first, across nested
    // objects of includes: a file already on it may not be included again.
    std::vector<std::string> m_readChain;
    // Absolute paths of the files whose reading into this object stopped early.
    std::vector<std::u16string> m_incompleteSources;
};
