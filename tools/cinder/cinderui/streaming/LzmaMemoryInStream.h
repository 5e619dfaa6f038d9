#pragma once
// The input side of the LZMA2 coder over a memory block: each read copies the next bytes.
#include <cstddef>
#include <cstdint>

namespace ZEL {

class LzmaMemoryInStream {
public:
    LzmaMemoryInStream() = default;
    void SetUp(const void* source, uint32_t size);

    // Copies up to `size` bytes to destination and sets size to the count copied (0 at the end
    // of the block). Always succeeds (returns 0, the coder's success).
    int Read(void* destination, size_t& size);

    uint32_t GetPosition() const { return m_position; }

private:
    const uint8_t* m_source = nullptr;
    uint32_t m_size = 0;
    uint32_t m_position = 0;
};

}  // namespace ZEL
