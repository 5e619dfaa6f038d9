/*
 * Shared helpers for the configuration tests: conversions between UTF-8 and UTF-16 strings,
 * feeding in-memory text to a ConfigFile under a chosen file name, reading a stored value with a
 * visible marker for missing keys, and whole-file byte reads and writes. TempFolderTest is a gtest
 * fixture that gives each test its own folder under the system temp directory. SetUp creates the
 * folder and TearDown deletes it, and Path and WPath resolve relative names against it.
 */
#pragma once
// Helpers shared by the configuration file tests.
#include "config/ConfigFile.h"
#include "config/TextUtils.h"
#include "text/StringUtils.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>

// These thin wrappers let test tables be written in either encoding while both conversions go
// through the library under test.
inline std::string U8(const std::u16string& text)
{
    return ZEL::ToUtf8(text);
}

inline std::u16string U16(const std::string& text)
{
    return ZEL::ToWide(text);
}

// Reads text held in memory as if it were the file at name.
inline bool ReadText(ConfigFile& config, const std::string& text, const std::u16string& name = u"/game/a.cfg")
{
    std::istringstream input(text);
    return config.ReadStream(input, name);
}

// The stored (raw) value, or "<absent>".
inline std::string Raw(const ConfigFile& config, const std::u16string& section, const std::u16string& key)
{
    // kNotFound is passed as the default and then compared against, so a key whose stored value
    // equals kNotFound is also shown as "<absent>".
    std::u16string value = config.LookupVariable(section, key, ConfigFile::kNotFound);
    return value == ConfigFile::kNotFound ? "<absent>" : U8(value);
}

inline std::string ReadFileBytes(const std::filesystem::path& path)
{
    std::ifstream input(path, std::ios::binary);
    // Binary mode keeps line endings byte-exact; if the file cannot be opened, the iterator pair
    // reads nothing and the result is empty.
    return std::string(std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>());
}

inline void WriteFileBytes(const std::filesystem::path& path, const std::string& bytes)
{
    // The parent folder is created first so that tests can write into nested relative paths that
    // do not exist yet.
    std::filesystem::create_directories(path.parent_path());
    std::ofstream output(path, std::ios::binary);
    output << bytes;
}

// A fresh folder per test, removed afterwards.
class TempFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "." + info->name();
        // Parameterised test names contain '/', which would otherwise turn the folder name into
        // nested folders.
        for (char& c : name)
            if (c == '/')
                c = '_';
        name += '.';
        // The random suffix stops repeated or concurrent runs of the same test from sharing a
        // folder, and remove_all clears any leftover with the same name.
        name += std::to_string(std::random_device()());
        m_dir = std::filesystem::temp_directory_path() / ("zel_config_test_" + name);
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    std::filesystem::path Path(const std::string& relative) const { return m_dir / relative; }
    std::u16string WPath(const std::string& relative) const { return U16(Path(relative).string()); }

    std::filesystem::path m_dir;
};
