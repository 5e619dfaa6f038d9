#pragma once
// How the stand-in game client reads one local asset store file: its own code, apart from the
// worker's store, as the game reads it while the worker writes it. The directory region is
// mapped read-only and shared; the list head and each entry's bytes written (and next/flags
// word) are read with 32-bit atomic loads; a walk of the list is bounded by the entry count;
// asset bytes are read from the file at their offsets.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "os/OwnedHandle.h"

namespace ZEL::test {

// The fields of an entry as seen at one moment.
struct StoreEntryView {
    uint64_t id = 0;
    uint32_t offset = 0;
    uint32_t size = 0;
    uint32_t written = 0;
    uint16_t flags = 0;
    uint8_t sha1[20] = {};

    bool IsComplete() const { return offset != 0 && size != 0 && written == size; }
    uint8_t Compression() const { return static_cast<uint8_t>(flags & 0x0F); }
    bool operator==(const StoreEntryView& other) const;
};

class StandInStoreFile {
public:
    static constexpr uint32_t kRegion = 65536;

    StandInStoreFile() = default;
    ~StandInStoreFile() { Close(); }
    StandInStoreFile(const StandInStoreFile&) = delete;
    StandInStoreFile& operator=(const StandInStoreFile&) = delete;

    // False when the file is missing, has no directory region yet or is not a store file.
    bool Open(const std::string& path);
    void Close();

    // Every listed entry, from the head, as seen when it is reached. The visitor returns false to
    // stop the walk. The entry's current fields can be seen again with Look(index).
    void ForEachEntry(const std::function<bool(uint32_t index, const StoreEntryView& entry)>& visit) const;
    StoreEntryView Look(uint32_t index) const;
    // Reads `size` bytes at `offset` of the file; false when fewer came.
    bool Read(uint32_t offset, uint32_t size, std::vector<uint8_t>& bytes) const;

    // The store files "assets.NNN" of a folder, in name order.
    static std::vector<std::string> List(const std::string& folder);
    // The SHA-1 of the bytes (20 bytes).
    static void Sha1(const std::vector<uint8_t>& bytes, uint8_t digest[20]);

private:
    os::OwnedHandle m_file;
    const uint8_t* m_view = nullptr;
    uint32_t m_directory = 0;
    uint32_t m_count = 0;
};

}  // namespace ZEL::test
