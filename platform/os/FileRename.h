#pragma once
// File renames and temporary files as the patch engine expects them of the system:
// a rename that refuses to replace an existing target, and uniquely named temporary files.
#include <string>

namespace ZEL::os {

// Renames from -> to and fails with EEXIST when the target already exists, so that a
// move never destroys a file silently. Returns 0 or the system error number.
int RenameNoReplace(const char* from, const char* to);
// MoveFileEx with MOVEFILE_REPLACE_EXISTING: renames from -> to, replacing a file at the target
// in one step (rename). Returns 0 or the system error number.
int RenameReplacing(const char* from, const char* to);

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
