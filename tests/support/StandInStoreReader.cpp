// The stand-in game client's side of the local asset store: a program that reads the store files
// the way the game does while the worker writes them, with its own reading code (atomic loads of
// the shared words on a read-only view, data read at offsets), never the worker's store code.
//
//   stand_in_store_reader scan <asset folder> <ready file> <stop file> <result file>
//       Writes the ready file, then scans every "assets.NNN" of the folder again and again until
//       the stop file exists (120 s at the most), and once more after that. In each file it follows the asset list from
//       the head (at most entry-count steps) and, for every entry whose bytes written equal its size, reads the region
//       and hashes it. An entry that still shows the same fields after the read must hash to its SHA-1; one that
//       changed meanwhile was released or reused and is skipped. The result file receives "scans=<n> verified=<n>
//       skipped=<n> mismatches=<n>"; the exit code is 0 when nothing mismatched and something was verified, else 1.
//   stand_in_store_reader dump <asset folder> <output folder>
//       One pass over every "assets.NNN" as above; each complete entry whose bytes hash to its SHA-1
//       is written to "<output folder>/<asset id, 16 hexadecimal digits>-<store compression>". Exit code 0
//       when nothing mismatched, else 1.
//   stand_in_store_reader hold <store file> <ready file> <stop file>
//       Opens the file as its writer (as a second worker would), writes the ready file and keeps
//       it open until the stop file exists (120 s at the most). Exit code 0, or 2 when the file
//       could not be opened.
#include <openssl/evp.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "os/File.h"
#include "os/FileAccess.h"
#include "os/FileSystem.h"
#include "os/OwnedHandle.h"
#include "os/SharedFile.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr uint32_t kRegion = 65536;

void WriteText(const std::string& path, const std::string& text)
{
    const ZEL::os::OwnedHandle file(ZEL::os::CreateFileForWriting(path.c_str()));
    if (file)
        ZEL::os::WriteToFile(file.get(), text.data(), text.size());
}

bool Stopped(const std::string& stopFile, Clock::time_point start)
{
    return ZEL::os::PathExists(stopFile.c_str()) || Clock::now() - start > std::chrono::seconds(120);
}

uint32_t Plain32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

uint32_t Shared32(const uint8_t* p)
{
    return std::atomic_ref<uint32_t>(*reinterpret_cast<uint32_t*>(const_cast<uint8_t*>(p)))
        .load(std::memory_order_acquire);
}

// The fields of an entry as seen at one moment.
struct Seen {
    uint64_t id;
    uint32_t offset;
    uint32_t size;
    uint32_t written;
    uint8_t sha1[20];
    bool operator==(const Seen& other) const
    {
        return id == other.id && offset == other.offset && size == other.size && written == other.written &&
               std::memcmp(sha1, other.sha1, 20) == 0;
    }
};

Seen Look(const uint8_t* entry)
{
    Seen seen;
    seen.written = Shared32(entry + 16);
    seen.id = Plain32(entry) | static_cast<uint64_t>(Plain32(entry + 4)) << 32;
    seen.offset = Plain32(entry + 8);
    seen.size = Plain32(entry + 12);
    std::memcpy(seen.sha1, entry + 24, 20);
    return seen;
}

struct Counts {
    uint64_t scans = 0;
    uint64_t verified = 0;
    uint64_t skipped = 0;
    uint64_t mismatches = 0;
};

