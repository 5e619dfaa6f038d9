#pragma once
// Writes a ZIP archive (PKWARE application note; data deflated as RFC 1951 raw deflate) onto a
// ZipOutput: entries from ZipSources and folder entries, then the central directory. Pure code:
// it opens no file and looks at no clock; ZipApi.h puts the handle interface, files and the
// clock around it.
//
// Errors: a failed write of the archive is sticky (the entry returns kZipWriteError, every
// later add kZipPreviousError). A failed compressor (kZipWriteError) or a source that cannot
// be read to its end (kZipReadError) drops only its own entry: its bytes stay in the output,
// it is not listed in the central directory, and later entries can still be added.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "archive/zip/DosTime.h"
#include "archive/zip/ZipOutput.h"
#include "archive/zip/ZipResult.h"
#include "archive/zip/ZipSource.h"

namespace ZEL {

// When a folder entry is added: the time as a Unix time and as local calendar fields.
struct ZipFolderTime {
    int64_t unixTime = 0;
    DosDateTime local;
};

// Allocation of the compressor's state (zlib's zalloc/zfree); null means zlib's own.
struct ZipCompressorAllocator {
    void* (*alloc)(void* opaque, unsigned items, unsigned size) = nullptr;
    void (*free)(void* opaque, void* address) = nullptr;
    void* opaque = nullptr;
};

class ZipArchiveWriter {
public:
    // The longest entry name, in UTF-8 bytes.
    static constexpr size_t kMaxNameBytes = 260;
    // Data is read, compressed and written in pieces of this size.
    static constexpr size_t kPieceSize = 16384;

    explicit ZipArchiveWriter(ZipOutput& output, ZipCompressorAllocator allocator = ZipCompressorAllocator());
    ~ZipArchiveWriter();
    ZipArchiveWriter(const ZipArchiveWriter&) = delete;
    ZipArchiveWriter& operator=(const ZipArchiveWriter&) = delete;

    // Adds the source's whole data under the name ("\" becomes "/"); deflated unless the name
    // ends in one of the stored extensions (IsStoredName).
    uint32_t Add(const std::u16string& name, ZipSource& source);
    // Adds a folder entry (a "/" is appended when the name has none).
    uint32_t AddFolder(const std::u16string& name, const ZipFolderTime& now);
    // Writes the central directory and the end record. kZipWriteError when a write fails (the
    // end record is then not written); kZipEnded when already closed.
    uint32_t Close();

    bool IsClosed() const { return m_closed; }
    bool HasFailed() const { return m_failed; }
    size_t GetEntryCount() const { return m_entries.size(); }

    // True for names whose part from the last "." is, in any letter case, ".z", ".zip",
    // ".zoo", ".arc", ".lzh", ".arj", ".gz" or ".tgz": already compressed, so stored.
    static bool IsStoredName(std::string_view name);
    // The name as recorded: "\" replaced by "/", UTF-8, a trailing "/" for a folder. Empty
    // when the name is empty or longer than kMaxNameBytes.
    static std::string RecordedName(const std::u16string& name, bool folder);

private:
    struct Entry {
        std::string name;
        uint16_t flags = 0;
        uint16_t method = 0;
        DosDateTime modified;
        uint32_t crc = 0;
        uint32_t compressedSize = 0;
        uint32_t size = 0;
        uint16_t internalAttributes = 0;
        uint32_t externalAttributes = 0;
        uint32_t offset = 0;
        int64_t modifyTime = 0;
        int64_t accessTime = 0;
        int64_t creationTime = 0;
    };
    struct Compressor;

    uint32_t AddEntry(const std::u16string& name, ZipSource* source, const ZipFolderTime* folderTime);
    // Writes at the end of the archive; a failure makes the writer fail for good.
    bool Append(const void* data, size_t size);
    bool WriteLocalHeader(const Entry& entry, uint64_t at, bool final);
    uint32_t CopyStored(ZipSource& source, Entry& entry);
    uint32_t CopyDeflated(ZipSource& source, Entry& entry);
    uint32_t Fail();

    ZipOutput& m_output;
    uint64_t m_position;
    bool m_closed = false;
    bool m_failed = false;
    std::vector<Entry> m_entries;
    std::unique_ptr<Compressor> m_compressor;
    std::vector<uint8_t> m_in;
    std::vector<uint8_t> m_out;
};

}  // namespace ZEL
