#pragma once
// The allocator pair the LZMA2 coder calls: the C run time's allocation and release.
#include <lzma.h>

namespace ZEL {

class LzmaAllocator {
public:
    LzmaAllocator();
    const lzma_allocator* Get() const { return &m_allocator; }

private:
    static void* Allocate(void* opaque, size_t count, size_t size);
    static void Free(void* opaque, void* address);

    lzma_allocator m_allocator;
};

}  // namespace ZEL
