#pragma once
// What the streaming manager's tests share: a streaming depot written by the builder and served
// by the loopback server, the patcher's settings in a temporary folder, and a run of the manager
// on its own thread while the test plays the launcher at the other end of the worker channel.
#include <QSettings>
#include <QString>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "cinder/cinderui/protocol/WorkerProtocol.h"
#include "cinder/cinderui/streaming/manager/StreamingManager.h"
#include "cinder/net/SettingsPaths.h"
#include "ipc/MessageReader.h"
#include "ipc/MessageWriter.h"
#include "support/ChildProcess.h"
#include "support/StreamingDepotBuilder.h"
#include "support/TempFolder.h"
#include "support/TestServer.h"
#include "tools/cinder/cinderui/worker/WorkerChannelPair.h"

namespace manager_test {

using ZEL::test::DepotAsset;
using ZEL::test::StreamingDepotBuilder;
using ZEL::test::TempFolder;

// The folders of one run: the server's files ("server/v1/..."), the game's local folder with its
// manifest and asset folder, the download folder and the settings.
struct DepotFolders {
    TempFolder root;
    std::string server = root / "server";
    std::string local = root / "game";
    std::string assets = root / "game/assets";
    std::string download = root / "download";
    std::string config = root / "config";

    DepotFolders()
    {
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        ZEL::SetSettingsDirectoryName(QStringLiteral("VESK"));
    }

    // One value of the patcher's settings file.
    static void SetPatcherSetting(const char* key, const QVariant& value)
    {
        QSettings settings(ZEL::PatcherConfigPath(), QSettings::IniFormat);
        settings.setValue(QString::fromLatin1(key), value);
        settings.sync();
    }
};

inline ZEL::PatchDepotConfig MakeDepot(const DepotFolders& folders, const std::string& remoteUrl)
{
    ZEL::PatchDepotConfig depot;
    depot.Name = "Streaming";
    depot.PatchType = kPatchTypeHttpStreaming;
    depot.LocalDir = folders.local.c_str();
    depot.AssetDir = "assets";
    depot.DownloadDir = folders.download.c_str();
    depot.RemoteUrl = remoteUrl.c_str();
    depot.HttpsSupport = false;
    depot.AssetManifestName = "assets.manifest";
    depot.AssetLanguage = "all";
    return depot;
}

// A message the worker sent to the launcher, with the moment it was read.
struct Sent {
    ZEL::test::ReceivedMessage message;
    std::chrono::steady_clock::time_point at;
};

// Runs Initialize and Run on the test's thread (the worker's task thread owns the settings
// objects, as in the worker) while a second thread plays the launcher: it reads the worker's
// messages and may answer with commands until the run ends, and cancels the run if it is still
// going after `seconds`.
struct LauncherSide {
    ZEL::test::WorkerChannelPair channel;
    std::vector<Sent> sent;
    bool initialized = false;
    bool result = false;
    bool timedOut = false;

    bool Run(ZEL::StreamingManager& manager, const ZEL::PatchDepotConfig& depot,
             const std::function<void(LauncherSide&, const Sent&)>& onMessage = {}, double seconds = 240)
    {
        std::atomic<bool> done{false};
        std::thread launcher([&] {
            const auto start = std::chrono::steady_clock::now();
            std::vector<uint8_t> buffer(ZEL::kWorkerMessageCapacity);
            bool cancelled = false;
            for (;;) {
                const bool finished = done.load();
                const uint32_t length = channel.launcher.Receive(buffer.data(), ZEL::kWorkerMessageCapacity, 0.02f);
                if (length > 0) {
                    Sent item;
                    item.at = std::chrono::steady_clock::now();
                    item.message = Decode(buffer.data(), length);
                    sent.push_back(item);
                    if (onMessage)
                        onMessage(*this, sent.back());
                    continue;
                }
                if (finished)
                    break;
                if (!cancelled && std::chrono::steady_clock::now() - start > std::chrono::duration<double>(seconds)) {
                    timedOut = cancelled = true;
                    Command(ZEL::kCommandCancel);
                }
            }
        });
        initialized = manager.Initialize(depot, "v1", "v1", {}, &channel.worker);
        if (initialized)
            result = manager.Run(false, false);
        done = true;
        launcher.join();
        return initialized && result;
    }

    void Command(uint32_t type)
    {
        ZEL::MessageWriter writer(8);
        writer.AppendU32(type);
        channel.launcher.Send(writer.GetData(), writer.GetSize());
    }

    static ZEL::test::ReceivedMessage Decode(const uint8_t* bytes, uint32_t length)
    {
        ZEL::test::ReceivedMessage message;
        message.bytes.assign(bytes, bytes + length);
        ZEL::MessageReader reader(bytes, length);
        reader.ReadU32(message.type);
        if (message.type == ZEL::kMessageLog || message.type == ZEL::kMessageError) {
            zel::heap_string text;
            reader.ReadString(text);
            message.text = text.c_str();
        }
        return message;
    }

    std::vector<std::string> Lines() const
    {
        std::vector<std::string> lines;
        for (const Sent& item : sent)
            if (item.message.type == ZEL::kMessageLog || item.message.type == ZEL::kMessageError)
                lines.push_back(item.message.text);
        return lines;
    }
    bool HasLine(const std::string& part) const
    {
        for (const std::string& line : Lines())
            if (line.find(part) != std::string::npos)
                return true;
        return false;
    }
    int CountLines(const std::string& part) const
    {
        int n = 0;
        for (const std::string& line : Lines())
            if (line.find(part) != std::string::npos)
                ++n;
        return n;
    }
    std::vector<uint32_t> Phases() const
    {
        std::vector<uint32_t> phases;
        for (const Sent& item : sent)
            if (item.message.type == ZEL::kMessagePhase && item.message.bytes.size() >= 8)
                phases.push_back(item.message.bytes[4] | item.message.bytes[5] << 8);
        return phases;
    }
    int Count(uint32_t type) const
    {
        int n = 0;
        for (const Sent& item : sent)
            n += item.message.type == type ? 1 : 0;
        return n;
    }
};

// The bytes done of a progress message (message 4).
inline uint64_t ProgressBytes(const ZEL::test::ReceivedMessage& message)
{
    uint64_t value = 0;
    if (message.bytes.size() >= 4 + 40)
        for (int i = 0; i < 8; ++i)
            value |= static_cast<uint64_t>(message.bytes[4 + 32 + i]) << (8 * i);
    return value;
}

// Every complete entry of the store as the stand-in store reader finds it: asset id ->
// (store compression, bytes). Fails the test when the reader reports a mismatch.
inline std::map<uint64_t, std::pair<uint8_t, std::string>> ReadStore(const std::string& assets, const TempFolder& work)
{
    std::map<uint64_t, std::pair<uint8_t, std::string>> entries;
    const std::string dump = work / "dump";
    std::filesystem::create_directories(dump);
    const ZEL::test::ProgramRun run = ZEL::test::RunProgram({ZEL_STORE_READER, "dump", assets, dump}, 120);
    EXPECT_EQ(0, run.exitCode) << run.err;
    for (const auto& file : std::filesystem::directory_iterator(dump)) {
        const std::string name = file.path().filename().string();
        const uint64_t id = std::stoull(name.substr(0, 16), nullptr, 16);
        const uint8_t compression = static_cast<uint8_t>(std::stoi(name.substr(17)));
        entries[id] = {compression, TempFolder::Read(file.path().string())};
    }
    return entries;
}

}  // namespace manager_test
