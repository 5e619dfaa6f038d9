#pragma once
// A fresh temporary folder for one test, removed with everything in it at the end.
#include <cstdio>
#include <filesystem>
#include <string>

namespace ZEL::test {

class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    std::string operator/(const std::string& name) const { return (m_path / name).string(); }

    // Writes a file below the folder (creating its folders) and returns its full path.
    std::string Write(const std::string& name, const std::string& bytes) const;
    // Reads a whole file; empty when it does not exist.
    static std::string Read(const std::string& path);

private:
    std::filesystem::path m_path;
};

// Everything a stdio stream holds, read from its start (what was written is flushed first).
std::string ReadStream(FILE* file);

// Deterministic pseudo-random bytes, so that a wrong offset shows in a comparison.
std::string PatternBytes(size_t size, unsigned seed = 1);

// A copy of bytes with the bytes at offset replaced by with (damaged input for readers).
std::string Patched(std::string bytes, size_t offset, const std::string& with);

}  // namespace ZEL::test
