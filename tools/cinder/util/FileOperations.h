#pragma once

// File operations of the patch engine. Paths are UTF-8 and may use '\' or '/' as separators:
// paths that travel in manifests, patch descriptions and bundles keep their '\' separators,
// and these functions convert them at the system call. Positions and sizes are 64-bit.

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace ZEL {

class CopyBytesCallback;
class FileVisitor;

// Copies move this many bytes per read and write and report progress once per block.
constexpr uint64_t kCopyBlockSize = 262144;

std::u16string Utf8ToWide(std::string_view text);
std::string WideToUtf8(std::u16string_view text);

// The path as the system wants it: every '\' becomes '/'.
std::string ToNativePath(std::string_view path);

// Opens with a stdio mode such as "rb"; the descriptor is not inherited by child processes.
FILE* OpenFileUtf8(std::string_view path, const char* mode);
bool PathExists(std::string_view path);
int64_t GetFileSize(std::string_view path);
// Makes the file writable and deletes it. Never deletes a folder.
bool DeleteFile(std::string_view path);
bool CreateDirectories(std::string_view path);
bool StripLastComponent(std::string& path);
std::string GetParentFolder(std::string_view path);
// The text after the path's last separator, one trailing separator removed first; the whole
// path when it has no separator ("a\\b\\" and "a/b" give "b", "c.txt" gives "c.txt").
std::string FileNamePart(std::string_view path);
// The folder with a separator at its end ("/" is added when it has none); an empty folder
// stays empty, so that names joined to it stay relative.
std::string WithTrailingSeparator(std::string_view folder);
// Free bytes of the volume that holds the path (or its nearest existing parent); UINT64_MAX on failure.
uint64_t GetFreeDiskSpace(std::string_view path);
bool TruncateFile(FILE* file, uint64_t size);
// Cuts (or extends with zeros) the file at the path to size bytes.
bool TruncateFile(std::string_view path, uint64_t size);
bool CopyFileWithProgress(FILE* source, uint64_t offset, uint64_t length, FILE* target, CopyBytesCallback* callback);
void WalkDirectory(FileVisitor& visitor, const std::u16string& root, const std::u16string& relative);
// Deletes the folder with all its content. Symbolic links are deleted, never followed.
// Refuses an empty path and a file-system root.
bool RemoveDirectoryTree(std::string_view folder);

// A relative path taken from outside data (manifest, patch description, bundle) is usable when it
// is not empty, not absolute, has no drive letter, no empty, "." or ".." component and no
// control character. Either separator counts.
bool IsSafeRelativePath(std::string_view path);
// The local path of a relative path (a wire path with "\" separators, say) below base: base +
// "/" + relative (relative alone when base is empty), every separator in its native form.
// Messages show local paths in this form.
std::string JoinPath(std::string_view base, std::string_view relative);

}  // namespace ZEL
