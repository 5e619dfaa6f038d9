#pragma once
// One open store file "assets.NNN" of the local asset store: its path, the directory region
// mapped in place (shared with the game client, which reads the same file), the file end up to
// which regions have been handed out, and the handle on which asset data is read and written
// at explicit offsets. Owned by the store's file list; opened and closed by the store.
#include <cstddef>
#include <cstdint>
#include <string>

#include "cinder/cinderui/streaming/WadDirectory.h"
#include "os/OwnedHandle.h"

namespace ZEL {

class WadFile {
public:
    WadFile() = default;
    ~WadFile();
    WadFile(const WadFile&) = delete;
    WadFile& operator=(const WadFile&) = delete;

    // Unmaps the directory and closes the file (each only when open).
    void Close();

    WadDirectory GetDirectory() const { return WadDirectory(static_cast<uint8_t*>(view)); }

    // Data regions are read and written at explicit offsets of the file, never through the
    // view: any thread may do so at once on places the store handed out. Errors are errno
    // values; a read that meets the end of the file gives fewer bytes in `done`.
    [[nodiscard]] bool ReadAt(uint64_t offset, void* buffer, size_t count, size_t& done, int* error = nullptr) const;
    [[nodiscard]] bool WriteAt(uint64_t offset, const void* data, size_t count, int* error = nullptr) const;

    std::string path;
    uint32_t usedEntries = 0;  // entries with a data offset
    // The byte after the last region handed out: the file size found at opening, then grows as
    // regions are appended (the file grows with it, before their data is written).
    uint32_t fileEnd = 0;
    os::OwnedHandle file;
    void* view = nullptr;  // the first WadDirectory::kRegionSize bytes, shared
    uint32_t order = 0;    // fixed order between files in the free-space set
};

}  // namespace ZEL
