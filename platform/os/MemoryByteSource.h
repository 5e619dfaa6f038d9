#pragma once
// A ByteSource over bytes in memory; the bytes must outlive it.
#include <cstring>
#include <string_view>

#include "os/ByteSource.h"

namespace ZEL::os {

class MemoryByteSource : public ByteSource {
public:
    explicit MemoryByteSource(std::string_view bytes) : m_bytes(bytes) {}

    uint64_t Size() const override { return m_bytes.size(); }

    [[nodiscard]] bool ReadAt(uint64_t offset, void* buffer, size_t size) const override
    {
        if (offset > m_bytes.size() || size > m_bytes.size() - offset)
            return false;
        if (size != 0)
            std::memcpy(buffer, m_bytes.data() + offset, size);
        return true;
    }

private:
    std::string_view m_bytes;
};

}  // namespace ZEL::os
