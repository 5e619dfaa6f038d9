#pragma once
// The owner of a handle: it closes the handle when it goes, so that no way out of a function or
// an object (an early return, an exception, a failed step half way) leaves one open. Movable,
// not copyable. A handle that is only borrowed (an argument, a peer's value that travels in a
// message) stays a plain Handle; get() lends the owned one out.
#include "os/Handle.h"

namespace ZEL::os {

class OwnedHandle {
public:
    OwnedHandle() = default;
    // Takes over `handle` (kNullHandle: owns nothing).
    explicit OwnedHandle(Handle handle) : m_handle(handle) {}
    ~OwnedHandle() { reset(); }
    OwnedHandle(OwnedHandle&& other) noexcept : m_handle(other.release()) {}
    OwnedHandle& operator=(OwnedHandle&& other) noexcept;
    OwnedHandle(const OwnedHandle&) = delete;
    OwnedHandle& operator=(const OwnedHandle&) = delete;

    Handle get() const { return m_handle; }
    // Whether a handle is held.
    explicit operator bool() const { return m_handle != kNullHandle; }
    // Gives the handle up without closing it: the caller owns it now.
    [[nodiscard]] Handle release();
    // Closes the handle held (when one is) and holds `handle` instead.
    void reset(Handle handle = kNullHandle);

private:
    Handle m_handle = kNullHandle;
};

}  // namespace ZEL::os
