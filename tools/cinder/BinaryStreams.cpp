/*
 * Encodes and decodes the compact integers and length-prefixed strings of binary files. Unsigned
 * values are base-128 varints, signed ones go through a zigzag mapping, and strings are a varint
 * byte count followed by the bytes. BinaryReadWrite is the stdio stream beneath them; it records
 * the file's size when it is given the file, so that Remaining can bound the string lengths read
 * from it.
 */
#include "cinder/BinaryReadWrite.h"

#include <sys/types.h>

namespace ZEL {

// Seven bits per byte, lowest first, with the high bit set while more follow: 300 becomes 0xAC
// 0x02, zero is the single byte 0x00, and ten bytes cover any 64-bit value.
bool IWriteStream::WriteVarint64(uint64_t value) {
    uint8_t bytes[10];
    size_t n = 0;
    do {
        uint8_t b = value & 0x7F;
        value >>= 7;
        if (value) b |= 0x80;
        bytes[n++] = b;
    } while (value);
    return Write(bytes, n);
}

bool IWriteStream::WriteString(std::string_view text) {
    if (text.size() > UINT32_MAX) return false;
    return WriteVarint32(static_cast<uint32_t>(text.size())) && Write(text.data(), text.size());
}

namespace {
template <typename T, int MaxBytes>
bool ReadVarint(IReadStream& stream, T& value) {
    // After MaxBytes bytes that all carry the continuation bit the read fails, so a run of 0x80
    // bytes ends in failure instead of reading on.
    T result = 0;
    for (int i = 0; i < MaxBytes; ++i) {
        uint8_t b;
        if (!stream.ReadByte(b)) return false;
        result |= static_cast<T>(b & 0x7F) << (7 * i);
        if (!(b & 0x80)) {
            value = result;
            return true;
        }
    }
    return false;
}
} // namespace

bool IReadStream::ReadVarint32(uint32_t& value) { return ReadVarint<uint32_t, 5>(*this, value); }
bool IReadStream::ReadVarint64(uint64_t& value) { return ReadVarint<uint64_t, 10>(*this, value); }

bool IReadStream::ReadZigzag32(int32_t& value) {
    uint32_t u;
    if (!ReadVarint32(u)) return false;
    // Undoes the zigzag mapping: an even u gives u/2 and an odd u gives -(u+1)/2, so 3 reads as -2
    // and 4 as 2.
    value = static_cast<int32_t>((u >> 1) ^ (0u - (u & 1)));
    return true;
}

bool IReadStream::ReadZigzag64(int64_t& value) {
    uint64_t u;
    if (!ReadVarint64(u)) return false;
    value = static_cast<int64_t>((u >> 1) ^ (0ull - (u & 1)));
    return true;
}

bool IReadStream::ReadString(std::string& text) {
    uint32_t count;
    if (!ReadVarint32(count)) return false;
    if (count > Remaining()) return false; // a count longer than the input is damage, not data
    text.resize(count);
    // An empty string is finished without a read.
    return count == 0 || Read(text.data(), count);
}

void BinaryReadWrite::SetFile(FILE* file) {
    // Any file the stream held before is closed here, so SetFile(nullptr) releases it.
    if (m_file) std::fclose(m_file);
    m_file = file;
    // UINT64_MAX marks an unknown size and is kept when there is no file or seeking fails; when
    // the size is found, the read position goes back to where it was.
    m_size = UINT64_MAX;
    if (!file) return;
    off_t here = ftello(file);
    if (here >= 0 && fseeko(file, 0, SEEK_END) == 0) {
        off_t end = ftello(file);
        if (end >= 0) m_size = static_cast<uint64_t>(end);
        fseeko(file, here, SEEK_SET);
    }
}

bool BinaryReadWrite::AtEnd() const { return m_file == nullptr || std::feof(m_file); }

bool BinaryReadWrite::Write(const void* data, size_t length) {
    if (!m_file) return true;
    return std::fwrite(data, 1, length, m_file) == length;
}

bool BinaryReadWrite::Read(void* buffer, size_t length) {
    if (!m_file) return true;
    return std::fread(buffer, 1, length, m_file) == length;
}

uint64_t BinaryReadWrite::Remaining() const {
    if (!m_file || m_size == UINT64_MAX) return UINT64_MAX;
    off_t here = ftello(m_file);
    if (here < 0 || static_cast<uint64_t>(here) > m_size) return 0;
    return m_size - static_cast<uint64_t>(here);
}

} // namespace ZEL
