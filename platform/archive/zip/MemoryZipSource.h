#pragma once
// Entry data held in memory. A read error can be planted at a byte offset.
#include <algorithm>
#include <cstring>
#include <limits>
#include <string_view>

#include "archive/zip/ZipSource.h"

namespace ZEL {

class MemoryZipSource : public ZipSource {
public:
    MemoryZipSource(std::string_view data, const ZipSourceInfo& info) : m_data(data), m_info(info)
    {
        m_info.size = data.size();
    }

    // Reading fails once `offset` bytes have been handed out.
    void FailReadingAt(size_t offset) { m_failAt = offset; }

    bool GetInfo(ZipSourceInfo& info) override
    {
        info = m_info;
        return true;
    }

    bool Read(void* buffer, size_t size, size_t& done) override
    {
        const size_t end = std::min(m_data.size(), m_failAt);
        done = 0;
        if (m_position >= end) {
            return m_position >= m_data.size();
        }
        done = std::min(size, end - m_position);
        std::memcpy(buffer, m_data.data() + m_position, done);
        m_position += done;
        return true;
    }

private:
    std::string_view m_data;
    ZipSourceInfo m_info;
    size_t m_position = 0;
    size_t m_failAt = std::numeric_limits<size_t>::max();
};

}  // namespace ZEL
