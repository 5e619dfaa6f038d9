#pragma once
// Store files ("ZEAD") written byte by byte for the store tests, with their own little-endian
// writes (no code of the store), and a host that records what the store asked of its run.
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "cinder/cinderui/streaming/AssetState.h"
#include "cinder/cinderui/streaming/AssetStoreHost.h"
#include "cinder/cinderui/streaming/StreamingStatistics.h"
#include "cinder/director/PatchingDirector.h"
#include "support/StreamingDepotBuilder.h"

namespace store_test {

inline void Put16(std::string& bytes, size_t at, uint16_t value)
{
    bytes[at] = static_cast<char>(value);
    bytes[at + 1] = static_cast<char>(value >> 8);
}

inline void Put32(std::string& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>(value >> (8 * i));
}

inline uint32_t Get32(const std::string& bytes, size_t at)
{
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
    return value;
}

// One directory entry as the test wants it on disk.
struct EntrySpec {
    uint32_t index = 0;  // 0-based slot
    uint64_t assetId = 0;
    uint32_t offset = 0;
    uint32_t size = 0;
    uint32_t written = 0;
    uint16_t next = 0;
    uint16_t flags = 0;
    std::string sha1 = std::string(20, '\0');
};

// A store file's bytes: header, directory, and the data regions the caller fills in.
struct StoreFileSpec {
    std::string magic = "ZEAD";
    uint16_t major = 1;
    uint16_t minor = 0;
    uint32_t directoryOffset = 20;
    uint32_t entryCount = 1489;
    uint32_t head = 0;
    uint64_t size = 65536;
    std::vector<EntrySpec> entries;

    std::string Bytes() const
    {
        std::string bytes(size, '\0');
        bytes.replace(0, 4, magic);
        Put16(bytes, 4, major);
        Put16(bytes, 6, minor);
        Put32(bytes, 8, directoryOffset);
        Put32(bytes, 12, entryCount);
        Put32(bytes, 16, head);
        for (const EntrySpec& entry : entries) {
            const size_t at = directoryOffset + static_cast<size_t>(entry.index) * 44;
            Put32(bytes, at, static_cast<uint32_t>(entry.assetId));
            Put32(bytes, at + 4, static_cast<uint32_t>(entry.assetId >> 32));
            Put32(bytes, at + 8, entry.offset);
            Put32(bytes, at + 12, entry.size);
            Put32(bytes, at + 16, entry.written);
            Put16(bytes, at + 20, entry.next);
            Put16(bytes, at + 22, entry.flags);
            bytes.replace(at + 24, 20, entry.sha1);
        }
        return bytes;
    }

    // Adds a complete entry whose region holds `content` (written into `bytes` by Place).
    void Link()
    {
        // Entries in the order given form the list: first is the head.
        for (size_t i = 0; i < entries.size(); ++i)
            entries[i].next = i + 1 < entries.size() ? static_cast<uint16_t>(entries[i + 1].index + 1) : 0;
        head = entries.empty() ? 0 : entries[0].index + 1;
    }
};

// Places the region's content into a file's bytes.
inline void PutRegion(std::string& bytes, uint32_t offset, const std::string& content)
{
    if (bytes.size() < offset + content.size())
        bytes.resize(offset + content.size(), '\0');
    bytes.replace(offset, content.size(), content);
}

// The run as the store sees it: flags, an asset map of plain states and what was sent.
class RecordingHost : public ZEL::AssetStoreHost {
public:
    bool IsStopping() const override { return !success || terminated; }
    bool IsCancelled() const override { return cancelled; }
    void Terminate(bool ok, int32_t code) override
    {
        terminated = true;
        if (success) {
            success = ok;
            resultCode = code;
        }
    }
    ZEL::AssetState* FindAssetState(uint64_t assetId) override
    {
        auto it = assets.find(assetId);
        return it == assets.end() ? nullptr : &it->second;
    }
    ZEL::StreamingStatistics& GetStatistics() override { return statistics; }
    void SendPhase(uint32_t phase) override { phases.push_back(phase); }
    void SendProgress(const ProgressInfo& progress) override
    {
        this->progress.push_back(progress);
        if (cancelAfterProgress != 0 && this->progress.size() >= cancelAfterProgress)
            cancelled = true;
    }
    void PollUi() override { ++polls; }

    bool success = true;
    bool terminated = false;
    bool cancelled = false;
    int32_t resultCode = ZEL::PatchingDirector::kResultPatched;
    size_t cancelAfterProgress = 0;
    std::map<uint64_t, ZEL::AssetState> assets;
    ZEL::StreamingStatistics statistics;
    std::vector<uint32_t> phases;
    std::vector<ProgressInfo> progress;
    int polls = 0;
};

inline std::string Sha1(const std::string& bytes)
{
    return ZEL::test::DepotSha1(bytes);
}

inline const uint8_t* Digest(const std::string& sha1)
{
    return reinterpret_cast<const uint8_t*>(sha1.data());
}

}  // namespace store_test
