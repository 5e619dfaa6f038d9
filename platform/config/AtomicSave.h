#pragma once
#include <string>

namespace ZEL::cfg {

// Replaces the file at path with bytes so that a reader sees either the old file or the whole
// new one: the bytes go into a new temporary file beside the target, which takes the target's
// permissions, is synced to the disk and then renamed over the target; the folder is synced
// after the rename. A symbolic link is written through: the file it leads to is replaced.
// False, with the target untouched and the temporary file removed, when any step fails.
bool SaveFileAtomically(const std::string& path, const std::string& bytes);

}  // namespace ZEL::cfg
