/*
 * Carries window messages between processes of the same user. Each window is a listening
 * SOCK_SEQPACKET Unix socket named after its handle in the user's runtime folder. A handle joins
 * the owner's process id (high 32 bits) with a per-process counter, which lets Open remove sockets
 * whose processes no longer run. The owner opens a WindowSocket and calls ServeOne, which accepts
 * one connection, checks the peer's user id, reads one fixed-size request, calls the handler and
 * sends back its result. SendWindowMessage is the sending end, and both sides use the
 * little-endian Encode/Decode pairs.
 */
#include "os/WindowMessage.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>

#include <dirent.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "os/LittleEndian.h"
#include "os/Process.h"
#include "os/UserFolders.h"

namespace ZEL::os {
namespace {

// Shared by every thread of the process; fetch_add keeps handles made by two threads distinct.
std::atomic<uint32_t> g_windowCounter{0};

int TimeoutMilliseconds(double seconds)
{
    if (!(seconds > 0)) {
        return 0;
    }
    // 2e6 seconds is 2e9 ms, still below INT_MAX, so the cast below cannot overflow, and longer
    // waits become unlimited (-1). Example: 1.5 gives 1500, and 0.0004 gives 0.
    if (std::isinf(seconds) || seconds > 2e6) {
        return -1;
    }
    return static_cast<int>(seconds * 1000.0);
}

// Waits until fd is readable; 0, ETIMEDOUT or the error number.
int WaitReadable(int fd, double timeout)
{
    struct pollfd entry {};
    entry.fd = fd;
    entry.events = POLLIN;
    for (;;) {
        // After a signal, poll starts again with the whole time-out.
        int ready = ::poll(&entry, 1, TimeoutMilliseconds(timeout));
        if (ready > 0) {
            return 0;
        }
        if (ready == 0) {
            return ETIMEDOUT;
        }
        if (errno != EINTR) {
            return errno;
        }
    }
}

bool PeerIsOwnUser(int fd)
{
    struct ucred peer {};
    socklen_t size = sizeof(peer);
    // SO_PEERCRED gives the peer's credentials as of connect, or listen for the server side. Any
    // user other than this process's effective user is refused.
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::geteuid();
}

// The socket address of a window; false when the path does not fit.
bool WindowAddress(uint64_t window, struct sockaddr_un& address, std::string& path)
{
    const std::string folder = WindowSocketFolder();
    if (folder.empty()) {
        return false;
    }
    path = folder + "/" + std::to_string(window);
    // sun_path must also hold the terminating zero, hence >=.
    if (path.size() >= sizeof(address.sun_path)) {
        return false;
    }
    std::memset(&address, 0, sizeof(address));
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// Receives one record of exactly `size` bytes; 0, EPROTO for another size, or the error number.
int ReceiveRecord(int fd, uint8_t* buffer, size_t size, double timeout, size_t& received)
{
    int waited = WaitReadable(fd, timeout);
    if (waited != 0) {
        return waited;
    }
    // A sequenced-packet socket returns one whole record per recv. A record longer than 64 bytes
    // is cut, so its count differs from size and gives EPROTO. size must not exceed 64.
    uint8_t record[64];
    ssize_t count;
    do {
        // MSG_DONTWAIT: poll has already reported the socket readable, so the connection's
        // blocking mode does not matter here.
        count = ::recv(fd, record, sizeof(record), MSG_DONTWAIT);
    } while (count < 0 && errno == EINTR);
    if (count < 0) {
        return errno;
    }
    received = static_cast<size_t>(count);
    // An orderly close by the peer reads as 0 bytes and lands here with received 0.
    if (received != size) {
        return EPROTO;
    }
    std::memcpy(buffer, record, size);
    return 0;
}

int SendRecord(int fd, const uint8_t* bytes, size_t size)
{
    ssize_t sent;
    do {
        // MSG_NOSIGNAL turns a closed peer into EPIPE instead of a SIGPIPE that would end the
        // process.
        sent = ::send(fd, bytes, size, MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    if (sent < 0) {
        return errno;
    }
    return static_cast<size_t>(sent) == size ? 0 : EPROTO;
}

}  // namespace

void EncodeWindowRequest(const WindowMessage& message, uint8_t (&out)[kWindowRequestSize])
{
    // Layout: message at 0, a zero word at 4, wParam at 8 and lParam at 16. DecodeWindowRequest
    // rejects a non-zero word at 4.
    StoreLittleEndian<uint32_t>(out, message.message);
    StoreLittleEndian<uint32_t>(out + 4, 0);
    StoreLittleEndian<uint64_t>(out + 8, message.wParam);
    StoreLittleEndian<uint64_t>(out + 16, static_cast<uint64_t>(message.lParam));
}

bool DecodeWindowRequest(const uint8_t* bytes, size_t size, WindowMessage& message)
{
    if (size != kWindowRequestSize || LoadLittleEndian<uint32_t>(bytes + 4) != 0) {
        return false;
    }
    message.message = LoadLittleEndian<uint32_t>(bytes);
    message.wParam = LoadLittleEndian<uint64_t>(bytes + 8);
    message.lParam = static_cast<int64_t>(LoadLittleEndian<uint64_t>(bytes + 16));
    return true;
}

void EncodeWindowAnswer(int64_t result, uint8_t (&out)[kWindowAnswerSize])
{
    StoreLittleEndian<uint64_t>(out, static_cast<uint64_t>(result));
}

bool DecodeWindowAnswer(const uint8_t* bytes, size_t size, int64_t& result)
{
    if (size != kWindowAnswerSize) {
        return false;
    }
    result = static_cast<int64_t>(LoadLittleEndian<uint64_t>(bytes));
    return true;
}

uint64_t NewWindowHandle()
{
    // Example: the first handle of pid 4321 is 4321 << 32 | 1. A pid is positive, so a handle is
    // never 0.
    return (static_cast<uint64_t>(::getpid()) << 32) | (g_windowCounter.fetch_add(1) + 1);
}

std::string WindowSocketFolder()
{
    const std::string runtime = GetUserRuntimeFolder();
    if (runtime.empty()) {
        return runtime;
    }
    const std::string folder = runtime + "/windows";
    // The windows folder must be private even inside the runtime folder.
    return MakeOwnFolder(folder, true) ? folder : std::string();
}

std::vector<uint64_t> ListWindows()
{
    std::vector<uint64_t> windows;
    const std::string folder = WindowSocketFolder();
    DIR* entries = folder.empty() ? nullptr : ::opendir(folder.c_str());
    if (entries == nullptr) {
        return windows;
    }
    while (const dirent* entry = ::readdir(entries)) {
        const char* name = entry->d_name;
        uint64_t window = 0;
        // Only plain decimal names without a leading zero count, the form std::to_string gives, so
        // ".", ".." and other files are skipped.
        bool number = name[0] != '\0' && name[0] != '0';
        for (const char* c = name; number && *c != '\0'; ++c) {
            // Checked before the multiplication: a window of at most (UINT64_MAX - 9) / 10 keeps
            // window * 10 + 9 in range. A longer name stops counting as a number.
            number = *c >= '0' && *c <= '9' && window <= (UINT64_MAX - 9) / 10;
            window = window * 10 + static_cast<uint64_t>(*c - '0');
        }
        if (number) {
            windows.push_back(window);
        }
    }
    ::closedir(entries);
    // Sorted ascending, so the handles of one process come together in counter order.
    std::sort(windows.begin(), windows.end());
    return windows;
}

WindowSocket::~WindowSocket()
{
    Close();
}

int WindowSocket::Open(uint64_t window)
{
    // Reopening first releases the socket that an earlier Open bound.
    Close();
    struct sockaddr_un address;
    std::string path;
    if (window == 0) {
        return EINVAL;
    }
    if (!WindowAddress(window, address, path)) {
        return ENAMETOOLONG;
    }
    // Non-blocking listener: ServeOne's accept4 returns at once with EAGAIN when no sender waits.
    int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        return errno;
    }
    ::unlink(path.c_str());  // a leftover of an ended process: the handle names its owner
    // Sockets of other windows whose programs were killed before they could remove them.
    for (const uint64_t other : ListWindows()) {
        struct sockaddr_un ignored;
        std::string stale;
        // The high 32 bits of a handle are its owner's pid. Sockets whose owners no longer run are
        // removed; those of running owners, and this window's own path, are left alone.
        if (other != window && !IsProcessRunning(static_cast<uint32_t>(other >> 32)) &&
            WindowAddress(other, ignored, stale)) {
            ::unlink(stale.c_str());
        }
    }
    // bind needs the path to be free, hence the unlink above. listen's backlog of 16 bounds how
    // many senders can wait for ServeOne.
    if (::bind(fd, reinterpret_cast<const struct sockaddr*>(&address), sizeof(address)) != 0 || ::listen(fd, 16) != 0) {
        int error = errno;
        ::close(fd);
        return error;
    }
    m_fd = fd;
    m_window = window;
    m_path = path;
    return 0;
}

void WindowSocket::Close()
{
    // A closed or never-opened socket has m_fd -1, so Close and the destructor may run any number
    // of times.
    if (m_fd < 0) {
        return;
    }
    ::unlink(m_path.c_str());
    ::close(m_fd);
    m_fd = -1;
    m_window = 0;
    m_path.clear();
}

int WindowSocket::ServeOne(const std::function<int64_t(const WindowMessage&)>& handler, double timeout)
{
    if (m_fd < 0) {
        return EBADF;
    }
    // The accepted connection does not inherit the listener's non-blocking mode; ReceiveRecord
    // waits on it with poll and the given time-out.
    int connection = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) {
        // EWOULDBLOCK is folded into EAGAIN, so callers test one value for "no sender waiting".
        return errno == EWOULDBLOCK ? EAGAIN : errno;
    }
    int error = 0;
    uint8_t request[kWindowRequestSize];
    size_t received = 0;
    WindowMessage message;
    // A connection from another user is closed unanswered and EPERM is returned. The handler runs
    // only for a well-formed request from this user.
    if (!PeerIsOwnUser(connection)) {
        error = EPERM;
    } else if ((error = ReceiveRecord(connection, request, sizeof(request), timeout, received)) == 0) {
        if (!DecodeWindowRequest(request, sizeof(request), message)) {
            error = EPROTO;
        } else {
            uint8_t answer[kWindowAnswerSize];
            EncodeWindowAnswer(handler(message), answer);
            error = SendRecord(connection, answer, sizeof(answer));
        }
    }
    ::close(connection);
    return error;
}

int SendWindowMessage(uint64_t window, uint32_t message, uint64_t wParam, int64_t lParam, double timeout,
                      int64_t& result)
{
    // result stays 0 on every path that fails.
    result = 0;
    struct sockaddr_un address;
    std::string path;
    if (window == 0) {
        // Handle 0 and a path that does not fit are reported like a window that does not exist.
        return ESRCH;
    }
    if (!WindowAddress(window, address, path)) {
        return ESRCH;
    }
    int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return errno;
    }
    int error = 0;
    if (::connect(fd, reinterpret_cast<const struct sockaddr*>(&address), sizeof(address)) != 0) {
        // ENOENT (no socket file) and ECONNREFUSED (a file with no listener behind it) both mean
        // the window is gone.
        error = (errno == ENOENT || errno == ECONNREFUSED) ? ESRCH : errno;
    } else if (!PeerIsOwnUser(fd)) {
        error = EPERM;
    } else {
        uint8_t request[kWindowRequestSize];
        EncodeWindowRequest(WindowMessage{message, wParam, lParam}, request);
        error = SendRecord(fd, request, sizeof(request));
        if (error == 0) {
            uint8_t answer[kWindowAnswerSize];
            size_t received = 0;
            error = ReceiveRecord(fd, answer, sizeof(answer), timeout, received);
            if (error == 0) {
                // The return value can be ignored, because ReceiveRecord already required the
                // exact answer size.
                DecodeWindowAnswer(answer, sizeof(answer), result);
            } else if (error == EPROTO && received == 0) {
                error = ESRCH;  // the window closed the connection unanswered (it ended)
            }
        }
    }
    ::close(fd);
    return error;
}

}  // namespace ZEL::os
