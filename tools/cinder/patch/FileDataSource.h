#pragma once

#include "cinder/patch/DeltaDataSource.h"

#include <string>

namespace ZEL {

// Delta data from one plain file that holds the new file's added bytes at their target offsets.
class FileDataSource : public DeltaDataSource {
public:
    explicit FileDataSource(const std::string& path);
    ~FileDataSource() override;
    FileDataSource(const FileDataSource&) = delete;
    FileDataSource& operator=(const FileDataSource&) = delete;

    bool CopyRange(uint64_t offset, uint64_t length, FILE* output, CopyBytesCallback* progress) override;

private:
    std::string m_path;
    FILE* m_file;
};

}  // namespace ZEL
