/*
 * Reads, changes and checks the asset directory of a WAD file mapped in memory and shared with the
 * game client. The header's head word and each entry's next field form a singly linked list of
 * used entries; links are 1-based entry indices, and 0 ends the list. An entry's next index is the
 * low 16 bits of a word whose high 16 bits are flags. Place, Unlink and Clear change the list and
 * the shared words only through atomic exchanges. Check validates the header, then the list, then
 * each entry's data region, and when writable it clears bad entries and relinks the list.
 */
#include "cinder/cinderui/streaming/WadDirectory.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>

#include "log/Logger.h"
#include "text/FormatText.h"

namespace ZEL {

namespace {

// Offsets of the shared words: the head in the header; bytes written and the word of next and
// flags in an entry. All are 32-bit aligned in a directory at a 4-aligned offset.
constexpr size_t kHeadOffset = 16;
// Layout of an entry: asset id at bytes 0 to 7, data offset at 8, size at 12, bytes written at 16,
// the next and flags word at 20, and the 20-byte SHA-1 at 24.
constexpr size_t kBytesWrittenOffset = 16;
constexpr size_t kNextWordOffset = 20;

// Little-endian, assembled byte by byte, so it needs no alignment; used for the fields that are
// not shared words.
uint32_t Load32At(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

void Store32At(uint8_t* p, uint32_t value)
{
    p[0] = static_cast<uint8_t>(value);
    p[1] = static_cast<uint8_t>(value >> 8);
    p[2] = static_cast<uint8_t>(value >> 16);
    p[3] = static_cast<uint8_t>(value >> 24);
}

// The shared words are little-endian in the file; on a little-endian machine the word in memory
// is the value.
static_assert(std::endian::native == std::endian::little, "the store's shared words are exchanged in place");

// Treats 4 bytes of the view as one atomic word; this relies on the 4-byte alignment that Check
// demands of the directory offset.
std::atomic_ref<uint32_t> SharedWord(const uint8_t* p)
{
    return std::atomic_ref<uint32_t>(*reinterpret_cast<uint32_t*>(const_cast<uint8_t*>(p)));
}

uint32_t AtomicLoad(const uint8_t* p)
{
    return SharedWord(p).load(std::memory_order_acquire);
}

// Every store to a shared word is an exchange with release ordering, so a reader that loads it
// with acquire also sees the writes made before it.
uint32_t AtomicExchange(uint8_t* p, uint32_t value)
{
    return SharedWord(p).exchange(value, std::memory_order_acq_rel);
}

}  // namespace

uint16_t WadHeader::Load16(size_t at) const
{
    // Little-endian 16-bit field, low byte first.
    return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

uint32_t WadHeader::Load32(size_t at) const
{
    return Load32At(bytes + at);
}

uint32_t WadHeader::GetHead() const
{
    return AtomicLoad(bytes + kHeadOffset);
}

uint64_t WadEntry::GetAssetId() const
{
    // The low half of the id is at byte 0 and the high half at byte 4.
    return static_cast<uint64_t>(Load32(0)) | static_cast<uint64_t>(Load32(4)) << 32;
}

uint32_t WadEntry::Load32(size_t at) const
{
    return Load32At(bytes + at);
}

uint32_t WadEntry::GetBytesWritten() const
{
    return AtomicLoad(bytes + kBytesWrittenOffset);
}

uint16_t WadEntry::GetNext() const
{
    // The next index and the flags come from one atomic load, so a single read never mixes two
    // versions of the word.
    return static_cast<uint16_t>(AtomicLoad(bytes + kNextWordOffset) & 0xFFFF);
}

uint16_t WadEntry::GetFlags() const
{
    return static_cast<uint16_t>(AtomicLoad(bytes + kNextWordOffset) >> 16);
}

void WadEntry::PublishBytesWritten(uint32_t bytesWritten)
{
    // Release ordering: data written to the asset's region before this call is visible to a reader
    // that sees the new count through an acquire load.
    AtomicExchange(bytes + kBytesWrittenOffset, bytesWritten);
}

void WadDirectory::InitializeCreated(uint8_t* view)
{
    // A new directory: magic, major version at byte 4, directory offset at 8 set to kHeaderSize so
    // entries follow the header directly, and the entry count at 12.
    Store32At(view, kMagic);
    view[4] = static_cast<uint8_t>(kMajorVersion);
    view[5] = 0;
    view[6] = 0;
    view[7] = 0;
    Store32At(view + 8, kHeaderSize);
    Store32At(view + 12, kCreatedEntryCount);
    // Head 0 is an empty list; the entry bytes are left as they are in the view.
    AtomicExchange(view + kHeadOffset, 0);
}

WadEntry& WadDirectory::GetEntry(uint32_t index) const
{
    // Entries are indexed from 0 here, while the list's links name entry i as i+1.
    return *reinterpret_cast<WadEntry*>(m_view + GetHeader().GetDirectoryOffset() +
                                        static_cast<size_t>(index) * kEntrySize);
}

uint32_t WadDirectory::IndexOf(const WadEntry& entry) const
{
    const uint8_t* first = m_view + GetHeader().GetDirectoryOffset();
    // The inverse of GetEntry; the entry must lie inside this directory.
    return static_cast<uint32_t>((entry.bytes - first) / kEntrySize);
}

uint32_t WadDirectory::CountUsed() const
{
    uint32_t used = 0;
    const uint32_t count = GetEntryCount();
    for (uint32_t i = 0; i < count; ++i)
        used += GetEntry(i).IsUsed() ? 1 : 0;
    return used;
}

uint32_t WadDirectory::FindFreeEntry() const
{
    const uint32_t count = GetEntryCount();
    for (uint32_t i = 0; i < count; ++i)
        if (!GetEntry(i).IsUsed())
            return i;
    // kNoEntry means every slot is in use.
    return kNoEntry;
}

zel::vector<uint32_t> WadDirectory::SortedUsedEntries() const
{
    zel::vector<uint32_t> used;
    const uint32_t count = GetEntryCount();
    for (uint32_t i = 0; i < count; ++i)
        if (GetEntry(i).IsUsed())
            used.push_back(i);
    // Stable, so entries with equal offsets keep index order; CheckEntries relies on this
    // data-offset order to find overlaps.
    std::stable_sort(used.begin(), used.end(), [this](uint32_t a, uint32_t b) {
        return GetEntry(a).GetDataOffset() < GetEntry(b).GetDataOffset();
    });
    return used;
}

void WadDirectory::Place(uint32_t index, uint64_t assetId, uint32_t dataOffset, uint32_t size, uint8_t compression,
                         const uint8_t* sha1)
{
    WadEntry& entry = GetEntry(index);
    uint8_t* bytes = entry.bytes;
    // Not yet reachable from the head: the fields may be written in any order, bytes written
    // being 0 before anything else shows.
    AtomicExchange(bytes + kBytesWrittenOffset, 0);
    Store32At(bytes, static_cast<uint32_t>(assetId));
    Store32At(bytes + 4, static_cast<uint32_t>(assetId >> 32));
    Store32At(bytes + 8, dataOffset);
    Store32At(bytes + 12, size);
    std::memcpy(bytes + 24, sha1, 20);
    // The entry is pushed at the front: its next is the current head.
    const uint32_t head = GetHeader().GetHead();
    // Only the low 4 flag bits take the compression; old flags 0x0123 with compression 5 give
    // 0x0125.
    const uint16_t flags = static_cast<uint16_t>((entry.GetFlags() & 0xFFF0) | (compression & 0x0F));
    AtomicExchange(bytes + kNextWordOffset, (head & 0xFFFF) | static_cast<uint32_t>(flags) << 16);
    // Publication: the entry is complete in memory before the head names it.
    AtomicExchange(Header().bytes + kHeadOffset, index + 1);
}

void WadDirectory::Unlink(uint32_t index)
{
    const uint32_t count = GetEntryCount();
    // The 1-based link value that names this entry.
    const uint32_t target = index + 1;
    WadEntry& entry = GetEntry(index);
    const uint32_t next = entry.GetNext();
    uint32_t head = GetHeader().GetHead() & 0xFFFF;
    // The entry is first in the list, so the head takes its successor.
    if (head == target) {
        AtomicExchange(Header().bytes + kHeadOffset, next);
        return;
    }
    // Walk at most `count` steps: a damaged list may loop.
    uint32_t current = head;
    for (uint32_t steps = 0; current != 0 && current <= count && steps < count; ++steps) {
        WadEntry& previous = GetEntry(current - 1);
        const uint32_t word = AtomicLoad(previous.bytes + kNextWordOffset);
        if ((word & 0xFFFF) == target) {
            // The predecessor keeps its flags and now skips the entry. If the entry is never
            // found, nothing changes.
            AtomicExchange(previous.bytes + kNextWordOffset, (word & 0xFFFF0000) | next);
            return;
        }
        current = word & 0xFFFF;
    }
}

void WadDirectory::Clear(uint32_t index)
{
    // Unlinked first, so no reader following the list reaches the entry while its fields are
    // zeroed.
    Unlink(index);
    uint8_t* bytes = GetEntry(index).bytes;
    AtomicExchange(bytes + kBytesWrittenOffset, 0);
    AtomicExchange(bytes + kNextWordOffset, 0);
    // Bytes 0 to 15 are the id, offset and size; the digest follows at 24.
    std::memset(bytes, 0, kBytesWrittenOffset);
    std::memset(bytes + 24, 0, 20);
}

// Relinks every used entry and ignores the old links, keeping each entry's flags. Walking upward,
// each entry's next names the previous used entry, and the head is written last. For used entries
// 0, 2 and 5 the head becomes 6, with 6→3→1→0. Returns the number of used entries.
uint32_t WadDirectory::Rebuild()
{
    const uint32_t count = GetEntryCount();
    uint32_t previous = 0;
    uint32_t used = 0;
    for (uint32_t i = 0; i < count; ++i) {
        WadEntry& entry = GetEntry(i);
        if (!entry.IsUsed())
            continue;
        const uint32_t word = AtomicLoad(entry.bytes + kNextWordOffset);
        AtomicExchange(entry.bytes + kNextWordOffset, (word & 0xFFFF0000) | previous);
        previous = i + 1;
        ++used;
    }
    AtomicExchange(Header().bytes + kHeadOffset, previous);
    return used;
}

WadDirectory::CheckResult WadDirectory::Check(const std::string& path, uint64_t fileSize, bool writable)
{
    CheckResult result;
    const WadHeader& header = GetHeader();
    // Wrong magic returns the default result with no message.
    if (header.GetMagic() != kMagic)
        return result;
    const uint16_t major = header.GetMajorVersion();
    const uint32_t count = header.GetEntryCount();
    const uint32_t directory = header.GetDirectoryOffset();
    // Only a newer major version is rejected; older ones go on to the checks below.
    if (major > kMajorVersion) {
        result.messages.push_back(
            {LogLevelError, 3121, major,
             FormatTextString("WAD file {0} is of an unsupported version {1}.{2}. Only WAD files up to version {3}.* "
                              "are supported.",
                              path, major, header.GetMinorVersion(), kMajorVersion)});
        return result;
    }
    // A quick bound before the exact end check: more entries than could fit in the file fails at
    // once.
    if (count > fileSize / kEntrySize) {
        result.messages.push_back(
            {LogLevelError, 3122, static_cast<int32_t>(count),
             FormatTextString("Asset directory in WAD file {0} is corrupt. Invalid number of entries: {1}.", path,
                              count)});
        return result;
    }
    // Computed in 64 bits, so a large offset plus the directory size cannot wrap.
    const uint64_t directoryEnd = static_cast<uint64_t>(directory) + static_cast<uint64_t>(count) * kEntrySize;
    if (directory >= fileSize || directoryEnd > fileSize) {
        result.messages.push_back(
            {LogLevelError, 3123, static_cast<int32_t>(count),
             FormatTextString(
                 "Asset directory in WAD file {0} is corrupt. Directory end is at offset {1} but file is only {2} "
                 "bytes long.",
                 path, directoryEnd, fileSize)});
        return result;
    }
    // Only the directory region is mapped: a directory that reaches past it, or into the header,
    // cannot be read or changed in place, and the shared words must be aligned for the atomic
    // exchanges that the game client relies on.
    uint32_t fault = 0;
    if (directory < kHeaderSize || directoryEnd > kRegionSize)
        fault = kAccessFault;
    else if (directory % 4 != 0)
        fault = kMisalignmentFault;
    if (fault != 0) {
        result.messages.push_back(
            {LogLevelError, 3120, static_cast<int32_t>(fault),
             FormatTextString("Exception {0:X8} thrown while checking WAD file {1}.", fault, path)});
        return result;
    }

    // A broken list is relinked only when writable; read-only returns before valid is set.
    if (!CheckList(path, result)) {
        if (!writable)
            return result;
        RebuildAsRepair(path, result);
    }
    result.valid = CheckEntries(path, fileSize, writable, result);
    return result;
}

bool WadDirectory::CheckList(const std::string& path, CheckResult& result) const
{
    const uint32_t count = GetEntryCount();
    const uint32_t used = CountUsed();
    // Only the low 16 bits of the head word are a link.
    const uint32_t head = GetHeader().GetHead() & 0xFFFF;
    auto warn = [&](std::string text) { result.messages.push_back({LogLevelWarning, 0, 0, std::move(text)}); };
    if (head > count) {
        warn(FormatTextString("Asset linked list in WAD file {0} is corrupt. Head points to invalid index {1}.", path,
                              head));
        return false;
    }
    zel::vector<uint8_t> visited;
    // Sized count+1 because links are 1-based; slot 0 stays unused.
    visited.resize(count + 1);
    uint32_t reached = 0;
    // Each step marks a new index, because a revisit is caught as a loop, so the walk ends after
    // at most count steps.
    for (uint32_t index = head; index != 0;) {
        visited[index] = 1;
        ++reached;
        const WadEntry& entry = GetEntry(index - 1);
        // An index that the list reaches must be a used entry.
        if (!entry.IsUsed()) {
            warn(FormatTextString("Asset linked list in WAD file {0} is corrupt. Entry at index {1} is invalid.", path,
                                  index));
            return false;
        }
        const uint32_t next = entry.GetNext();
        if (next > count) {
            warn(
                FormatTextString("Asset linked list in WAD file {0} is corrupt. Entry at index {1} points to invalid "
                                 "index {2}.",
                                 path, index, next));
            return false;
        }
        if (next != 0 && visited[next] != 0) {
            warn(FormatTextString("Asset linked list in WAD file {0} is corrupt. Loop detected at index {1}.", path,
                                  next));
            return false;
        }
        index = next;
    }
    // Every used entry must be on the list: with 5 used entries and 4 reached, the list is
    // corrupt.
    if (reached != used) {
        warn(
            FormatTextString("Asset linked list in WAD file {0} is corrupt. Only {1} of {2} valid entries are "
                             "reachable.",
                             path, reached, used));
        return false;
    }
    return true;
}

bool WadDirectory::CheckEntries(const std::string& path, uint64_t fileSize, bool writable, CheckResult& result)
{
    bool anyFailed = false;
    // Data must start past the mapped region. For entries at R+0 (size 100), R+50 and R+100, the
    // second overlaps and is cleared, while the third passes against end R+100.
    uint64_t previousEnd = kRegionSize;
    for (uint32_t index : SortedUsedEntries()) {
        const WadEntry& entry = GetEntry(index);
        const uint32_t offset = entry.GetDataOffset();
        const uint32_t size = entry.GetSize();
        const uint32_t written = entry.GetBytesWritten();
        // 64 bits: a region whose end would wrap past 4 GiB must not pass as inside the file.
        const uint64_t end = static_cast<uint64_t>(offset) + size;
        std::string text;
        // The tests are ordered, and the first one that fails supplies the message.
        if (offset < kRegionSize)
            text = FormatTextString("Asset entry {0} in WAD file {1} is corrupt. Invalid asset offset {2}.", index,
                                    path, offset);
        else if (written > size)
            text = FormatTextString(
                "Asset entry {0} in WAD file {1} is corrupt. Asset at offset {2} has current size "
                "{3} which is larger than size {4}.",
                index, path, offset, written, size);
        else if (size == 0)
            text = FormatTextString("Asset entry {0} in WAD file {1} is corrupt. Asset at offset {2} has size zero.",
                                    index, path, offset);
        else if (end > fileSize)
            text = FormatTextString(
                "Asset entry {0} in WAD file {1} is corrupt. Asset at offset {2} and size {3} has "
                "truncated data.",
                index, path, offset, size);
        else if (offset < previousEnd)
            text = FormatTextString(
                "Asset entry {0} in WAD file {1} is corrupt. Asset at offset {2} overlaps another "
                "asset.",
                index, path, offset);
        if (text.empty()) {
            // Only an entry that stays moves the end on: a failed one is cleared, and a later
            // entry that overlaps a kept region must fail even when it lies past the failed one.
            previousEnd = std::max(previousEnd, end);
            continue;
        }
        anyFailed = true;
        result.messages.push_back({LogLevelWarning, 0, 0, std::move(text)});
        // Read-only, a bad entry is only reported; writable, it is also cleared and counted.
        if (writable) {
            result.messages.push_back(
                {LogLevelInfo, 0, 0, FormatTextString("Invalidating asset entry {0} in WAD file {1}.", index, path)});
            Clear(index);
            ++result.clearedEntries;
        }
    }
    if (!anyFailed)
        return true;
    // After clearing, the remaining entries all passed, so the directory counts as valid once
    // relinked.
    if (!writable)
        return false;
    RebuildAsRepair(path, result);
    return true;
}

void WadDirectory::RebuildAsRepair(const std::string& path, CheckResult& result)
{
    // Logs, relinks the list and counts the rebuild in the result.
    result.messages.push_back(
        {LogLevelInfo, 0, 0, FormatTextString("Rebuilding asset linked list in WAD file {0}.", path)});
    Rebuild();
    ++result.listRebuilds;
}

}  // namespace ZEL
