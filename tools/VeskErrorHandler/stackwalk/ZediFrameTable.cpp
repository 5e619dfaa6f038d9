/*
 * Loads a frame table from a header and a gzip stream, and answers lookups from the inflated
 * contents. The contents hold the frame records first, searched as sorted by their first 4 bytes
 * (the start offset). Next comes one 4-byte pool offset per program, then the program pool. Load
 * resets the object first, so after a failed load the counts are 0 and FindRecord and GetProgram
 * find nothing.
 */
#include "VeskErrorHandler/stackwalk/ZediFrameTable.h"

#include <algorithm>
#include <climits>

#include <zlib.h>

#include "os/LittleEndian.h"

namespace ZEL {
namespace {

// Inflates the gzip stream (one member or several in a row) into exactly `size` bytes. The
// buffer grows with what the stream gives, so a header that claims more than the stream holds
// costs no more memory than the stream.
bool Gunzip(const uint8_t* in, size_t inSize, uint32_t size, std::vector<uint8_t>& out)
{
    out.clear();
    // An empty output needs no stream at all.
    if (size == 0) {
        return true;
    }
    z_stream stream{};
    // 16 + MAX_WBITS makes zlib expect a gzip header and trailer.
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) {
        return false;
    }
    size_t produced = 0;
    bool ok = true;
    while (ok && produced < size) {
        if (produced == out.size()) {
            // Growth traced for size 200000: 65536, then 131072, then capped at 200000.
            out.resize(std::min<size_t>(size, std::max<size_t>(65536, 2 * out.size())));
        }
        if (stream.avail_in == 0 && inSize > 0) {
            // avail_in is an unsigned int, so input larger than UINT_MAX is fed in pieces.
            const size_t chunk = std::min<size_t>(inSize, UINT_MAX);
            stream.next_in = const_cast<Bytef*>(in);
            stream.avail_in = static_cast<uInt>(chunk);
            in += chunk;
            inSize -= chunk;
        }
        stream.next_out = out.data() + produced;
        stream.avail_out = static_cast<uInt>(std::min<size_t>(out.size() - produced, UINT_MAX));
        const int result = inflate(&stream, Z_NO_FLUSH);
        // produced counts all output so far, across members.
        produced = static_cast<size_t>(stream.next_out - out.data());
        if (result == Z_STREAM_END) {
            // Another member may follow.
            ok = (stream.avail_in > 0 || inSize > 0) && inflateReset(&stream) == Z_OK;
        } else if (result != Z_OK) {
            ok = false;
        }
    }
    inflateEnd(&stream);
    out.resize(produced);
    // Output beyond `size` is never asked for. A stream that ends or fails before `size` bytes
    // fails the load.
    return produced == size;
}

}  // namespace

ZediFrameTable::LoadResult ZediFrameTable::Load(const uint8_t* bytes, size_t size)
{
    *this = ZediFrameTable();
    if (size < kHeaderBytes) {
        return LoadResult::kTooShort;
    }
    // The header fields at bytes 8, 12 and 16 are the inflated size, the record count and the
    // program count.
    const uint32_t unpacked = os::LoadLittleEndian<uint32_t>(bytes + 8);
    const uint32_t records = os::LoadLittleEndian<uint32_t>(bytes + 12);
    const uint32_t programs = os::LoadLittleEndian<uint32_t>(bytes + 16);
    // This is computed in 64 bits, so large counts cannot wrap. The fixed part must fit in the
    // inflated size, which Gunzip then matches exactly, so every record and program offset read
    // later lies inside the contents.
    const uint64_t fixed = uint64_t{records} * FrameRecord::kBytes + uint64_t{programs} * 4;
    if (fixed > unpacked) {
        return LoadResult::kCountsTooLarge;
    }
    std::vector<uint8_t> contents;
    if (!Gunzip(bytes + kHeaderBytes, size - kHeaderBytes, unpacked, contents)) {
        return LoadResult::kBadStream;
    }
    m_contents = std::move(contents);
    m_recordCount = records;
    m_programCount = programs;
    m_poolStart = static_cast<size_t>(fixed);
    m_loaded = true;
    return LoadResult::kLoaded;
}

FrameRecord ZediFrameTable::GetRecord(uint32_t index) const
{
    return FrameRecord::Decode(m_contents.data() + size_t{index} * FrameRecord::kBytes);
}

bool ZediFrameTable::FindRecord(uint32_t offset, FrameRecord& record) const
{
    // The first record whose start is above the offset.
    uint32_t low = 0;
    uint32_t high = m_recordCount;
    while (low < high) {
        const uint32_t middle = low + (high - low) / 2;
        // An upper bound on the start offsets. With starts 0x10, 0x40 and 0x80 and offset 0x50,
        // low ends at 2 and the search goes back from record 1.
        if (os::LoadLittleEndian<uint32_t>(m_contents.data() + size_t{middle} * FrameRecord::kBytes) <= offset) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    for (uint32_t index = low; index > 0; --index) {
        const FrameRecord candidate = GetRecord(index - 1);
        if (candidate.Covers(offset)) {
            record = candidate;
            return true;
        }
        // Only kProgramContinued records let the search go on to earlier records; any other record
        // that does not cover the offset ends it.
        if (candidate.kind != FrameRecord::kProgramContinued) {
            return false;
        }
    }
    return false;
}

bool ZediFrameTable::GetProgram(uint32_t index, const uint8_t*& begin, const uint8_t*& end) const
{
    if (index >= m_programCount) {
        return false;
    }
    const size_t table = size_t{m_recordCount} * FrameRecord::kBytes;
    const uint32_t offset = os::LoadLittleEndian<uint32_t>(m_contents.data() + table + size_t{index} * 4);
    // Offsets index the pool, which runs to the end of the contents. The fixed <= unpacked check
    // in Load keeps this subtraction from wrapping.
    if (offset >= m_contents.size() - m_poolStart) {
        return false;
    }
    begin = m_contents.data() + m_poolStart + offset;
    // end is the end of all contents, not of this program, so ProgramStep stops at the program's
    // end mark.
    end = m_contents.data() + m_contents.size();
    return true;
}

}  // namespace ZEL
