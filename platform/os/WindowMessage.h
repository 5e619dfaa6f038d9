#pragma once
// Window messages between programs (SendMessage to another program's registered main window).
// A window that takes messages from other programs opens a WindowSocket: a Unix-domain
// SOCK_SEQPACKET socket named after the window's handle in the user's runtime folder
// ("<runtime>/windows/<handle in decimal>", folder mode 0700). A sender connects, sends one
// request record and waits for the one answer record, as SendMessage waits for the window's
// procedure. Both ends accept only a peer of their own user (SO_PEERCRED).
//
// Request record (24 bytes, little-endian): message u32, 0 u32, wParam u64, lParam i64 (two's
// complement). Answer record (8 bytes): the result, i64. Pure code below for both records.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "os/Handle.h"

namespace ZEL::os {

constexpr size_t kWindowRequestSize = 24;
constexpr size_t kWindowAnswerSize = 8;

struct WindowMessage {
    uint32_t message = 0;
    uint64_t wParam = 0;
    int64_t lParam = 0;
};

void EncodeWindowRequest(const WindowMessage& message, uint8_t (&out)[kWindowRequestSize]);
// False unless the bytes are exactly one request record with its reserved word 0.
bool DecodeWindowRequest(const uint8_t* bytes, size_t size, WindowMessage& message);
void EncodeWindowAnswer(int64_t result, uint8_t (&out)[kWindowAnswerSize]);
bool DecodeWindowAnswer(const uint8_t* bytes, size_t size, int64_t& result);

// A new window handle, unique on the machine while this process lives: the process id in the
// upper 32 bits and a counter (from 1) in the lower ones. Never 0 (the null window).
uint64_t NewWindowHandle();
// "<runtime>/windows" (GetUserRuntimeFolder), made when missing; empty when there is none.
std::string WindowSocketFolder();
// The windows that take messages now (EnumWindows): the handles named by the sockets of the
// folder, ascending. A name left by a killed program may be among them until the next window
// opens (a message to it gives ESRCH).
std::vector<uint64_t> ListWindows();

// The receiving end of one window's messages.
class WindowSocket {
public:
    WindowSocket() = default;
    ~WindowSocket();
    WindowSocket(const WindowSocket&) = delete;
    WindowSocket& operator=(const WindowSocket&) = delete;

    // Opens the socket of `window` (a leftover of an ended process with that name is replaced:
    // the handle carries the owner's process id) and removes the sockets of other windows whose
    // process has ended. 0, or the system error number.
    [[nodiscard]] int Open(uint64_t window);
    // Removes the socket's name and closes it.
    void Close();
    bool IsOpen() const { return m_fd >= 0; }
    uint64_t Window() const { return m_window; }
    // Readable (WaitForAny, a socket notifier) when a sender waits.
    Handle Descriptor() const { return m_fd; }

    // Takes one waiting sender: reads its request (waiting at most `timeout` seconds for it),
    // calls the handler and sends its result back. 0; EAGAIN when no sender waits; EPERM for a
    // sender of another user (its connection is closed unanswered); EPROTO for a request that
    // is not one record; or another system error number.
    [[nodiscard]] int ServeOne(const std::function<int64_t(const WindowMessage&)>& handler, double timeout);

private:
    int m_fd = -1;
    uint64_t m_window = 0;
    std::string m_path;
};

// Sends a message to a window of this user and waits at most `timeout` seconds for its answer.
// 0 with the answer in `result`; ESRCH when no such window takes messages (no socket, or its
// owner ended); EPERM when the socket's owner is another user; ETIMEDOUT; EPROTO for an answer
// that is not one record; or another system error number.
[[nodiscard]] int SendWindowMessage(uint64_t window, uint32_t message, uint64_t wParam, int64_t lParam, double timeout,
                                    int64_t& result);

}  // namespace ZEL::os
