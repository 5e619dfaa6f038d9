#pragma once
// One launcher per installation: an exclusive lock on the launcher's own executable, held for
// the launcher's life. Every user's launcher of that installation locks the same file, so a
// second one is stopped whoever runs it; launchers of two installations do not meet.
#include "os/FileLock.h"

namespace ZEL {

// The window message that asks a running launcher to restore its window and bring it forward.
constexpr uint32_t kWindowMessageActivate = 0x8001;
// The realm (wParam) and then the character (wParam its high, lParam its low 32 bits) the
// game is to enter: from a later launcher started with -autolaunch, or from the crash reporter.
constexpr uint32_t kWindowMessageSetRealm = 0x0400 + 6;
constexpr uint32_t kWindowMessageSetCharacter = 0x0400 + 7;

class SingleInstanceGuard {
public:
    SingleInstanceGuard() = default;
    SingleInstanceGuard(const SingleInstanceGuard&) = delete;
    SingleInstanceGuard& operator=(const SingleInstanceGuard&) = delete;

    // True when this process now holds the installation's lock. Otherwise the running launcher
    // registered as `instanceName` for this user is asked to come forward; when there is none
    // (a launcher of another user or session), the "Vesk Patcher Running" box says so.
    bool AcquireSingleInstance(const char16_t* instanceName);

private:
    os::FileLock m_lock;
};

}  // namespace ZEL
