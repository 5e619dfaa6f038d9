#pragma once
// Volume and descriptor facilities the patch engine needs beyond standard file I/O.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "os/Handle.h"

namespace ZEL::os {

// Free bytes available to the caller on the volume holding the path. When the path does not
// exist yet, its nearest existing parent is asked (a relative path ends at "."). Returns
// UINT64_MAX when no existing folder can be asked or the question fails.
uint64_t FreeDiskSpace(const char* path);

// Positions the descriptor at size and makes size the end of the file.
bool TruncateDescriptor(int fd, uint64_t size);

// Waits until the file's data and metadata are on the disk (fsync).
bool SyncFile(int fd);

// The same for the file or folder at path, opened read-only for the purpose; syncing the
// folder after a rename makes the new directory entry durable.
bool SyncPath(const char* path);

// CreateFile(CREATE_ALWAYS) for writing: creates the file or empties an existing one (a new
// file gets `mode` less the umask; 0600 for files that only their owner may read),
// close-on-exec. A symbolic link in the last part of the path is refused (ELOOP) instead of
// followed, so a link planted where a log is written cannot send the writes elsewhere.
// kNullHandle on failure, with the error number in *error.
Handle CreateFileForWriting(const char* path, int* error = nullptr, unsigned mode = 0666);
// Opens a file for writing at its end, creating it (`mode` less the umask) when it is missing:
// each write lands whole after what is there, also with other writers of the same file (a log
// that several processes append to). A symbolic link in the last part of the path is refused
// (ELOOP). kNullHandle on failure, with the error number in *error.
Handle OpenFileForAppending(const char* path, int* error = nullptr, unsigned mode = 0600);
// Writes every byte (a short write is continued, EINTR retried); false on an error.
bool WriteToFile(Handle file, const void* data, size_t size);
// Sets an open file's permission bits (fchmod); 0 or the error number.
int SetDescriptorMode(Handle file, uint32_t mode);

// CreateDirectory: 0 when the folder was made, else the error number (EEXIST when something
// of that name exists, folder or not).
int CreateFolder(const char* path);
// True when the path names an existing folder (a link to one counts).
bool IsFolder(const char* path);
// True when something exists at the path (GetFileAttributes succeeds).
bool PathExists(const char* path);
// The current working folder; empty when it cannot be read.
std::string GetCurrentFolder();

// RemoveDirectory: removes an empty folder; 0 or the error number.
int RemoveFolder(const char* path);

// What lstat tells of a path: the link itself, not its target.
struct PathStatus {
    bool isFolder = false;
    bool isFile = false;
    bool isLink = false;
    uint32_t mode = 0;  // permission bits (07777)
    uint32_t uid = 0;
};
// 0 or the error number (ENOENT when nothing is there).
int GetPathStatus(const char* path, PathStatus& status);
// The canonical absolute path (links resolved); empty with the error number in *error when the
// path or a part of it does not exist.
std::string ResolvePath(const char* path, int* error = nullptr);

// Gives the file or folder (a symbolic link itself, never its target) to another owner; 0 or
// the error number.
int ChangeOwner(const char* path, uint32_t uid, uint32_t gid);

// SetFileAttributes for the read-only bit: the permission bits of a file (chmod); 0 or the
// error number.
int SetPathMode(const char* path, uint32_t mode);

// CreateFile of a folder asking for the rights to add files and to pass through it: whether
// this process, with its effective ids, may create entries in the folder (faccessat with
// AT_EACCESS, W_OK | X_OK). 0, or the error number: EACCES or EPERM refused, EROFS a read-only
// file system, ENOENT or ENOTDIR no such folder.
int CheckFolderWriteAccess(const char* path);
// CreateFile of a file for writing (and deleting): whether this process, with its effective
// ids, may write the file (faccessat with AT_EACCESS, W_OK); no mode is changed. 0, or the error
// number as above (ENOENT: no such file).
int CheckFileWriteAccess(const char* path);

}  // namespace ZEL::os
