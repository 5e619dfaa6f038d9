#pragma once
// The directory region of a local asset store file ("ZEAD"): the first 65,536 bytes of the file,
// a header and an array of entries, each describing one asset's data region further on. Pure
// code over a view of those bytes: the caller maps the file, and logs what Check reports.
//
// The game client reads the store while the worker writes it, following the asset list (the
// header's head, each entry's next) and trusting an entry only once its bytes written equal its
// size. Those words therefore change only by 32-bit atomic exchanges on the view, in an order
// that is safe for such a reader: an entry is filled completely (bytes written 0) before an
// exchange of the head publishes it; bytes written rise to the size by an exchange only after the
// data is in place; an entry is unlinked, and its bytes written dropped to 0, before its other
// fields are cleared and its region can be reused. A reader must bound its walk of the list by
// the entry count: a relink in progress may show it a short cycle.
#include <cstddef>
#include <cstdint>
#include <string>

#include "zelstl/vector.h"

namespace ZEL {

// Header of a store file (20 bytes, little-endian).
struct WadHeader {
    uint8_t bytes[20];
    uint32_t GetMagic() const { return Load32(0); }
    uint16_t GetMajorVersion() const { return Load16(4); }
    uint16_t GetMinorVersion() const { return Load16(6); }
    uint32_t GetDirectoryOffset() const { return Load32(8); }
    uint32_t GetEntryCount() const { return Load32(12); }
    // 1-based index of the newest listed entry, 0 for an empty list (an atomic load). Only the
    // low 16 bits are an index.
    uint32_t GetHead() const;

private:
    uint16_t Load16(size_t at) const;
    uint32_t Load32(size_t at) const;
};

// One directory entry (44 bytes, little-endian): an asset's data region and its state.
struct WadEntry {
    uint8_t bytes[44];
    uint64_t GetAssetId() const;
    uint32_t GetDataOffset() const { return Load32(8); }  // 0: a free entry
    uint32_t GetSize() const { return Load32(12); }
    // How many bytes of the region are in place (an atomic load); equal to the size when the
    // asset is complete.
    uint32_t GetBytesWritten() const;
    uint16_t GetNext() const;  // 1-based index of the next listed entry, 0 at the end
    uint16_t GetFlags() const;
    uint8_t GetCompression() const { return static_cast<uint8_t>(GetFlags() & 0x0F); }
    const uint8_t* GetSha1() const { return bytes + 24; }  // of the region's bytes as stored
    bool IsUsed() const { return GetDataOffset() != 0; }
    bool IsComplete() const { return IsUsed() && GetBytesWritten() == GetSize(); }

    // Publishes how many bytes are in place, by a 32-bit atomic exchange: the producer calls it
    // only after every data write it counts has completed.
    void PublishBytesWritten(uint32_t bytesWritten);

private:
    uint32_t Load32(size_t at) const;
};

class WadDirectory {
public:
    static constexpr uint32_t kMagic = 0x4441455A;  // "ZEAD" read as a little-endian word
    static constexpr uint16_t kMajorVersion = 1;
    static constexpr uint32_t kRegionSize = 65536;  // mapped; data regions start here
    static constexpr uint32_t kHeaderSize = sizeof(WadHeader);
    static constexpr uint32_t kEntrySize = sizeof(WadEntry);
    static constexpr uint32_t kCreatedEntryCount = (kRegionSize - kHeaderSize) / kEntrySize;  // 1,489
    // A region is appended to a file only while the file end stays at or below this.
    static constexpr uint32_t kMaxFileEnd = 153600000;
    // The faults reported for a directory that cannot be read in place: one that reaches past
    // the mapped region or into the header (the access fault reading or writing it would
    // raise), and one whose shared words are not 32-bit aligned (the misalignment fault of the
    // atomic exchanges).
    static constexpr uint32_t kAccessFault = 0xC0000005;
    static constexpr uint32_t kMisalignmentFault = 0x80000002;
    static constexpr uint32_t kNoEntry = 0xFFFFFFFF;

    // One line for the log, in the order found.
    struct Message {
        int32_t level;
        int32_t code;
        int32_t systemError;
        std::string text;
    };

    struct CheckResult {
        bool valid = false;
        uint32_t listRebuilds = 0;    // asset-list rebuilds done as repairs
        uint32_t clearedEntries = 0;  // entries invalidated as repairs
        zel::vector<Message> messages;
    };

    // A view of kRegionSize bytes; the directory is read and changed in place.
    explicit WadDirectory(uint8_t* view) : m_view(view) {}

    // Writes the header of a new file into a zeroed region: "ZEAD", 1.0, directory at 20,
    // 1,489 entries, empty list.
    static void InitializeCreated(uint8_t* view);

    // Checks magic, header, asset list and entries against the file's size, in that order, each
    // only when the previous ones passed. With `writable`, a broken list is rebuilt and broken
    // entries are invalidated and the file stays valid; otherwise any such fault makes the file
    // invalid and nothing is changed. `path` names the file in the messages.
    CheckResult Check(const std::string& path, uint64_t fileSize, bool writable);

    const WadHeader& GetHeader() const { return *reinterpret_cast<const WadHeader*>(m_view); }
    // Valid only after a passed check, or for a created file.
    uint32_t GetEntryCount() const { return GetHeader().GetEntryCount(); }
    WadEntry& GetEntry(uint32_t index) const;  // 0-based
    uint32_t IndexOf(const WadEntry& entry) const;
    uint32_t CountUsed() const;
    // The free entry with the lowest index, or kNoEntry.
    uint32_t FindFreeEntry() const;

    // Fills a free entry (bytes written 0; the flag bits above the compression keep their
    // value) and puts it at the head of the asset list: its next takes the head, then the head
    // is exchanged for its 1-based index.
    void Place(uint32_t index, uint64_t assetId, uint32_t dataOffset, uint32_t size, uint8_t compression,
               const uint8_t* sha1);
    // Takes the entry off the asset list (nothing to do when it is not on it) and sets all 44
    // bytes to 0: bytes written first, the rest after.
    void Clear(uint32_t index);
    // Relinks every used entry in index order (each one's next = the previous used index) and
    // makes the highest the head; returns the number of used entries.
    uint32_t Rebuild();

    // 0-based indices of the used entries by data offset, ascending (ties by index).
    zel::vector<uint32_t> SortedUsedEntries() const;

    // The gaps between the used entries' regions from kRegionSize up to the file end, in
    // ascending order: gap(offset, size).
    template <class Gap>
    void ForEachGap(uint32_t fileEnd, Gap&& gap) const
    {
        uint64_t position = kRegionSize;
        for (uint32_t index : SortedUsedEntries()) {
            const WadEntry& entry = GetEntry(index);
            if (entry.GetDataOffset() > position)
                gap(static_cast<uint32_t>(position), static_cast<uint32_t>(entry.GetDataOffset() - position));
            const uint64_t end = static_cast<uint64_t>(entry.GetDataOffset()) + entry.GetSize();
            if (end > position)
                position = end;
        }
        if (fileEnd > position)
            gap(static_cast<uint32_t>(position), static_cast<uint32_t>(fileEnd - position));
    }

private:
    WadHeader& Header() const { return *reinterpret_cast<WadHeader*>(m_view); }
    void Unlink(uint32_t index);
    bool CheckList(const std::string& path, CheckResult& result) const;
    bool CheckEntries(const std::string& path, uint64_t fileSize, bool writable, CheckResult& result);
    void RebuildAsRepair(const std::string& path, CheckResult& result);

    uint8_t* m_view;
};

}  // namespace ZEL
