#pragma once

#include "cinder/util/FileVisitor.h"

namespace ZEL {

// Deletes every file below a folder (descending into real folders, never into links).
class RemoveFilesVisitor : public FileVisitor {
public:
    void Visit(const std::u16string& relativePath, const std::u16string& fullPath,
               const DirectoryEntry& entry) override;
    bool Succeeded() const { return m_success; }

private:
    bool m_success = true;
};

}  // namespace ZEL
