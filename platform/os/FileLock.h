#pragma once
// An exclusive lock on a lock file (flock): the form of a named mutex between programs, and the
// guard of a settings file that several programs rewrite ("vesk.cfg" is rewritten under
// "vesk.cfg.lock" beside it, held from reading to the rename of the new file). The lock file is
// created when missing and never removed (removing it would let two holders lock two different
// files of one name). The lock belongs to this object's open file: a second FileLock on the same
// path, in this process or another, waits for it; it ends with Unlock, the destructor or the end
// of the process.
#include <string>

namespace ZEL::os {

class FileLock {
public:
    FileLock() = default;
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Waits until the lock is ours. 0, or the system error number (the file cannot be
    // created or opened). A lock already held by this object is released first.
    [[nodiscard]] int Lock(const std::string& path);
    // Takes the lock only when nobody holds it: 0, EWOULDBLOCK when held elsewhere, or the
    // system error number.
    [[nodiscard]] int TryLock(const std::string& path);
    void Unlock();
    bool IsLocked() const { return m_fd >= 0; }

private:
    int Acquire(const std::string& path, bool wait);

    int m_fd = -1;
};

}  // namespace ZEL::os
