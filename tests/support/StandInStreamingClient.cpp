// The stand-in game client of a streaming run: it opens the game channel of the "-patch" worker
// from the worker's process id and the channel's mapping handle (the "{channel}" argument
// "PID:HANDLE" the launcher gives the game: the process id in decimal, the handle in
// hexadecimal), sends the requests of a script, logs every record it
// receives with the time it came, and reads the assets from the local store files with its own
// reading code (StandInStoreFile), checking each complete entry against its digest and the
// asset's content against its id.
//
//   stand_in_streaming_client --channel PID:HANDLE --assets FOLDER --script FILE --log FILE
//
// Script lines (ids in hexadecimal as the worker logs them: the 8 bytes least significant first
// are NOT used here; ids are plain hexadecimal numbers):
//   download ID PRIORITY                     message 1
//   cancel-download ID                       message 2
//   stream ID START CHUNK STREAM PRIORITY    message 3
//   cancel-stream ID STREAM                  message 5
//   group GROUP LOWEST HIGHEST               message 6
//   cancel-group GROUP                       message 7
//   raw HEXBYTES                             any bytes as one record (malformed requests)
//   wait-ready ID SIZE                       until ranges covering [0, SIZE) were announced, or the
//                                            store holds the asset complete (SIZE 0, an empty
//                                            asset: until its one range (0, 0) was announced)
//   wait-complete ID                         until the store holds the asset complete
//   wait-finished                            until message 8
//   wait-status                              until a message 9
//   verify-all                               checks every complete entry of the store
//   wait-file PATH                           until the file exists (a test lets the game end when
//                                            it has looked at the launcher), also after the channel
//                                            is gone
//   hang                                     receives and logs until killed
// Log lines: "<ms> sent <kind> <id>", "<ms> ready <id> <offset> <length>", "<ms> status <six
// numbers> <two rates>", "<ms> finished <result>", "<ms> complete <id> ok|bad", "<ms> verified
// <count> bad <count>", "<ms> timeout <line>", "<ms> connected", "<ms> lost".
// Exit code 0 when every wait was met and nothing read was bad; 1 otherwise; 2 when the channel
// could not be opened; 64 for a usage error.
#include <lzma.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "ipc/SharedMemoryChannel.h"
#include "support/StandInStoreFile.h"

namespace {

using Clock = std::chrono::steady_clock;
using ZEL::test::StandInStoreFile;
using ZEL::test::StoreEntryView;

constexpr double kWaitSeconds = 120;

class Client {
public:
    Client(std::string assets, const std::string& logPath) : m_assets(std::move(assets)), m_log(logPath) {}

    bool Open(uint32_t pid, uint32_t handle)
    {
        if (!m_channel.OpenChannel(pid, handle))
            return false;
        Log("connected");
        return true;
    }

    int Run(std::istream& script)
    {
        std::string line;
        while (std::getline(script, line)) {
            if (line.empty() || line[0] == '#')
                continue;
            if (!Step(line)) {
                Log("timeout " + line);
                m_ok = false;
            }
        }
        m_channel.Close();
        return m_ok ? 0 : 1;
    }

private:
    void Log(const std::string& text)
    {
        const auto ms = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - m_start).count();
        m_log << (ms / 1000.0) << ' ' << text << '\n';
        m_log.flush();
    }

