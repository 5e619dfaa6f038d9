#pragma once
// A temporary file that has no name (GetTempFileName with FILE_FLAG_DELETE_ON_CLOSE): made in a
// folder with O_TMPFILE, so it never shows in the folder and is gone once this object closes it
// or the process ends, however it ends. Code that opens files by path reaches it through
// Path(), "/proc/self/fd/<n>": opening that path opens the same file.
#include <string>

#include "os/OwnedHandle.h"

namespace ZEL::os {

class AnonymousFile {
public:
    AnonymousFile() = default;
    ~AnonymousFile();
    AnonymousFile(const AnonymousFile&) = delete;
    AnonymousFile& operator=(const AnonymousFile&) = delete;

    // Makes the file (read/write, mode 0600, close-on-exec) on the file system of `folder`. On a
    // file system without O_TMPFILE the file is made under a unique name and that name is removed
    // at once. False with the error number in *error.
    bool Create(const char* folder, int* error = nullptr);
    // "/proc/self/fd/<n>" while the file is open; empty before.
    const std::string& Path() const { return m_path; }
    Handle GetHandle() const { return m_handle.get(); }
    // Closes the file, which deletes it.
    void Close();

private:
    OwnedHandle m_handle;
    std::string m_path;
};

}  // namespace ZEL::os
