/*
 * Adapts malloc and free to liblzma's allocator callbacks; the opaque pointer is not used.
 */
#include "cinder/cinderui/streaming/LzmaAllocator.h"

#include <cstdint>
#include <cstdlib>

namespace ZEL {

LzmaAllocator::LzmaAllocator() : m_allocator{&LzmaAllocator::Allocate, &LzmaAllocator::Free, nullptr}
{
}

void* LzmaAllocator::Allocate(void*, size_t count, size_t size)
{
    // A count times size that would overflow returns null, which the coder treats as out of
    // memory.
    if (size != 0 && count > SIZE_MAX / size)
        return nullptr;
    return std::malloc(count * size);
}

void LzmaAllocator::Free(void*, void* address)
{
    std::free(address);
}

}  // namespace ZEL