    static void Put32(std::vector<uint8_t>& out, uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
    static void Put64(std::vector<uint8_t>& out, uint64_t value)
    {
        for (int i = 0; i < 8; ++i)
            out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
    static uint32_t Get32(const uint8_t* p)
    {
        return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
    }
    static uint64_t Get64(const uint8_t* p) { return Get32(p) | static_cast<uint64_t>(Get32(p + 4)) << 32; }
    static std::string Hex(uint64_t value)
    {
        char text[24];
        std::snprintf(text, sizeof text, "%llx", static_cast<unsigned long long>(value));
        return text;
    }

    bool Send(const std::vector<uint8_t>& record, const std::string& what)
    {
        Log("sent " + what);
        return m_channel.Send(record.data(), static_cast<uint32_t>(record.size()));
    }

    // Receives and logs every waiting record, waiting at most `seconds` for the first.
    void Receive(float seconds)
    {
        uint8_t buffer[4096];
        for (;;) {
            const uint32_t length = m_channel.Receive(buffer, sizeof buffer, seconds);
            if (length == 0)
                break;
            seconds = 0;
            uint8_t record[64] = {};
            std::memcpy(record, buffer, std::min<uint32_t>(length, sizeof record));
            const uint32_t type = Get32(record);
            if (type == 4) {
                const uint64_t id = Get64(record + 4);
                const uint32_t offset = Get32(record + 12);
                const uint32_t size = Get32(record + 16);
                Log("ready " + Hex(id) + " " + std::to_string(offset) + " " + std::to_string(size));
                AddRange(id, offset, size);
            } else if (type == 8) {
                m_finished = true;
                Log("finished " + std::to_string(record[4]));
            } else if (type == 9) {
                m_statusSeen = true;
                std::string text = "status";
                for (int i = 0; i < 6; ++i) {
                    text += ' ';
                    text += std::to_string(Get64(record + 4 + 8 * i));
                }
                for (int i = 0; i < 2; ++i) {
                    text += ' ';
                    text += std::to_string(Get32(record + 52 + 4 * i));
                }
                Log(text);
            } else {
                Log("unknown " + std::to_string(type));
            }
        }
        if (!m_lost && !m_channel.IsConnected()) {
            m_lost = true;
            Log("lost");
        }
    }

    void AddRange(uint64_t id, uint32_t offset, uint32_t length)
    {
        auto& ranges = m_ranges[id];
        ranges.emplace_back(offset, static_cast<uint64_t>(offset) + length);
        std::sort(ranges.begin(), ranges.end());
        std::vector<std::pair<uint64_t, uint64_t>> merged;
        for (const auto& range : ranges) {
            if (!merged.empty() && range.first <= merged.back().second)
                merged.back().second = std::max(merged.back().second, range.second);
            else
                merged.push_back(range);
        }
        ranges.swap(merged);
    }
    bool Covered(uint64_t id, uint64_t size) const
    {
        auto found = m_ranges.find(id);
        return found != m_ranges.end() && !found->second.empty() && found->second[0].first == 0 &&
               found->second[0].second >= size;
    }

    // Decodes a stored asset and checks its content against its id (the first 8 bytes of the
    // content's SHA-1, least significant first).
    static bool ContentMatches(const StoreEntryView& entry, const std::vector<uint8_t>& stored)
    {
        std::vector<uint8_t> content;
        if (entry.Compression() == 0) {
            content = stored;
        } else if (entry.Compression() == 1) {
            z_stream zs{};
            if (inflateInit(&zs) != Z_OK)
                return false;
            zs.next_in = const_cast<Bytef*>(stored.data());
            zs.avail_in = static_cast<uInt>(stored.size());
            int result = Z_OK;
            uint8_t piece[65536];
            while (result == Z_OK) {
                zs.next_out = piece;
                zs.avail_out = sizeof piece;
                result = inflate(&zs, Z_NO_FLUSH);
                content.insert(content.end(), piece, piece + (sizeof piece - zs.avail_out));
                if (result == Z_BUF_ERROR && zs.avail_in == 0)
                    break;
            }
            inflateEnd(&zs);
            if (result != Z_STREAM_END)
                return false;
        } else if (entry.Compression() == 2) {
            if (stored.empty())
                return false;
            lzma_filter filters[2] = {{LZMA_FILTER_LZMA2, nullptr}, {LZMA_VLI_UNKNOWN, nullptr}};
            if (lzma_properties_decode(&filters[0], nullptr, stored.data(), 1) != LZMA_OK)
                return false;
            lzma_stream xs = LZMA_STREAM_INIT;
            const lzma_ret made = lzma_raw_decoder(&xs, filters);
            free(filters[0].options);
            if (made != LZMA_OK)
                return false;
            xs.next_in = stored.data() + 1;
            xs.avail_in = stored.size() - 1;
            lzma_ret result = LZMA_OK;
            uint8_t piece[65536];
            while (result == LZMA_OK) {
                xs.next_out = piece;
                xs.avail_out = sizeof piece;
                result = lzma_code(&xs, LZMA_FINISH);
                content.insert(content.end(), piece, piece + (sizeof piece - xs.avail_out));
            }
            lzma_end(&xs);
            if (result != LZMA_STREAM_END)
                return false;
        } else {
            return false;
        }
        uint8_t digest[20];
        StandInStoreFile::Sha1(content, digest);
        uint64_t id = 0;
        for (int i = 7; i >= 0; --i)
            id = id << 8 | digest[i];
        return id == entry.id;
    }

    // Looks for a complete entry of the asset (any id when id is 0) and checks it; counts what it
    // checked. 1 found and good, 0 not found, -1 found and bad.
    int CheckStore(uint64_t id, uint32_t* good = nullptr, uint32_t* bad = nullptr)
    {
        int found = 0;
        std::vector<uint8_t> bytes;
        for (const std::string& path : StandInStoreFile::List(m_assets)) {
            StandInStoreFile file;
            if (!file.Open(path))
                continue;
            file.ForEachEntry([&](uint32_t index, const StoreEntryView& entry) {
                if (!entry.IsComplete() || (id != 0 && entry.id != id))
                    return true;
                const bool read = file.Read(entry.offset, entry.size, bytes);
                if (!(file.Look(index) == entry))
                    return true;  // released or reused under us: looked at again later
                uint8_t digest[20];
                StandInStoreFile::Sha1(bytes, digest);
                const bool ok = read && std::memcmp(digest, entry.sha1, 20) == 0 && ContentMatches(entry, bytes);
                if (ok && good != nullptr)
                    ++*good;
                if (!ok && bad != nullptr)
                    ++*bad;
                if (!ok)
                    std::fprintf(stderr, "bad entry %s in %s at %u\n", Hex(entry.id).c_str(), path.c_str(),
                                 entry.offset);
                if (found >= 0)
                    found = ok ? 1 : -1;
                return id == 0 || !ok;
            });
        }
        return found;
    }

    template <typename Condition>
    bool WaitFor(Condition condition)
    {
        const Clock::time_point deadline = Clock::now() + std::chrono::seconds(static_cast<int>(kWaitSeconds));
        for (;;) {
            if (condition())
                return true;
            if (Clock::now() > deadline || m_lost)
                return condition();
            Receive(0.02f);
        }
    }

    bool Complete(uint64_t id)
    {
        const int state = CheckStore(id);
        if (state == 0)
            return false;
        Log("complete " + Hex(id) + (state > 0 ? " ok" : " bad"));
        if (state < 0)
            m_ok = false;
        return true;
    }

    bool Step(const std::string& line)
    {
        std::istringstream in(line);
        std::string command;
        in >> command;
        auto hex = [&]() {
            std::string text;
            in >> text;
            return std::strtoull(text.c_str(), nullptr, 16);
        };
        auto number = [&]() {
            long long value = 0;
            in >> value;
            return value;
        };
        std::vector<uint8_t> record;
        if (command == "download") {
            const uint64_t id = hex();
            Put32(record, 1);
            Put64(record, id);
            Put32(record, static_cast<uint32_t>(number()));
            Put32(record, 0);
            return Send(record, "download " + Hex(id));
        }
        if (command == "cancel-download") {
            const uint64_t id = hex();
            Put32(record, 2);
            Put64(record, id);
            return Send(record, "cancel-download " + Hex(id));
        }
        if (command == "stream") {
            const uint64_t id = hex();
            Put32(record, 3);
            Put64(record, id);
            for (int i = 0; i < 4; ++i)
                Put32(record, static_cast<uint32_t>(number()));
            return Send(record, "stream " + Hex(id));
        }
        if (command == "cancel-stream") {
            const uint64_t id = hex();
            Put32(record, 5);
            Put64(record, id);
            Put32(record, static_cast<uint32_t>(number()));
            Put32(record, 0);
            return Send(record, "cancel-stream " + Hex(id));
        }
        if (command == "group") {
            const uint64_t group = hex();
            Put32(record, 6);
            Put32(record, static_cast<uint32_t>(group));
            Put32(record, static_cast<uint32_t>(number()));
            Put32(record, static_cast<uint32_t>(number()));
            return Send(record, "group " + Hex(group));
        }
        if (command == "cancel-group") {
            const uint64_t group = hex();
            Put32(record, 7);
            Put32(record, static_cast<uint32_t>(group));
            return Send(record, "cancel-group " + Hex(group));
        }
        if (command == "raw") {
            std::string text;
            in >> text;
            for (size_t i = 0; i + 1 < text.size(); i += 2)
                record.push_back(static_cast<uint8_t>(std::strtoul(text.substr(i, 2).c_str(), nullptr, 16)));
            return Send(record, "raw " + std::to_string(record.size()));
        }
        if (command == "wait-ready") {
            const uint64_t id = hex();
            const uint64_t size = static_cast<uint64_t>(number());
            // An empty asset has no store entry to read: the announcement is all there is.
            if (size == 0)
                return WaitFor([&] { return Covered(id, 0); });
            return WaitFor([&] { return Covered(id, size) || CheckStore(id) != 0; }) &&
                   WaitFor([&] { return Complete(id); });
        }
        if (command == "wait-complete") {
            const uint64_t id = hex();
            return WaitFor([&] { return Complete(id); });
        }
        if (command == "wait-finished")
            return WaitFor([&] { return m_finished; });
        if (command == "wait-status")
            return WaitFor([&] { return m_statusSeen; });
        if (command == "verify-all") {
            uint32_t good = 0;
            uint32_t bad = 0;
            CheckStore(0, &good, &bad);
            Log("verified " + std::to_string(good) + " bad " + std::to_string(bad));
            if (bad != 0)
                m_ok = false;
            return true;
        }
        if (command == "wait-file") {
            std::string path;
            in >> path;
            const Clock::time_point deadline = Clock::now() + std::chrono::seconds(static_cast<int>(kWaitSeconds));
            while (!std::filesystem::exists(path)) {
                if (Clock::now() > deadline)
                    return false;
                if (m_lost)
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                else
                    Receive(0.02f);
            }
            return true;
        }
        if (command == "hang") {
            for (;;)
                Receive(1.0f);
        }
        return false;
    }

    std::string m_assets;
    std::ofstream m_log;
    ZEL::SharedMemoryChannel m_channel;
    Clock::time_point m_start = Clock::now();
    std::map<uint64_t, std::vector<std::pair<uint64_t, uint64_t>>> m_ranges;
    bool m_finished = false;
    bool m_statusSeen = false;
    bool m_lost = false;
    bool m_ok = true;
};

}  // namespace

int main(int argc, char** argv)
{
    std::string channel;
    std::string assets;
    std::string script;
    std::string log;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--channel")
            channel = argv[i + 1];
        else if (option == "--assets")
            assets = argv[i + 1];
        else if (option == "--script")
            script = argv[i + 1];
        else if (option == "--log")
            log = argv[i + 1];
    }
    const size_t colon = channel.find(':');
    if (colon == std::string::npos || assets.empty() || script.empty() || log.empty()) {
        std::fprintf(stderr,
                     "usage: stand_in_streaming_client --channel PID:HANDLE --assets FOLDER --script FILE "
                     "--log FILE\n");
        return 64;
    }
    std::ifstream in(script);
    Client client(assets, log);
    if (!client.Open(static_cast<uint32_t>(std::strtoul(channel.substr(0, colon).c_str(), nullptr, 10)),
                     static_cast<uint32_t>(std::strtoul(channel.substr(colon + 1).c_str(), nullptr, 16))))
        return 2;
    return client.Run(in);
}