void ScanFile(const std::string& path, Counts& counts, std::vector<uint8_t>& buffer, const std::string& dumpFolder = "")
{
    const ZEL::os::OwnedHandle owner(ZEL::os::OpenSharedFile(path.c_str(), false));
    const ZEL::os::Handle file = owner.get();
    if (!owner)
        return;
    uint64_t size = 0;
    // A file being created may not have its directory region yet.
    if (!ZEL::os::GetFileSize(file, size) || size < kRegion)
        return;
    const auto* view = static_cast<const uint8_t*>(ZEL::os::MapFileShared(file, kRegion, false));
    if (view == nullptr)
        return;
    const uint32_t directory = Plain32(view + 8);
    const uint32_t count = Plain32(view + 12);
    if (std::memcmp(view, "ZEAD", 4) == 0 && directory >= 20 && directory % 4 == 0 &&
        static_cast<uint64_t>(directory) + static_cast<uint64_t>(count) * 44 <= kRegion) {
        uint32_t index = Shared32(view + 16) & 0xFFFF;
        for (uint32_t steps = 0; index != 0 && index <= count && steps < count; ++steps) {
            const uint8_t* entry = view + directory + static_cast<size_t>(index - 1) * 44;
            index = Shared32(entry + 20) & 0xFFFF;
            const Seen before = Look(entry);
            if (before.offset == 0 || before.size == 0 || before.written != before.size)
                continue;
            buffer.resize(before.size);
            size_t done = 0;
            const bool read = ZEL::os::ReadFileAt(file, before.offset, buffer.data(), before.size, done);
            uint8_t digest[EVP_MAX_MD_SIZE];
            unsigned int length = 0;
            EVP_Digest(buffer.data(), done, digest, &length, EVP_sha1(), nullptr);
            const Seen after = Look(entry);
            if (!(after == before)) {
                ++counts.skipped;
                continue;
            }
            if (read && done == before.size && std::memcmp(digest, before.sha1, 20) == 0) {
                ++counts.verified;
                if (!dumpFolder.empty()) {
                    char name[64];
                    std::snprintf(name, sizeof name, "/%016llx-%u", static_cast<unsigned long long>(before.id),
                                  static_cast<unsigned>((Shared32(entry + 20) >> 16) & 0x0F));
                    WriteText(dumpFolder + name, std::string(reinterpret_cast<const char*>(buffer.data()), done));
                }
            } else {
                ++counts.mismatches;
                std::fprintf(stderr, "mismatch in %s at offset %u (size %u, read %zu)\n", path.c_str(), before.offset,
                             before.size, done);
            }
        }
    }
    ZEL::os::UnmapFileShared(const_cast<uint8_t*>(view), kRegion);
}

int Scan(const std::string& folder, const std::string& ready, const std::string& stop, const std::string& result)
{
    const Clock::time_point start = Clock::now();
    WriteText(ready, "ready");
    Counts counts;
    std::vector<uint8_t> buffer;
    // One more scan after the stop file appears, so that the writer's final state is seen too.
    for (;;) {
        const bool last = Stopped(stop, start);
        std::vector<ZEL::os::FolderEntry> entries;
        if (ZEL::os::ListFolder(folder.c_str(), entries))
            for (const ZEL::os::FolderEntry& entry : entries)
                if (!entry.isFolder && entry.name.rfind("assets.", 0) == 0)
                    ScanFile(folder + "/" + entry.name, counts, buffer);
        ++counts.scans;
        if (last)
            break;
    }
    WriteText(result, "scans=" + std::to_string(counts.scans) + " verified=" + std::to_string(counts.verified) +
                          " skipped=" + std::to_string(counts.skipped) +
                          " mismatches=" + std::to_string(counts.mismatches));
    return counts.mismatches == 0 && counts.verified > 0 ? 0 : 1;
}

int Dump(const std::string& folder, const std::string& output)
{
    Counts counts;
    std::vector<uint8_t> buffer;
    std::vector<ZEL::os::FolderEntry> entries;
    if (!ZEL::os::ListFolder(folder.c_str(), entries))
        return 1;
    for (const ZEL::os::FolderEntry& entry : entries)
        if (!entry.isFolder && entry.name.rfind("assets.", 0) == 0)
            ScanFile(folder + "/" + entry.name, counts, buffer, output);
    return counts.mismatches == 0 ? 0 : 1;
}

int Hold(const std::string& path, const std::string& ready, const std::string& stop)
{
    const Clock::time_point start = Clock::now();
    const ZEL::os::OwnedHandle file(ZEL::os::OpenSharedFile(path.c_str(), true));
    if (!file)
        return 2;
    WriteText(ready, "held");
    while (!Stopped(stop, start))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv, argv + argc);
    if (args.size() == 6 && args[1] == "scan")
        return Scan(args[2], args[3], args[4], args[5]);
    if (args.size() == 4 && args[1] == "dump")
        return Dump(args[2], args[3]);
    if (args.size() == 5 && args[1] == "hold")
        return Hold(args[2], args[3], args[4]);
    std::fprintf(stderr,
                 "usage: stand_in_store_reader scan <folder> <ready> <stop> <result> | dump <folder> <output> | "
                 "hold <file> <ready> <stop>\n");
    return 64;
}
