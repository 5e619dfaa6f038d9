/*
 * Builds a 20-byte "ZEDI" header of little-endian 32-bit fields, followed by the contents
 * compressed as one or more gzip members in a row.
 */
#include "support/FrameTableWriter.h"

#include <zlib.h>

namespace ZEL::test {
namespace {

void PutU32(std::string& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i) {
        out += static_cast<char>(value >> (8 * i));
    }
}

std::string GzipMember(const std::string& bytes)
{
    z_stream stream{};
    // 16 + MAX_WBITS makes zlib write a gzip header and trailer instead of a zlib wrapper.
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // The buffer is sized from deflateBound plus slack, so one Z_FINISH call can complete. It is
    // then cut to total_out.
    std::string out(deflateBound(&stream, bytes.size()) + 32, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

}  // namespace

std::string Gzip(const std::string& bytes, int members)
{
    std::string out;
    // members must be at least 1. The last member takes the remainder: 10 bytes in 3 members gives
    // 3, 3 and 4.
    const size_t part = bytes.size() / static_cast<size_t>(members);
    for (int i = 0; i < members; ++i) {
        const size_t start = part * static_cast<size_t>(i);
        out += GzipMember(i + 1 == members ? bytes.substr(start) : bytes.substr(start, part));
    }
    return out;
}

std::string MakeFrameTable(const std::string& contents, uint32_t recordCount, uint32_t programCount, int members)
{
    // The header holds the magic, version 1, the uncompressed size, recordCount and programCount.
    std::string table = "ZEDI";
    PutU32(table, 1);
    PutU32(table, static_cast<uint32_t>(contents.size()));
    PutU32(table, recordCount);
    PutU32(table, programCount);
    return table + Gzip(contents, members);
}

}  // namespace ZEL::test
