#pragma once
// What the tests with the stand-in game client as a process share: a depot whose assets are
// partly fetched on demand only (the game's requests are their only way in), the client's start
// on an announced channel, and its log.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "os/Process.h"
#include "support/StreamingDepotBuilder.h"

namespace game_client_test {

// The rows of GameClientDepot, in order.
enum Row : uint32_t { kBig, kSmall, kConverted, kMemberA, kMemberB, kLater, kCore0, kCore1 };
constexpr uint32_t kGroup = 0x77;

// PAK 0 ("assets/core_000.pak", kept as ".zlib" on the server) holds two core assets; PAK 1
// ("assets/ondemand_001.pak") six assets of priority 0 in several forms; group 0x77 has two of
// them.
inline void AddGameClientDepot(ZEL::test::StreamingDepotBuilder& builder, uint64_t seed)
{
    using namespace ZEL::test;
    builder.AddPak("assets/core_000.pak", kFormZlib);
    builder.AddPak("assets/ondemand_001.pak");
    auto add = [&](uint32_t pak, uint32_t size, uint8_t pakForm, uint8_t storeForm, bool core, uint8_t priority) {
        DepotAsset asset;
        asset.content = DepotContent(seed + builder.assets.size(), size);
        asset.pak = pak;
        asset.pakForm = pakForm;
        asset.storeForm = storeForm;
        asset.flags = core ? 1 : 0;
        asset.priority = priority;
        builder.AddAsset(asset);
    };
    add(1, 300000, kFormPlain, kFormPlain, false, 0);
    add(1, 20000, kFormPlain, kFormPlain, false, 0);
    add(1, 40000, kFormLzma2, kFormZlib, false, 0);
    add(1, 9000, kFormZlib, kFormZlib, false, 0);
    add(1, 7000, kFormPlain, kFormLzma2, false, 0);
    add(1, 15000, kFormPlain, kFormPlain, false, 0);
    add(0, 80000, kFormPlain, kFormZlib, true, 5);
    add(0, 60000, kFormPlain, kFormPlain, true, 5);
    builder.AddGroup(kGroup, {kMemberA, kMemberB});
}

inline std::string Hex(uint64_t id)
{
    std::ostringstream out;
    out << std::hex << id;
    return out.str();
}

// The script of a game that streams, downloads and asks for a group (malformed and foreign
// records among them: dropped without an answer), checks the store once all of it and a status
// message have come, and then hangs until it is killed.
inline std::string FirstGameScript(const ZEL::test::StreamingDepotBuilder& builder)
{
    auto id = [&](Row row) { return Hex(builder.assets[row].id); };
    return "stream " + id(kBig) +
           " 0 65536 1 250\n"
           "download " +
           id(kSmall) +
           " 100\n"
           "download " +
           id(kConverted) +
           " 90\n"
           "group 77 10 20\n"
           "raw 01000000\n"
           "raw 0300000001\n"
           "raw 2a000000ffff\n"
           "raw 06000000efbeadde\n"
           "wait-ready " +
           id(kBig) +
           " 300000\n"
           "wait-complete " +
           id(kSmall) +
           "\n"
           "wait-complete " +
           id(kConverted) +
           "\n"
           "wait-complete " +
           id(kMemberA) +
           "\n"
           "wait-complete " +
           id(kMemberB) +
           "\n"
           "wait-status\n"
           "verify-all\n"
           "hang\n";
}

// The script of the game started after the first was killed: one download, then it waits for
// the end of the run and checks the whole store.
inline std::string SecondGameScript(const ZEL::test::StreamingDepotBuilder& builder)
{
    const std::string later = Hex(builder.assets[kLater].id);
    return "download " + later +
           " 1\n"
           "wait-complete " +
           later +
           "\n"
           "wait-finished\n"
           "verify-all\n";
}

// Starts the stand-in client on an announced channel with this script; its log is `log`.
inline uint32_t StartClient(uint32_t pid, uint32_t handle, const std::string& assets, const std::string& scriptPath,
                            const std::string& script, const std::string& log)
{
    std::ofstream(scriptPath) << script;
    // "{channel}" as the launcher fills it in: the process id in decimal, the handle in 8
    // hexadecimal digits.
    char channel[32];
    std::snprintf(channel, sizeof channel, "%u:%08x", pid, handle);
    uint32_t child = 0;
    ZEL::os::StartProcess(
        ZEL_STREAMING_CLIENT,
        {ZEL_STREAMING_CLIENT, "--channel", channel, "--assets", assets, "--script", scriptPath, "--log", log}, child);
    return child;
}

// The lines of a client's log that start (after the time) with the given words.
inline std::vector<std::string> LogLines(const std::string& path, const std::string& word)
{
    std::vector<std::string> lines;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        const size_t space = line.find(' ');
        if (space != std::string::npos && line.compare(space + 1, word.size(), word) == 0)
            lines.push_back(line.substr(space + 1));
    }
    return lines;
}

inline bool WaitForLine(const std::string& path, const std::string& word, double seconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (LogLines(path, word).empty()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

}  // namespace game_client_test
