/*
 * Deletes every file and link below a folder, recursing into real folders with a fresh visitor and
 * folding its result into its own. The folders themselves stay for RemoveDirsVisitor, and a
 * failure makes Succeeded false while the walk goes on.
 */
#include "cinder/util/RemoveFilesVisitor.h"

#include "cinder/util/FileOperations.h"

#include <filesystem>

namespace ZEL {

void RemoveFilesVisitor::Visit(const std::u16string&, const std::u16string& fullPath, const DirectoryEntry& entry)
{
    if (entry.IsDirectory()) {
        // Deleting inside a folder needs write permission on the folder itself.
        std::error_code ec;
        std::filesystem::permissions(ToNativePath(WideToUtf8(fullPath)), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
        RemoveFilesVisitor inner;
        WalkDirectory(inner, fullPath, u"");
        m_success = m_success && inner.Succeeded();
    } else if (!DeleteFile(WideToUtf8(fullPath))) {
        m_success = false;
    }
}

}  // namespace ZEL
