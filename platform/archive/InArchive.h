#pragma once
// A 7z archive opened for reading, on libarchive: the items are listed once at opening (path,
// size, attributes), and Extract streams the selected ones out through an ExtractCallback.
// The archive keeps its input stream for as long as it lives. One thread at a time.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "archive/ArchiveTypes.h"
#include "archive/ExtractCallback.h"
#include "archive/InStream.h"

namespace ZEL::archive {

class InArchive {
public:
    InArchive();
    ~InArchive();
    InArchive(const InArchive&) = delete;
    InArchive& operator=(const InArchive&) = delete;

    // Reads the archive's item list from the stream (from its start). kFalse when the stream
    // holds no 7z archive, kFail when it is damaged. The stream is kept either way.
    Result Open(std::shared_ptr<InStream> stream);
    uint32_t GetNumberOfItems() const { return static_cast<uint32_t>(m_items.size()); }
    // kPath (a string), kSize (u64), kAttributes (u32). kInvalidArgument for an index out of
    // range; an empty value for an unknown property.
    Result GetProperty(uint32_t index, PropertyId id, Property& value) const;
    // Extracts the items at `indices` (ascending, no repeats) in archive order. An item whose
    // bytes cannot be read whole and unchanged gets a non-zero operation result (data error,
    // CRC error, unsupported method); a failure result of a callback or of an output stream
    // ends the call with it. `test` asks for kTest streams instead.
    Result Extract(const uint32_t* indices, uint32_t count, bool test, ExtractCallback& callback);

    // Attributes of a libarchive entry's mode and Windows attributes: directories, links and
    // device entries carry their own bit; a file without write permission is read-only, and a
    // file carries its POSIX permission bits in the high 16 bits (kAttributeUnixExtension).
    static uint32_t AttributesFromMode(uint32_t mode);

private:
    struct Item {
        std::u16string path;
        uint64_t size = 0;
        uint32_t attributes = kAttributeNormal;
    };
    class Reader;

    std::shared_ptr<InStream> m_stream;
    std::vector<Item> m_items;
};

}  // namespace ZEL::archive
