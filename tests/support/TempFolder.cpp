/*
 * Creates a uniquely named folder in the system's temporary directory, hands out paths below it,
 * and removes the whole tree when the object is destroyed. It also provides helpers for tests that
 * need reproducible bytes, damaged copies of input, or the contents of a stdio stream.
 */
#include "support/TempFolder.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace ZEL::test {

TempFolder::TempFolder()
{
    // mkdtemp replaces the trailing XXXXXX in place, so the buffer must stay writable and the
    // result is read back from `pattern`.
    std::string pattern = (std::filesystem::temp_directory_path() / "zel-test-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temporary folder");
    m_path = pattern;
}

TempFolder::~TempFolder()
{
    std::error_code ec;
    // The error_code overload keeps the destructor from throwing when removal fails.
    std::filesystem::remove_all(m_path, ec);
}

std::string TempFolder::Write(const std::string& name, const std::string& bytes) const
{
    std::filesystem::path p = m_path / name;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return p.string();
}

std::string TempFolder::Read(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

std::string PatternBytes(size_t size, unsigned seed)
{
    std::string s(size, '\0');
    // The loop below is a xorshift generator with shifts 13, 17 and 5, and each byte is the low 8
    // bits of the state after one step. The same seed always gives the same bytes.
    uint32_t x = seed * 2654435761u + 1;
    for (size_t i = 0; i < size; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        s[i] = static_cast<char>(x);
    }
    return s;
}

std::string Patched(std::string bytes, size_t offset, const std::string& with)
{
    // If offset plus with.size() runs past the end, replace stops at the end and appends the rest,
    // so the result grows. An offset past the end throws std::out_of_range.
    bytes.replace(offset, with.size(), with);
    return bytes;
}

std::string ReadStream(FILE* file)
{
    // Flushing before rewinding makes bytes still in the stream's buffer part of the read.
    std::fflush(file);
    std::rewind(file);
    std::string bytes;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.append(buffer, n);
    return bytes;
}

}  // namespace ZEL::test
