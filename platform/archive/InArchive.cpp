/*
 * Lists and extracts 7z archives through libarchive over an InStream. Open runs one pass over
 * every header and keeps each item's UTF-16 path, size and attributes in m_items, whose positions
 * are the item indices; GetProperty answers from that list. Extract makes a new pass from the
 * start of the same stream, walks the headers in the same order and hands the bytes of the
 * selected items to an ExtractCallback. Each pass has its own Reader, so none depends on where the
 * previous one left the stream.
 */
#include "archive/InArchive.h"

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace ZEL::archive {
namespace {

// Each read callback asks the stream for up to 1 MiB into the Reader's buffer.
constexpr size_t kReadBlock = 1 << 20;

// Code points below 0x10000 are copied as they are and higher ones split into a surrogate pair:
// U+1F600 gives 0xD83D then 0xDE00.
std::u16string ToUtf16(const wchar_t* text)
{
    std::u16string out;
    for (; *text != L'\0'; ++text) {
        const auto c = static_cast<uint32_t>(*text);
        if (c >= 0x10000) {
            out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
    }
    return out;
}

// What went wrong reading an item's bytes, from libarchive's message.
int32_t OperationResultOf(struct archive* reader)
{
    // Without a message the result is a data error; "nsupported" matches the word whether or not
    // it is capitalised.
    const char* text = archive_error_string(reader);
    if (text != nullptr && (std::strstr(text, "CRC") != nullptr || std::strstr(text, "crc") != nullptr)) {
        return kCrcError;
    }
    if (text != nullptr && std::strstr(text, "nsupported") != nullptr) {
        return kUnsupportedMethod;
    }
    return kDataError;
}

bool IsFileData(uint32_t attributes)
{
    // Only items that are not folders, devices or links have their bytes read in Extract.
    return (attributes & (kAttributeDirectory | kAttributeDevice | kAttributeReparsePoint)) == 0;
}

}  // namespace

// One pass of libarchive over the stream, from its start. libarchive reads, seeks and skips
// through the callbacks below, which turn our stream's results into its conventions.
class InArchive::Reader {
public:
    explicit Reader(InStream& stream) : m_stream(stream), m_buffer(kReadBlock) {}
    ~Reader()
    {
        if (m_archive != nullptr) {
            archive_read_free(m_archive);
        }
    }
    // Not copyable: it owns the libarchive handle, which also holds this as its callback data.
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    // ARCHIVE_OK, or libarchive's failure.
    int Open()
    {
        m_archive = archive_read_new();
        if (m_archive == nullptr) {
            return ARCHIVE_FATAL;
        }
        // Only the 7z format is enabled, so any other archive fails to open.
        archive_read_support_format_7zip(m_archive);
        archive_read_set_callback_data(m_archive, this);
        archive_read_set_read_callback(m_archive, &Reader::ReadCallback);
        archive_read_set_seek_callback(m_archive, &Reader::SeekCallback);
        archive_read_set_skip_callback(m_archive, &Reader::SkipCallback);
        // The stream is rewound first because a previous pass may have left it anywhere.
        if (Failed(m_stream.Seek(0, kSeekSet, nullptr))) {
            return ARCHIVE_FATAL;
        }
        return archive_read_open1(m_archive);
    }
    struct archive* Get() const { return m_archive; }

private:
    static la_ssize_t ReadCallback(struct archive* archive, void* data, const void** buffer)
    {
        auto* self = static_cast<Reader*>(data);
        uint32_t processed = 0;
        // A short or zero count goes to libarchive as is; zero is its sign of the end of data.
        const Result result = self->m_stream.Read(self->m_buffer.data(), kReadBlock, &processed);
        if (Failed(result)) {
            archive_set_error(archive, EIO, "Reading the archive failed (%08X)", static_cast<uint32_t>(result));
            return -1;
        }
        *buffer = self->m_buffer.data();
        return processed;
    }
    static la_int64_t SeekCallback(struct archive* archive, void* data, la_int64_t offset, int whence)
    {
        auto* self = static_cast<Reader*>(data);
        const uint32_t origin = whence == SEEK_SET ? kSeekSet : whence == SEEK_CUR ? kSeekCurrent : kSeekEnd;
        uint64_t position = 0;
        const Result result = self->m_stream.Seek(offset, origin, &position);
        if (Failed(result)) {
            archive_set_error(archive, EIO, "Seeking in the archive failed (%08X)", static_cast<uint32_t>(result));
            return ARCHIVE_FATAL;
        }
        return static_cast<la_int64_t>(position);
    }
    static la_int64_t SkipCallback(struct archive* archive, void* data, la_int64_t request)
    {
        auto* self = static_cast<Reader*>(data);
        uint64_t before = 0;
        uint64_t after = 0;
        // Reports the distance actually moved, after minus before, rather than the distance asked
        // for.
        if (Failed(self->m_stream.Seek(0, kSeekCurrent, &before)) ||
            Failed(self->m_stream.Seek(request, kSeekCurrent, &after))) {
            archive_set_error(archive, EIO, "Skipping in the archive failed");
            return ARCHIVE_FATAL;
        }
        return static_cast<la_int64_t>(after - before);
    }

    InStream& m_stream;
    std::vector<uint8_t> m_buffer;
    struct archive* m_archive = nullptr;
};

InArchive::InArchive() = default;
InArchive::~InArchive() = default;

uint32_t InArchive::AttributesFromMode(uint32_t mode)
{
    // A regular file with mode 0100644 is writable, so it gives archive | unix extension | 0644 <<
    // 16 = 0x01A48020; mode 0100444 adds read-only. Types other than folder, link and regular file
    // become devices, whose bytes Extract skips.
    switch (mode & S_IFMT) {
    case S_IFDIR: return kAttributeDirectory;
    case S_IFLNK: return kAttributeReparsePoint;
    case S_IFREG:
        return ((mode & 0222) == 0 ? kAttributeReadOnly | kAttributeArchive : kAttributeArchive) |
               kAttributeUnixExtension | ((mode & 07777) << 16);
    default: return kAttributeDevice;
    }
}

Result InArchive::Open(std::shared_ptr<InStream> stream)
{
    // The shared stream is kept for later Extract calls; the item list is cleared first so any
    // failure leaves it empty.
    m_stream = std::move(stream);
    m_items.clear();
    if (m_stream == nullptr) {
        return kInvalidArgument;
    }
    Reader reader(*m_stream);
    const int opened = reader.Open();
    // kFalse tells the caller the data is not a 7z archive, kFail that opening failed for another
    // reason.
    if (opened != ARCHIVE_OK) {
        // libarchive reports "not this format" as EILSEQ on Linux (its file-format error number).
        return reader.Get() != nullptr && archive_errno(reader.Get()) == EILSEQ ? kFalse : kFail;
    }
    for (;;) {
        struct archive_entry* entry = nullptr;
        const int result = archive_read_next_header(reader.Get(), &entry);
        if (result == ARCHIVE_EOF) {
            break;
        }
        // Warnings are accepted; a failed or fatal header drops every item read so far.
        if (result < ARCHIVE_WARN) {
            m_items.clear();
            return kFail;
        }
        Item item;
        if (const wchar_t* path = archive_entry_pathname_w(entry)) {
            item.path = ToUtf16(path);
        }
        // An entry without a stored size counts as 0 bytes.
        item.size = archive_entry_size_is_set(entry) ? static_cast<uint64_t>(archive_entry_size(entry)) : 0;
        item.attributes = AttributesFromMode(archive_entry_mode(entry));
        // libarchive marks folders with a trailing "/"; the archive's own name has none.
        while ((item.attributes & kAttributeDirectory) != 0 && item.path.size() > 1 && item.path.back() == u'/') {
            item.path.pop_back();
        }
        m_items.push_back(std::move(item));
    }
    return kOk;
}

Result InArchive::GetProperty(uint32_t index, PropertyId id, Property& value) const
{
    // The value is emptied first, so an out-of-range index, or an id no case matches, leaves it
    // empty.
    value = std::monostate();
    if (index >= m_items.size()) {
        return kInvalidArgument;
    }
    const Item& item = m_items[index];
    switch (id) {
    case PropertyId::kPath: value = item.path; break;
    case PropertyId::kSize: value = item.size; break;
    case PropertyId::kAttributes: value = item.attributes; break;
    }
    return kOk;
}

Result InArchive::Extract(const uint32_t* indices, uint32_t count, bool test, ExtractCallback& callback)
{
    uint64_t total = 0;
    for (uint32_t i = 0; i < count; ++i) {
        // Indices must be in range and strictly ascending, since the pass goes through the headers
        // once, forward: {2, 5} is accepted, {5, 2} or {3, 3} gives kInvalidArgument before any
        // callback.
        if (indices[i] >= m_items.size() || (i > 0 && indices[i] <= indices[i - 1])) {
            return kInvalidArgument;
        }
        total += m_items[indices[i]].size;
    }
    Result result = callback.SetTotal(total);
    // SetTotal is called even for an empty selection, which then returns its result without
    // opening a pass.
    if (Failed(result) || count == 0) {
        return result;
    }
    if (m_stream == nullptr) {
        return kFail;
    }
    Reader reader(*m_stream);
    if (reader.Open() != ARCHIVE_OK) {
        return kFail;
    }
    const int32_t askMode = test ? kTest : kExtract;
    uint64_t completed = 0;
    uint32_t next = 0;
    // index counts headers in archive order; the loop ends once the last selected item is done,
    // without reading the rest of the archive.
    for (uint32_t index = 0; next < count; ++index) {
        struct archive_entry* entry = nullptr;
        const int header = archive_read_next_header(reader.Get(), &entry);
        // The archive ends, or cannot go on, before every selected item was reached.
        if (header == ARCHIVE_EOF || header < ARCHIVE_WARN) {
            return kFail;
        }
        // Unselected items are passed over; libarchive skips their unread data at the next header
        // call.
        if (index != indices[next]) {
            continue;
        }
        ++next;
        const Item& item = m_items[index];
        std::unique_ptr<OutStream> out;
        result = callback.GetStream(index, out, askMode);
        if (Failed(result)) {
            return result;
        }
        result = callback.PrepareOperation(askMode);
        if (Failed(result)) {
            return result;
        }
        int32_t operation = kOperationOk;
        if (IsFileData(item.attributes)) {
            uint64_t written = 0;
            for (;;) {
                const void* block = nullptr;
                size_t size = 0;
                la_int64_t offset = 0;
                const int read = archive_read_data_block(reader.Get(), &block, &size, &offset);
                if (read == ARCHIVE_EOF) {
                    break;
                }
                // A warning while reading data is as bad as an error: the bytes are not to be
                // trusted.
                if (read != ARCHIVE_OK || offset < 0 || static_cast<uint64_t>(offset) != written) {
                    // Blocks must follow each other with no gap: a first block at offset 4096
                    // while 0 bytes were written gives kDataError.
                    operation = read != ARCHIVE_OK ? OperationResultOf(reader.Get()) : kDataError;
                    break;
                }
                // With no stream the bytes are still counted toward written and completed; a write
                // failure ends the whole extraction.
                if (out != nullptr && size > 0) {
                    result = out->Write(block, static_cast<uint32_t>(size), nullptr);
                    if (Failed(result)) {
                        return result;
                    }
                }
                written += size;
                // completed runs across all selected items, so SetCompleted sees the whole call's
                // progress.
                completed += size;
                result = callback.SetCompleted(&completed);
                if (Failed(result)) {
                    return result;
                }
            }
            // Data that ends before, or runs past, the header's size still gives kDataError.
            if (operation == kOperationOk && written != item.size) {
                operation = kDataError;
            }
        }
        // The stream is released before SetOperationResult, as ExtractCallback states.
        out.reset();
        result = callback.SetOperationResult(operation);
        if (Failed(result)) {
            return result;
        }
    }
    return kOk;
}

}  // namespace ZEL::archive
