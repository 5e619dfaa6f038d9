/*
 * Writes a ZIP archive through a ZipOutput. For each added entry it writes a provisional local
 * header, then the data, then the same header again in place with the real CRC and sizes. Data is
 * either stored or raw-deflated with zlib, with its CRC-32 computed on the way. Entries stay in
 * memory until Close appends the central directory and the end record built from them. Offsets and
 * sizes are 32-bit fields, so growth past them fails. After a write failure, every later add
 * returns kZipPreviousError.
 */
#include "archive/zip/ZipArchiveWriter.h"

#include <zlib.h>

#include <array>
#include <cctype>

#include "os/LittleEndian.h"
#include "text/StringUtils.h"

namespace ZEL {
namespace {

constexpr uint16_t kVersionMadeBy = 0x0B17;
constexpr uint16_t kVersionNeeded = 20;
constexpr uint16_t kMethodStored = 0;
constexpr uint16_t kMethodDeflated = 8;
constexpr uint16_t kFlagMaximumCompression = 2;
constexpr uint16_t kFlagSizesFollow = 8;
constexpr int kCompressionLevel = 8;
// 2 for "UT" plus 2 for its length plus 13: one flags byte and three 4-byte times.
constexpr uint16_t kLocalExtraSize = 17;
// 2 + 2 + 5: the central copy of the field carries the flags byte and the modify time only.
constexpr uint16_t kCentralExtraSize = 9;
constexpr uint32_t kFolderAttributes = 0x41C00010;
constexpr uint64_t kMax32 = 0xFFFFFFFFu;
// The end record counts entries in 16-bit fields.
constexpr size_t kMaxEntries = 0xFFFF;

// Little-endian fields appended to a byte buffer.
class Record {
public:
    // Each value is appended as sizeof(T) little-endian bytes, so the template type sets the field
    // width: Put<uint16_t>(13) adds two bytes.
    template <typename T>
    Record& Put(T value)
    {
        uint8_t field[sizeof(T)];
        os::StoreLittleEndian(field, value);
        m_bytes.insert(m_bytes.end(), field, field + sizeof(T));
        return *this;
    }
    Record& PutText(std::string_view text)
    {
        m_bytes.insert(m_bytes.end(), text.begin(), text.end());
        return *this;
    }
    const std::vector<uint8_t>& Bytes() const { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
};

uint32_t Low32(int64_t value)
{
    // Keeps the low 32 bits of the two's complement value: -1 becomes 0xFFFFFFFF.
    return static_cast<uint32_t>(static_cast<uint64_t>(value));
}

// Text when the printable and control-free bytes 7 to 127, divided by four, are at least as
// many as the others.
bool LooksLikeText(const uint8_t* data, size_t size)
{
    size_t text = 0;
    for (size_t i = 0; i < size; ++i) {
        text += (data[i] >= 7 && data[i] <= 127) ? 1 : 0;
    }
    // Example: a 100-byte piece with 80 bytes in range gives 80 / 4 = 20 >= 20, so it is text.
    // With 79 in range it gives 19 < 21, so it is not. An empty piece counts as text.
    return text / 4 >= size - text;
}

uint32_t FileAttributes(const ZipSourceInfo& info)
{
    // Read-only means the source mode has no owner write bit. The high 16 bits carry a POSIX-style
    // mode (a type bit and owner read, write and execute), and the low byte carries the read-only
    // (0x01) and folder (0x10) flags.
    const bool readOnly = (info.mode & 0200) == 0;
    uint32_t attributes = readOnly ? 0x01 : 0;
    attributes |= info.isFolder ? 0x40000000u : 0x80000000u;
    attributes |= 0x01000000u;  // owner read
    if (!readOnly) {
        attributes |= 0x00800000u;  // owner write
    }
    if (info.mode & 0100) {
        attributes |= 0x00400000u;  // owner execute
    }
    if (info.isFolder) {
        attributes |= 0x10;
    }
    return attributes;
}

}  // namespace

// Created empty along with the writer and set up only on the first deflated entry. ready tells the
// destructor whether deflateEnd is owed.
struct ZipArchiveWriter::Compressor {
    z_stream stream{};
    bool ready = false;

