#include "os/NamedEvent.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <ctime>
#include <string>

#include <fcntl.h>
#include <linux/futex.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace ZEL::os {

// The object's bytes: "ZEVT", the reset mode, the state word, room for later fields.
struct NamedEvent::Shared {
    uint32_t magic;
    uint32_t manualReset;
    uint32_t state;
    uint32_t reserved;
};

namespace {

constexpr uint32_t kMagic = 0x5456455a;  // "ZEVT" little-endian

bool ValidName(const std::string& name)
{
    return !name.empty() && name.size() <= NamedEvent::kMaxNameLength && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

std::atomic_ref<uint32_t> StateWord(uint32_t& word)
{
    return std::atomic_ref<uint32_t>(word);
}

// Sleeps while the word holds `expected`, at most `milliseconds` (negative: no limit). The
// caller tests the word again whatever ended the sleep.
void FutexWait(uint32_t* word, uint32_t expected, int milliseconds)
{
    timespec timeout{};
    timespec* limit = nullptr;
    if (milliseconds >= 0) {
        timeout.tv_sec = milliseconds / 1000;
        timeout.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000L;
        limit = &timeout;
    }
    ::syscall(SYS_futex, word, FUTEX_WAIT, expected, limit, nullptr, 0);
}

void FutexWake(uint32_t* word, int count)
{
    ::syscall(SYS_futex, word, FUTEX_WAKE, count, nullptr, nullptr, 0);
}

// Where shm_open keeps its names on Linux.
std::string ObjectPath(const std::string& name)
{
    return "/dev/shm/" + name;
}

// An open file description lock over the whole object: the creator holds a write lock for as
// long as its event is open, and it ends with the process however the process ends. 0 or the
// error number (EAGAIN or EACCES while another opening holds a conflicting one).
int LockWhole(int fd, short type, bool wait)
{
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    for (;;) {
        if (::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &lock) == 0) {
            return 0;
        }
        if (errno != EINTR) {
            return errno;
        }
    }
}

// Whether the name still names the object open at `fd`.
bool NamesObject(const std::string& name, int fd)
{
    struct stat opened {};
    struct stat named {};
    return ::fstat(fd, &opened) == 0 && ::lstat(ObjectPath(name).c_str(), &named) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

}  // namespace

NamedEvent::~NamedEvent()
{
    Close();
}

bool NamedEvent::Create(const std::string& name, bool manualReset, bool initiallySet)
{
    Close();
    if (!ValidName(name)) {
        return false;
    }
    const std::string path = "/" + name;
    int fd = -1;
    // A sweeper (RemoveAbandoned) that looked at the new object before its lock was taken may
    // have removed the name: the event is then made again.
    for (int attempt = 0; fd < 0 && attempt < 4; ++attempt) {
        ::shm_unlink(path.c_str());
        fd = ::shm_open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            return false;
        }
        if (LockWhole(fd, F_WRLCK, true) != 0 || !NamesObject(name, fd)) {
            ::close(fd);
            fd = -1;
        }
    }
    if (fd < 0) {
        return false;
    }
    void* view = MAP_FAILED;
    if (::ftruncate(fd, sizeof(Shared)) == 0) {
        view = ::mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    }
    if (view == MAP_FAILED) {
        ::close(fd);
        ::shm_unlink(path.c_str());
        return false;
    }
    m_state = static_cast<Shared*>(view);
    m_state->manualReset = manualReset ? 1 : 0;
    StateWord(m_state->state).store(initiallySet ? 1 : 0);
    // The magic last: an opener that sees it sees the other fields.
    StateWord(m_state->magic).store(kMagic);
    m_fd = fd;
    m_name = name;
    m_creator = true;
    return true;
}

bool NamedEvent::RemoveAbandoned(const std::string& name)
{
    if (!ValidName(name)) {
        return false;
    }
    const int fd = ::shm_open(("/" + name).c_str(), O_RDONLY | O_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    struct stat status {};
    // A lock we get means no creator holds the event any more; the name is removed only while it
    // still names the object we looked at, and only when it is ours.
    const bool removed = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == ::geteuid() &&
                         LockWhole(fd, F_RDLCK, false) == 0 && NamesObject(name, fd) &&
                         ::shm_unlink(("/" + name).c_str()) == 0;
    ::close(fd);
    return removed;
}

bool NamedEvent::Open(const std::string& name)
{
    Close();
    if (!ValidName(name)) {
        return false;
    }
    int fd = ::shm_open(("/" + name).c_str(), O_RDWR | O_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    struct stat st;
    void* view = MAP_FAILED;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == static_cast<off_t>(sizeof(Shared))) {
        view = ::mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    }
    if (view == MAP_FAILED) {
        ::close(fd);
        return false;
    }
    m_state = static_cast<Shared*>(view);
    if (StateWord(m_state->magic).load() != kMagic) {
        ::munmap(view, sizeof(Shared));
        ::close(fd);
        m_state = nullptr;
        return false;
    }
    m_fd = fd;
    m_name = name;
    m_creator = false;
    return true;
}

void NamedEvent::Close()
{
    if (m_state != nullptr) {
        ::munmap(m_state, sizeof(Shared));
        m_state = nullptr;
    }
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (m_creator) {
        ::shm_unlink(("/" + m_name).c_str());
        m_creator = false;
    }
    m_name.clear();
}

bool NamedEvent::Set()
{
    if (m_state == nullptr) {
        return false;
    }
    if (StateWord(m_state->state).exchange(1) == 0) {
        FutexWake(&m_state->state, m_state->manualReset != 0 ? INT_MAX : 1);
    }
    return true;
}

bool NamedEvent::Reset()
{
    if (m_state == nullptr) {
        return false;
    }
    StateWord(m_state->state).store(0);
    return true;
}

NamedEvent::WaitResult NamedEvent::Wait(int milliseconds)
{
    if (m_state == nullptr) {
        return WaitResult::kFailed;
    }
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(milliseconds > 0 ? milliseconds : 0);
    const bool manual = m_state->manualReset != 0;
    std::atomic_ref<uint32_t> state = StateWord(m_state->state);
    for (;;) {
        if (manual) {
            if (state.load() == 1) {
                return WaitResult::kSignalled;
            }
        } else {
            uint32_t expected = 1;
            if (state.compare_exchange_strong(expected, 0)) {
                return WaitResult::kSignalled;
            }
        }
        int left = -1;
        if (milliseconds >= 0) {
            const auto remaining = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (remaining <= 0) {
                return WaitResult::kTimeout;
            }
            left = static_cast<int>(remaining);
        }
        // A wake-up, a changed word or an interruption all lead back to the test above.
        FutexWait(&m_state->state, 0, left);
    }
}

}  // namespace ZEL::os
