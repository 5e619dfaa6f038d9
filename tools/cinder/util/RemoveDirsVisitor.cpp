/*
 * Deletes the folders below a folder whose files are already gone, clearing each subfolder's own
 * subfolders before removing it, so the deepest go first.
 */
#include "cinder/util/RemoveDirsVisitor.h"

#include "cinder/util/FileOperations.h"

#include <filesystem>

namespace ZEL {

void RemoveDirsVisitor::Visit(const std::u16string&, const std::u16string& fullPath, const DirectoryEntry& entry)
{
    if (!entry.IsDirectory())
        return;
    RemoveDirsVisitor inner;
    WalkDirectory(inner, fullPath, u"");
    m_success = m_success && inner.Succeeded();
    std::error_code ec;
    if (!std::filesystem::remove(ToNativePath(WideToUtf8(fullPath)), ec) || ec)
        m_success = false;
}

}  // namespace ZEL
