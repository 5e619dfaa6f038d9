#pragma once
// Path helpers of the installer engine. Paths are UTF-16 with "/" separators.
#include <string>
#include <vector>

namespace ZEL {

// The absolute form of a path: a relative one is taken from the current folder; "." and ".."
// parts and doubled separators are resolved lexically (no link is followed).
std::u16string GetFullPath(const std::u16string& path);
// The form in which archive item names are compared: "\" becomes "/" and ASCII letters are
// lower-cased. Only for comparing names; never hand the result to the file system, whose
// names keep their case.
void NormalizePath(std::u16string& path);
// True when something exists at the path.
bool FileExists(const std::u16string& path);
// Creates the folder and every missing folder above it. Each folder made here is appended to
// `created` (when given), outermost first, so a rollback can remove them again. True when
// the folder exists afterwards; a file of that name is no folder (false, ENOTDIR). The
// system error of the failed creation is left in errno.
bool CreateDirectoryTree(const std::u16string& path, std::vector<std::u16string>* created);

}  // namespace ZEL
