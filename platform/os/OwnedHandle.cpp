#include "os/OwnedHandle.h"

namespace ZEL::os {

OwnedHandle& OwnedHandle::operator=(OwnedHandle&& other) noexcept
{
    if (this != &other) {
        reset(other.release());
    }
    return *this;
}

Handle OwnedHandle::release()
{
    const Handle handle = m_handle;
    m_handle = kNullHandle;
    return handle;
}

void OwnedHandle::reset(Handle handle)
{
    if (handle == m_handle) {
        return;  // already ours: closing it would leave us holding a closed number
    }
    CloseHandle(m_handle);
    m_handle = handle;
}

}  // namespace ZEL::os
