#pragma once

#include "cinder/bundle/BundleFile.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace ZEL {

// One bundle file: a header naming every path's slices, the end marker, then the data area.
// All integers little-endian.
class Bundle {
public:
    static constexpr uint64_t kEndMarker = 0x7FFFFFFF;

    explicit Bundle(std::string name = std::string(), int32_t compression = 0)
        : m_name(std::move(name)), m_compression(compression)
    {
    }
    ~Bundle() { CloseFile(); }
    Bundle(const Bundle&) = delete;
    Bundle& operator=(const Bundle&) = delete;

    const std::string& Name() const { return m_name; }
    void SetName(const std::string& name) { m_name = name; }
    uint64_t GetHeaderSize() const { return m_headerSize; }
    uint64_t TotalBytes() const { return m_totalBytes; }
    int32_t Compression() const { return m_compression; }
    std::vector<std::unique_ptr<BundleFile>>& Files() { return m_files; }

    // Reads the header from the start of the file. A header cut before its end marker is
    // accepted (the data area is then empty); a damaged one, a path that is not a safe relative
    // path, or a slice that reaches beyond the data area is not.
    // False with the reason in Error().
    bool ReadHeader(FILE* file);
    const std::string& Error() const { return m_error; }
    BundleFile& FileRecord(const std::string& path);
    void AddRange(const std::string& path, uint64_t offset, uint64_t length);
    bool Save(const std::string& dataFolder, const std::string& bundleFolder);

    FILE* OpenFile() const { return m_file; }
    void SetOpenFile(FILE* file)
    {
        CloseFile();
        m_file = file;
    }
    void CloseFile()
    {
        if (m_file)
            std::fclose(m_file);
        m_file = nullptr;
    }

private:
    bool Fail(const std::string& reason);

    std::string m_name;
    std::string m_error;
    FILE* m_file = nullptr;
    std::vector<std::unique_ptr<BundleFile>> m_files;
    uint64_t m_totalBytes = 0;
    uint64_t m_headerSize = 0;
    int32_t m_compression = 0;
};

}  // namespace ZEL
