#pragma once
// File renames and temporary files as the patch engine expects them of the system:
// a rename that refuses to replace an existing target, uniquely named temporary files, and the
// replacement of a file's contents that a reader never sees half done.
#include <cstddef>
#include <cstdint>
#include <string>

namespace ZEL::os {

// Renames from -> to and fails with EEXIST when the target already exists, so that a
// move never destroys a file silently. Returns 0 or the system error number.
int RenameNoReplace(const char* from, const char* to);
// MoveFileEx with MOVEFILE_REPLACE_EXISTING: renames from -> to, replacing a file at the target
// in one step (rename). Returns 0 or the system error number.
int RenameReplacing(const char* from, const char* to);

// How ReplaceFile treats the file it writes.
struct ReplaceOptions {
    // The mode of a file that did not exist yet; a replaced file keeps its own.
    uint32_t newFileMode = 0644;
    // A symbolic link at the path is written through (the file it leads to is replaced and the
    // link stays), as opening it for writing would; otherwise the link itself is replaced.
    bool throughLink = false;
    // Gives the new file this owner (a program running as root that writes a user's file).
    bool setOwner = false;
    uint32_t ownerUid = 0;
    uint32_t ownerGid = 0;
};

// Replaces the file at `path` with `size` bytes so that a reader sees the old file or the whole
// new one, and a writer ended at any moment leaves no temporary file behind: the bytes go into
// a file without a name in the target's folder (O_TMPFILE), which is synced, gets its mode and
// owner, and only then is linked as "<name>.<8 hex digits>.tmp" and renamed over the target;
// the folder is synced after the rename. The file is locked by its writer (an open file
// description lock) from its creation to the rename, so the one moment a kill leaves a name
// (between the link and the rename) is found by the next replacement of the same file, which
// first removes such names that no living writer holds. On a file system without O_TMPFILE the
// temporary is named from the start. Returns 0, or the error number with the target untouched.
int ReplaceFile(const std::string& path, const void* data, size_t size, const ReplaceOptions& options = {});
// Removes the temporary files that ended writers of `path` left beside it (the names above that
// no living writer holds); ReplaceFile does this first. The number removed.
int RemoveAbandonedReplacements(const std::string& path);

// Creates a new, empty file with a unique name "<folder>/<prefix>XXXXXX" (mode 0600) and
// closes it. Returns true and the path, or false with the system error number in *error.
bool CreateTempFile(const char* folder, const char* prefix, std::string& path, int* error = nullptr);

// Creates a new folder only this user can enter, "<folder>/<prefix>XXXXXX" (mkdtemp, mode 0700).
// Returns true and the path, or false with the system error number in *error.
bool CreateTempFolder(const char* folder, const char* prefix, std::string& path, int* error = nullptr);
// The folder for temporary files: $TMPDIR when set and not empty, else "/tmp".
std::string TempFolder();

// The system's text for an error number.
std::string ErrorText(int error);

}  // namespace ZEL::os
