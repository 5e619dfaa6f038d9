// Writes an archive from a fuzzed entry list (names, data, folders, failing reads, an output
// that runs full) and checks what the writer promises: every listed entry's local header
// agrees with its directory record, and its data inflates back to the source with its CRC.
#include <zlib.h>

#include <string>
#include <vector>

#include "archive/zip/MemoryZipOutput.h"
#include "archive/zip/MemoryZipSource.h"
#include "archive/zip/ZipArchiveWriter.h"

namespace {

// Reads a little-endian 32-bit field of the written archive; the top byte is cast before its shift
// for the same sign-bit reason as in the other harnesses.
uint32_t Le32(const std::vector<uint8_t>& b, size_t at)
{
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
uint16_t Le16(const std::vector<uint8_t>& b, size_t at)
{
    return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}

// Traps instead of returning, so that the fuzzer records any broken promise as a crash.
void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

// Inflates raw deflate data: negative window bits mean no zlib header. The buffer is one byte
// larger than expected, so output that is too long is caught: one extra byte shows up in the
// result, and more ends without Z_STREAM_END.
std::string Inflate(const uint8_t* data, size_t size, size_t expected)
{
    std::string out(expected + 1, '\0');
    z_stream s{};
    Check(inflateInit2(&s, -MAX_WBITS) == Z_OK);
    s.next_in = const_cast<uint8_t*>(data);
    s.avail_in = static_cast<uInt>(size);
    s.next_out = reinterpret_cast<Bytef*>(out.data());
    s.avail_out = static_cast<uInt>(out.size());
    Check(inflate(&s, Z_FINISH) == Z_STREAM_END);
    // Shrinks to the bytes actually produced.
    out.resize(out.size() - s.avail_out);
    inflateEnd(&s);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // At least the limit byte and one more are needed.
    if (size < 2)
        return 0;
    // First byte: a limit of the output in KiB (0 = none); then entries of
    // [kind, name length, data length (2 bytes), name, data].
    const size_t limit = data[0] ? data[0] * 1024u : SIZE_MAX;
    // For example, a first byte of 3 caps the output at 3072 bytes.
    ZEL::MemoryZipOutput output(limit);
    ZEL::ZipArchiveWriter writer(output);
    struct Added {
        std::string name;
        std::string data;
        bool folder;
    };
    std::vector<Added> added;
    size_t at = 1;
    while (at + 4 <= size) {
        const uint8_t kind = data[at];
        // Names are 0 to 39 characters long; the data length is 16 bits, little-endian.
        const size_t nameLength = data[at + 1] % 40;
        const size_t dataLength = data[at + 2] | data[at + 3] << 8;
        at += 4;
        if (at + nameLength > size)
            break;
        std::u16string name;
        for (size_t i = 0; i < nameLength; ++i)
            name.push_back(static_cast<char16_t>(data[at + i] | (kind & 0x80 ? 0x100 : 0)));
        at += nameLength;
        // The data is cut to what is left of the input.
        const size_t take = std::min(dataLength, size - at);
        const std::string content(reinterpret_cast<const char*>(data) + at, take);
        at += take;
        uint32_t result;
        if (kind & 1) {
            result = writer.AddFolder(name, {1000, {0x21, 0}});
        } else {
            ZEL::ZipSourceInfo info;
            info.modifyTime = kind * 1000003;
            ZEL::MemoryZipSource source(content, info);
            if (kind & 2)
                source.FailReadingAt(take / 2);
            result = writer.Add(name, source);
            // A read failing halfway must make Add fail, unless the failure point is not before
            // the end, which take / 2 >= take allows only for empty data.
            Check(result != ZEL::kZipOk || !(kind & 2) || take / 2 >= take);
        }
        // Only accepted entries are expected in the directory, under the name the writer records
        // for them.
        if (result == ZEL::kZipOk)
            added.push_back({ZEL::ZipArchiveWriter::RecordedName(name, kind & 1), content, (kind & 1) != 0});
    }
    // A close that fails, for instance on a full output, leaves no archive to check.
    if (writer.Close() != ZEL::kZipOk)
        return 0;

    const std::vector<uint8_t>& b = output.GetBytes();
    // The end record is taken as the archive's last 22 bytes; offset 10 holds the entry count and
    // offset 16 the start of the central directory.
    Check(b.size() >= 22);
    const size_t end = b.size() - 22;
    Check(Le32(b, end) == 0x06054B50 && Le16(b, end + 10) == added.size());
    size_t record = Le32(b, end + 16);
    // Directory records are walked in the order the entries were added, so the writer must list
    // them in that order.
    for (const Added& entry : added) {
        Check(Le32(b, record) == 0x02014B50);
        const uint16_t method = Le16(b, record + 10);
        const uint32_t crc = Le32(b, record + 16);
        const uint32_t packed = Le32(b, record + 20);
        const uint32_t unpacked = Le32(b, record + 24);
        const uint16_t nameLength = Le16(b, record + 28);
        const uint32_t offset = Le32(b, record + 42);
        Check(std::string(b.begin() + record + 46, b.begin() + record + 46 + nameLength) == entry.name);
        // The local header must repeat the directory's CRC and sizes (offsets 14, 18 and 22) and
        // its name length; the data follows 30 bytes plus the name and the extra field, whose
        // length is at offset 28.
        Check(Le32(b, offset) == 0x04034B50 && Le32(b, offset + 14) == crc && Le32(b, offset + 18) == packed &&
              Le32(b, offset + 22) == unpacked && Le16(b, offset + 26) == nameLength);
        const uint8_t* stored = b.data() + offset + 30 + nameLength + Le16(b, offset + 28);
        // Method 0 stores the data as it is; any other method is inflated as deflate.
        const std::string content = method == 0 ? std::string(reinterpret_cast<const char*>(stored), packed)
                                                : Inflate(stored, packed, unpacked);
        // A folder has no data, whatever bytes the input gave it.
        Check(content == (entry.folder ? std::string() : entry.data));
        Check(crc32(0, reinterpret_cast<const Bytef*>(content.data()), static_cast<uInt>(content.size())) == crc);
        // The next record follows after 46 bytes, the name and the extra field, whose length is at
        // offset 30.
        record += 46 + nameLength + Le16(b, record + 30);
    }
    return 0;
}
