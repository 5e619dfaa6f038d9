#pragma once
// An input stream over a block of memory that it does not copy: the block must outlive it.
#include <cstddef>
#include <cstdint>

#include "archive/InStream.h"

namespace ZEL::archive {

class BufInStream : public InStream {
public:
    void Init(const uint8_t* data, size_t size);
    Result Read(void* data, uint32_t size, uint32_t* processed) override;
    Result Seek(int64_t offset, uint32_t origin, uint64_t* newPosition) override;

private:
    const uint8_t* m_data = nullptr;
    uint64_t m_size = 0;
    uint64_t m_position = 0;
};

}  // namespace ZEL::archive
