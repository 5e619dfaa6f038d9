/*
 * Gives each test its own fresh folder under the system temporary directory, which is removed
 * after the test. Also provides repeatable byte generators and whole-file and stdio helpers. Tests
 * write inputs under Path(), run the code, then compare the results from ReadFile or FileContents,
 * often through Hex so that a mismatch prints readably.
 */
#pragma once
// Small helpers of the patch engine's tests: a temporary folder per test and whole-file I/O.

#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "cinder/codec/BinaryReadWrite.h"
#include "support/TempFolder.h"

namespace cinder_test {

class TempFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "cinder-core-XXXXXX").string();
        // mkdtemp fills in the six X characters in place, so the folder name is read back from
        // pattern; a failure here skips the test body.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_root = pattern;
    }
    void TearDown() override
    {
        std::error_code ec;
        // Owner rights are added back to the root and to each real directory below it before
        // removal, so a test that took them away leaves nothing behind. Symlinked directories are
        // not followed, and errors are ignored through ec.
        std::filesystem::permissions(m_root, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
        for (auto& e : std::filesystem::recursive_directory_iterator(m_root, ec))
            if (e.is_directory(ec) && !e.is_symlink(ec))
                std::filesystem::permissions(e.path(), std::filesystem::perms::owner_all,
                                             std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(m_root, ec);
    }
    std::string Path(const std::string& relative) const { return m_root + "/" + relative; }

    std::string m_root;
};

inline void WriteFile(const std::string& path, const std::string& bytes)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::string RandomBytes(size_t n, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (char& c : s)
        c = static_cast<char>(rng());
    return s;
}

// Text-like bytes that compress well.
inline std::string TextBytes(size_t n, uint32_t seed)
{
    static const char* words[] = {"patch ", "manifest ", "bundle ", "delta ", "version ", "\n", "file ", "digest "};
    std::mt19937 rng(seed);
    std::string s;
    while (s.size() < n)
        s += words[rng() % 8];
    // Whole words are appended until there are at least n bytes, then the result is cut to exactly
    // n, so it may end mid-word.
    s.resize(n);
    return s;
}

// A stdio stream over bytes in memory (read) or collecting bytes (write).
inline FILE* MemoryFile(const std::string& bytes)
{
    FILE* f = std::tmpfile();
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    // The stream is rewound so that reading starts at the first byte; the caller closes it.
    std::rewind(f);
    return f;
}

inline std::string FileContents(FILE* f)
{
    return ZEL::test::ReadStream(f);
}

// Lower-case hexadecimal digits of the bytes.
inline std::string Hex(const std::string& bytes)
{
    static const char* d = "0123456789abcdef";
    std::string s;
    for (unsigned char c : bytes) {
        // The high nibble comes first: byte 0x3A gives "3a".
        s += d[c >> 4];
        s += d[c & 15];
    }
    return s;
}

// The bytes that fn writes through a binary stream.
template <typename Fn>
std::string Encode(Fn fn)
{
    ZEL::BinaryReadWrite stream(std::tmpfile());
    fn(stream);
    return FileContents(stream.File());
}

}  // namespace cinder_test
