#pragma once

#include "cinder/util/FileVisitor.h"

namespace ZEL {

// Removes every (already emptied) folder below a folder, deepest first.
class RemoveDirsVisitor : public FileVisitor {
public:
    void Visit(const std::u16string& relativePath, const std::u16string& fullPath,
               const DirectoryEntry& entry) override;
    bool Succeeded() const { return m_success; }

private:
    bool m_success = true;
};

}  // namespace ZEL
