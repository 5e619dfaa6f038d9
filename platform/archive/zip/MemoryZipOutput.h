#pragma once
// An archive in memory. A limit makes it behave like a full disk: a write that does not fit
// stores what fits and fails.
#include <cstdint>
#include <limits>
#include <vector>

#include "archive/zip/ZipOutput.h"

namespace ZEL {

class MemoryZipOutput : public ZipOutput {
public:
    explicit MemoryZipOutput(size_t limit = std::numeric_limits<size_t>::max()) : m_limit(limit) {}

    uint64_t GetStart() const override { return 0; }
    bool WriteAt(uint64_t position, const void* data, size_t size) override;

    const std::vector<uint8_t>& GetBytes() const { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
    size_t m_limit;
};

}  // namespace ZEL
