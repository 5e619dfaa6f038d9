/*
 * Reads one asset store file through a read-only shared mapping of its first 65536 bytes. Open
 * checks the header: the "ZEAD" tag, the directory offset at byte 8 and the entry count at byte
 * 12. ForEachEntry then walks the entry list from the head word at byte 16, and each entry's
 * 44-byte slot is decoded by Look. Asset bytes are read from the file itself by Read. Look and
 * Read need a successful Open.
 */
#include "support/StandInStoreFile.h"

#include <openssl/evp.h>

#include <atomic>
#include <cstring>

#include "os/File.h"
#include "os/FileAccess.h"
#include "os/SharedFile.h"

namespace ZEL::test {
namespace {

// Little-endian whatever the host order: bytes 01 02 00 00 give 0x201.
uint32_t Plain32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// An acquire load of a 4-aligned word, used for the words that change while the file is mapped.
uint32_t Shared32(const uint8_t* p)
{
    return std::atomic_ref<uint32_t>(*reinterpret_cast<uint32_t*>(const_cast<uint8_t*>(p)))
        .load(std::memory_order_acquire);
}

}  // namespace

bool StoreEntryView::operator==(const StoreEntryView& other) const
{
    return id == other.id && offset == other.offset && size == other.size && written == other.written &&
           std::memcmp(sha1, other.sha1, 20) == 0;
}

bool StandInStoreFile::Open(const std::string& path)
{
    // Closing first releases any earlier mapping before a reopen.
    Close();
    m_file.reset(os::OpenSharedFile(path.c_str(), false));
    if (!m_file)
        return false;
    uint64_t size = 0;
    // A file being created may not have its directory region yet.
    if (!os::GetFileSize(m_file.get(), size) || size < kRegion) {
        Close();
        return false;
    }
    m_view = static_cast<const uint8_t*>(os::MapFileShared(m_file.get(), kRegion, false));
    if (m_view == nullptr) {
        Close();
        return false;
    }
    m_directory = Plain32(m_view + 8);
    m_count = Plain32(m_view + 12);
    // The offset must be at least 20, past the header words, and a multiple of 4, which keeps the
    // atomic words aligned. Every slot must lie inside the mapping, summed in 64 bits. With offset
    // 20 and 1000 entries the end is 44020, which passes.
    if (std::memcmp(m_view, "ZEAD", 4) != 0 || m_directory < 20 || m_directory % 4 != 0 ||
        static_cast<uint64_t>(m_directory) + static_cast<uint64_t>(m_count) * 44 > kRegion) {
        Close();
        return false;
    }
    return true;
}

void StandInStoreFile::Close()
{
    if (m_view != nullptr)
        os::UnmapFileShared(const_cast<uint8_t*>(m_view), kRegion);
    m_view = nullptr;
    m_file.reset();
    m_count = 0;
}

StoreEntryView StandInStoreFile::Look(uint32_t index) const
{
    // Indexes start at 1 and are not range-checked, so the caller must pass 1..count.
    const uint8_t* entry = m_view + m_directory + static_cast<size_t>(index - 1) * 44;
    StoreEntryView seen;
    // Bytes written is loaded first, with acquire ordering, before the plain fields are read.
    seen.written = Shared32(entry + 16);
    seen.flags = static_cast<uint16_t>(Shared32(entry + 20) >> 16);
    seen.id = Plain32(entry) | static_cast<uint64_t>(Plain32(entry + 4)) << 32;
    seen.offset = Plain32(entry + 8);
    seen.size = Plain32(entry + 12);
    std::memcpy(seen.sha1, entry + 24, 20);
    return seen;
}

void StandInStoreFile::ForEachEntry(const std::function<bool(uint32_t, const StoreEntryView&)>& visit) const
{
    // An unopened file visits nothing.
    if (m_view == nullptr)
        return;
    uint32_t index = Shared32(m_view + 16) & 0xFFFF;
    // Index 0 ends the list. An index above the count stops a bad link, and the step limit stops a
    // cycle: with count 3, the list 1→2→1 gets at most 3 visits.
    for (uint32_t steps = 0; index != 0 && index <= m_count && steps < m_count; ++steps) {
        const uint8_t* entry = m_view + m_directory + static_cast<size_t>(index - 1) * 44;
        // The link is taken before the visitor runs, so the walk follows the link seen at this
        // moment.
        const uint32_t next = Shared32(entry + 20) & 0xFFFF;
        if (!visit(index, Look(index)))
            return;
        index = next;
    }
}

bool StandInStoreFile::Read(uint32_t offset, uint32_t size, std::vector<uint8_t>& bytes) const
{
    bytes.resize(size);
    size_t done = 0;
    const bool read = os::ReadFileAt(m_file.get(), offset, bytes.data(), size, done);
    // Trimmed to what arrived, so a short read leaves fewer bytes and returns false.
    bytes.resize(done);
    return read && done == size;
}

std::vector<std::string> StandInStoreFile::List(const std::string& folder)
{
    std::vector<std::string> files;
    std::vector<os::FolderEntry> entries;
    if (os::ListFolder(folder.c_str(), entries))
        for (const os::FolderEntry& entry : entries)
            if (!entry.isFolder && entry.name.rfind("assets.", 0) == 0)
                files.push_back(folder + "/" + entry.name);
    return files;
}

void StandInStoreFile::Sha1(const std::vector<uint8_t>& bytes, uint8_t digest[20])
{
    unsigned int length = 0;
    uint8_t full[EVP_MAX_MD_SIZE];
    // The digest goes into a buffer of the library's maximum size, and its first 20 bytes are
    // copied out.
    EVP_Digest(bytes.data(), bytes.size(), full, &length, EVP_sha1(), nullptr);
    std::memcpy(digest, full, 20);
}

}  // namespace ZEL::test