    ~Compressor()
    {
        if (ready) {
            deflateEnd(&stream);
        }
    }
};

ZipArchiveWriter::ZipArchiveWriter(ZipOutput& output, ZipCompressorAllocator allocator)
    : m_output(output), m_position(output.GetStart()), m_compressor(std::make_unique<Compressor>())
{
    // zlib uses these when deflateInit2 runs, so they must be set before the first deflated entry.
    m_compressor->stream.zalloc = allocator.alloc;
    m_compressor->stream.zfree = allocator.free;
    m_compressor->stream.opaque = allocator.opaque;
}

ZipArchiveWriter::~ZipArchiveWriter() = default;

bool ZipArchiveWriter::IsStoredName(std::string_view name)
{
    // Names with these extensions are stored rather than deflated.
    static constexpr std::array<std::string_view, 8> kStored = {".z",   ".zip", ".zoo", ".arc",
                                                                ".lzh", ".arj", ".gz",  ".tgz"};
    // Only the text from the last dot on counts, matched without regard to case. So x.TGZ is
    // stored, x.tar.gz matches .gz, and a name without a dot is deflated.
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) {
        return false;
    }
    std::string extension(name.substr(dot));
    for (char& c : extension) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    for (std::string_view stored : kStored) {
        if (extension == stored) {
            return true;
        }
    }
    return false;
}

std::string ZipArchiveWriter::RecordedName(const std::u16string& name, bool folder)
{
    std::string recorded = ToUtf8(name);
    // Backslashes become slashes, so a name given as a\b is recorded as a/b.
    for (char& c : recorded) {
        if (c == '\\') {
            c = '/';
        }
    }
    // A folder name gets one trailing slash unless it already has one. An empty name stays empty.
    if (folder && !recorded.empty() && recorded.back() != '/') {
        recorded.push_back('/');
    }
    // A name that is too long comes back empty, which AddEntry refuses as a bad argument.
    if (recorded.size() > kMaxNameBytes) {
        return std::string();
    }
    return recorded;
}

uint32_t ZipArchiveWriter::Fail()
{
    // Sticky: AddEntry checks m_failed first, so every later add returns kZipPreviousError.
    m_failed = true;
    return kZipWriteError;
}

bool ZipArchiveWriter::Append(const void* data, size_t size)
{
    // The position moves on only after a whole write succeeds. A failed write marks the writer
    // failed.
    if (!m_output.WriteAt(m_position, data, size)) {
        m_failed = true;
        return false;
    }
    m_position += size;
    return true;
}

bool ZipArchiveWriter::WriteLocalHeader(const Entry& entry, uint64_t at, bool final)
{
    Record header;
    // The provisional header (final false) sets the sizes-follow flag and a zero CRC. It gives a
    // stored entry its expected size and a deflated one a compressed size of 0. The final header
    // drops the flag and carries the measured values. Every field is fixed-size and the name is
    // unchanged, so both headers have the same length.
    header.Put<uint32_t>(0x04034B50)
        .Put(kVersionNeeded)
        .Put<uint16_t>(final ? entry.flags : (entry.flags | kFlagSizesFollow))
        .Put(entry.method)
        .Put(entry.modified.time)
        .Put(entry.modified.date)
        .Put<uint32_t>(final ? entry.crc : 0)
        .Put<uint32_t>(final ? entry.compressedSize : (entry.method == kMethodStored ? entry.size : 0))
        .Put(entry.size)
        .Put<uint16_t>(static_cast<uint16_t>(entry.name.size()))
        .Put(kLocalExtraSize)
        .PutText(entry.name)
        .PutText("UT")
        .Put<uint16_t>(13)
        .Put<uint8_t>(7)
        .Put(Low32(entry.modifyTime))
        .Put(Low32(entry.accessTime))
        .Put(Low32(entry.creationTime));
    // The final header overwrites the provisional one at its own offset and leaves m_position,
    // which already lies past the entry's data.
    if (final) {
        if (!m_output.WriteAt(at, header.Bytes().data(), header.Bytes().size())) {
            m_failed = true;
            return false;
        }
        return true;
    }
    return Append(header.Bytes().data(), header.Bytes().size());
}

uint32_t ZipArchiveWriter::Add(const std::u16string& name, ZipSource& source)
{
    return AddEntry(name, &source, nullptr);
}

uint32_t ZipArchiveWriter::AddFolder(const std::u16string& name, const ZipFolderTime& now)
{
    return AddEntry(name, nullptr, &now);
}

uint32_t ZipArchiveWriter::AddEntry(const std::u16string& name, ZipSource* source, const ZipFolderTime* folderTime)
{
    // A failed writer reports kZipPreviousError even after Close, since that check comes first.
    // Both checks come before any byte is written.
    if (m_failed) {
        return kZipPreviousError;
    }
    if (m_closed) {
        return kZipEnded;
    }
    Entry entry;
    // A null source marks a folder, whose name gets the trailing slash.
    entry.name = RecordedName(name, source == nullptr);
    // Refused once 65535 entries exist, since the end record counts them in 16 bits.
    if (entry.name.empty() || m_entries.size() >= kMaxEntries) {
        return kZipBadArguments;
    }

    ZipSourceInfo info;
    if (source) {
        if (!source->GetInfo(info)) {
            return kZipCannotOpen;
        }
        // The method comes from the recorded name's extension. Only deflated entries set the
        // compression flag bit.
        entry.method = IsStoredName(entry.name) ? kMethodStored : kMethodDeflated;
        entry.flags = entry.method == kMethodDeflated ? kFlagMaximumCompression : 0;
        entry.modified = DosDateTimeFromUnixTime(info.modifyTime);
        // A provisional size for the first header. The copy replaces it with the number of bytes
        // actually read.
        entry.size = static_cast<uint32_t>(info.size);
        entry.externalAttributes = FileAttributes(info);
        entry.modifyTime = info.modifyTime;
        entry.accessTime = info.accessTime;
        entry.creationTime = info.creationTime;
    } else {
        // Folders copy no data, so their final header differs from the provisional one only in the
        // sizes-follow flag.
        entry.modified = folderTime->local;
        entry.externalAttributes = kFolderAttributes;
        entry.modifyTime = entry.accessTime = entry.creationTime = folderTime->unixTime;
    }

    // Offsets and sizes are 32-bit fields: an archive that outgrows them cannot be written.
    if (m_position > kMax32) {
        return Fail();
    }
    const uint64_t headerAt = m_position;
    // The check above ensures the header's offset fits its 32-bit field.
    entry.offset = static_cast<uint32_t>(headerAt);
    if (!WriteLocalHeader(entry, headerAt, false)) {
        return kZipWriteError;
    }
    if (source) {
        // The copy fills in the CRC, the sizes and, for deflate, the text flag that the final
        // header and the central record need.
        const uint32_t copied =
            entry.method == kMethodStored ? CopyStored(*source, entry) : CopyDeflated(*source, entry);
        if (copied != kZipOk) {
            return copied;
        }
    }
    if (!WriteLocalHeader(entry, headerAt, true)) {
        return kZipWriteError;
    }
    // Only entries whose final header was written join the central directory.
    m_entries.push_back(std::move(entry));
    return kZipOk;
}

uint32_t ZipArchiveWriter::CopyStored(ZipSource& source, Entry& entry)
{
    // m_in is a buffer that both copy routines share and that is reused across entries.
    m_in.resize(kPieceSize);
    uint64_t total = 0;
    uLong crc = crc32(0, nullptr, 0);
    for (;;) {
        size_t done = 0;
        // Reads until a read hands back zero bytes. A read that fails ends the entry with
        // kZipReadError.
        if (!source.Read(m_in.data(), m_in.size(), done)) {
            return kZipReadError;
        }
        if (done == 0) {
            break;
        }
        crc = crc32(crc, m_in.data(), static_cast<uInt>(done));
        total += done;
        // Checked before the piece is written, so no more than 4294967295 data bytes are ever
        // appended for one entry.
        if (total > kMax32) {
            return Fail();
        }
        if (!Append(m_in.data(), done)) {
            return kZipWriteError;
        }
    }
    entry.crc = static_cast<uint32_t>(crc);
    // Stored data has equal sizes, and both replace the provisional size taken from GetInfo.
    entry.size = entry.compressedSize = static_cast<uint32_t>(total);
    return kZipOk;
}

uint32_t ZipArchiveWriter::CopyDeflated(ZipSource& source, Entry& entry)
{
    z_stream& stream = m_compressor->stream;
    if (!m_compressor->ready) {
        // Negative window bits give raw deflate data with no zlib header or checksum. It uses
        // level 8 and memory level 8.
        if (deflateInit2(&stream, kCompressionLevel, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
            return kZipWriteError;
        }
        m_compressor->ready = true;
    } else if (deflateReset(&stream) != Z_OK) {
        return kZipWriteError;
    }
    m_in.resize(kPieceSize);
    m_out.resize(kPieceSize);
    uint64_t total = 0;
    uint64_t compressed = 0;
    uLong crc = crc32(0, nullptr, 0);
    bool first = true;
    bool finished = false;
    while (!finished) {
        size_t done = 0;
        if (!source.Read(m_in.data(), m_in.size(), done)) {
            return kZipReadError;
        }
        if (first) {
            // Whether the entry is marked as text is judged from the first piece read only.
            entry.internalAttributes = LooksLikeText(m_in.data(), done) ? 1 : 0;
            first = false;
        }
        crc = crc32(crc, m_in.data(), static_cast<uInt>(done));
        total += done;
        // An empty read marks the end of the source, and Z_FINISH then flushes what deflate still
        // holds.
        const int flush = done == 0 ? Z_FINISH : Z_NO_FLUSH;
        stream.next_in = m_in.data();
        stream.avail_in = static_cast<uInt>(done);
        // Calls deflate until it leaves room in the output buffer, meaning it took all the input,
        // or until it reports the stream's end. Each full buffer is written out before the next
        // call.
        do {
            stream.next_out = m_out.data();
            stream.avail_out = static_cast<uInt>(m_out.size());
            const int rc = deflate(&stream, flush);
            if (rc == Z_STREAM_ERROR) {
                return kZipWriteError;
            }
            const size_t produced = m_out.size() - stream.avail_out;
            compressed += produced;
            // Both counts are checked after every deflate call, so neither size is written once it
            // passes its 32-bit field.
            if (total > kMax32 || compressed > kMax32) {
                return Fail();
            }
            if (produced > 0 && !Append(m_out.data(), produced)) {
                return kZipWriteError;
            }
            // Z_STREAM_END comes only after Z_FINISH, so the outer loop ends only after the empty
            // read.
            finished = rc == Z_STREAM_END;
        } while (stream.avail_out == 0 && !finished);
    }
    entry.crc = static_cast<uint32_t>(crc);
    entry.size = static_cast<uint32_t>(total);
    entry.compressedSize = static_cast<uint32_t>(compressed);
    return kZipOk;
}

uint32_t ZipArchiveWriter::Close()
{
    // Closed is set before anything is written, so a second Close returns kZipEnded even if the
    // first one failed.
    if (m_closed) {
        return kZipEnded;
    }
    m_closed = true;
    const uint64_t directoryAt = m_position;
    // One central record per entry, in the order the entries were added, each pointing back to its
    // local header through entry.offset.
    for (const Entry& entry : m_entries) {
        Record record;
        record.Put<uint32_t>(0x02014B50)
            .Put(kVersionMadeBy)
            .Put(kVersionNeeded)
            .Put(entry.flags)
            .Put(entry.method)
            .Put(entry.modified.time)
            .Put(entry.modified.date)
            .Put(entry.crc)
            .Put(entry.compressedSize)
            .Put(entry.size)
            .Put<uint16_t>(static_cast<uint16_t>(entry.name.size()))
            .Put(kCentralExtraSize)
            .Put<uint16_t>(0)
            .Put<uint16_t>(0)
            .Put(entry.internalAttributes)
            .Put(entry.externalAttributes)
            .Put(entry.offset)
            .PutText(entry.name)
            .PutText("UT")
            .Put<uint16_t>(5)
            .Put<uint8_t>(7)
            .Put(Low32(entry.modifyTime));
        if (!Append(record.Bytes().data(), record.Bytes().size())) {
            return kZipWriteError;
        }
    }
    // Checked once the directory is written: the end record stores the directory's offset and size
    // in 32 bits, and both lie below the end position.
    if (m_position > kMax32) {
        return Fail();
    }
    Record end;
    // The entry count appears twice, followed by the directory's size (end position minus start),
    // its offset, and a zero comment length.
    end.Put<uint32_t>(0x06054B50)
        .Put<uint16_t>(0)
        .Put<uint16_t>(0)
        .Put<uint16_t>(static_cast<uint16_t>(m_entries.size()))
        .Put<uint16_t>(static_cast<uint16_t>(m_entries.size()))
        .Put<uint32_t>(static_cast<uint32_t>(m_position - directoryAt))
        .Put<uint32_t>(static_cast<uint32_t>(directoryAt))
        .Put<uint16_t>(0);
    return Append(end.Bytes().data(), end.Bytes().size()) ? kZipOk : kZipWriteError;
}

}  // namespace ZEL
