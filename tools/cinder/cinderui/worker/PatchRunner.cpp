#include "cinder/cinderui/worker/PatchRunner.h"

#include <QSettings>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <vector>

#include "cinder/cinderui/protocol/PatchOptions.h"
#include "cinder/cinderui/protocol/WorkerMessages.h"
#include "cinder/cinderui/protocol/WorkerProtocol.h"
#include "cinder/cinderui/worker/PatchRunnerCallbacks.h"
#include "cinder/director/PatchingDirector.h"
#include "cinder/director/PatchingDirectorCallbacks.h"
#include "cinder/net/SettingsPaths.h"
#include "ipc/MessageReader.h"
#include "ipc/MessageWriter.h"
#include "ipc/SharedMemoryChannel.h"
#include "os/Elevation.h"
#include "os/Process.h"
#include "os/Wait.h"
#include "text/FormatText.h"

namespace ZEL {
namespace {

// How long the runner waits for a worker that sent its final result to end, so that it is
// reaped instead of lingering as a zombie of the launcher.
constexpr float kReapSeconds = 10.0f;
// One slice of the wait for the worker's connection: between slices the runner looks at the
// cancel flag, the worker's process and the time limit.
constexpr float kAcceptSliceSeconds = 0.25f;

}  // namespace

PatchRunner::PatchRunner(PatchingDirector* director) : m_director(director)
{
}

PatchRunner::~PatchRunner()
{
    // A runner is destroyed after its thread finished; nothing of a run remains but a handle
    // when the thread never ran to its end.
    wait();
}

PatchingDirectorCallbacks* PatchRunner::Callbacks() const
{
    return m_director != nullptr ? m_director->GetCallbacks() : nullptr;
}

PatchRunnerCallbacks* PatchRunner::RunnerCallbacks() const
{
    return dynamic_cast<PatchRunnerCallbacks*>(Callbacks());
}

void PatchRunner::run()
{
    if (m_mode == kModePatch)
        RunPatch();
    else if (m_director != nullptr)
        m_director->DownloadRemoteVersions(nullptr);
}

void PatchRunner::RunPatch()
{
    const bool fullRepair = m_director != nullptr && m_director->IsFullRepair();
    const bool needed = !(m_elevationNeeded && !fullRepair) || m_updateNeeded;
    if (needed) {
        LaunchWorker();
        return;
    }
    if (PatchingDirectorCallbacks* callbacks = Callbacks()) {
        PatchResultInfo result(kResultWorkerNotNeeded);
        callbacks->OnPatchFinished(result);
    }
}

void PatchRunner::BuildOptions(PatchOptions& options) const
{
    options.depot = m_depot;
    if (m_director != nullptr) {
        options.authString1 = m_director->GetAuthString1();
        options.authString2 = m_director->GetAuthString2();
        options.cookie = m_director->GetCookie();
        options.version = m_director->GetVersion();
        options.versionFolder = m_director->GetRemoveVersionFolder();
        options.fullRepair = m_director->IsFullRepair();
        options.maxDownloadSpeed = static_cast<uint32_t>(m_director->GetMaxDownloadSpeed());
        options.allowP2P = m_director->GetAllowP2P();
        options.hosts = m_director->GetStringList();
    }
    options.recovery = m_recovery;
    options.elevated = m_elevationNeeded;
    options.maxUploadSpeed = m_maxUploadSpeed;
}

void PatchRunner::LaunchWorker()
{
    bool ok = true;
    int32_t code = 0;
    std::string text;

    // Elevation needs no particular system version here: the helper is there or the start fails.
    {
        std::lock_guard<std::mutex> lock(m_sendLock);
        m_channel = std::make_unique<SharedMemoryChannel>();
        if (!m_channel->CreateChannel(kWorkerChannelSize, kWorkerChannelSize)) {
            ok = false;
            code = kResultChannelNotCreated;
        }
    }
    ok = ok && StartWorker(code, text);
    ok = ok && WaitForWorker(code, text);
    if (ok) {
        PatchOptions options;
        BuildOptions(options);
        MessageWriter writer(kWorkerMessageCapacity);
        WritePatchOptions(options, writer);
        std::lock_guard<std::mutex> lock(m_sendLock);
        if (!m_channel->Send(writer.GetData(), writer.GetSize())) {
            ok = false;
            code = kResultChannelBroken;
        } else {
            // The worker reads its first record as the options: commands go out only after
            // them. A cancel that came while they were built was not sent; it is sent now.
            m_connected = true;
            if (m_cancelled)
                SendCommandLocked(kCommandCancel, nullptr);
        }
    }

    // Only this thread receives; the buffer is the size every worker message keeps within.
    std::vector<uint8_t> buffer(kWorkerMessageCapacity);
    bool finished = false;
    while (ok && !finished) {
        const uint32_t length = m_channel->Receive(buffer.data(), kWorkerMessageCapacity, INFINITY);
        if (length == 0) {
            ok = false;
            code = kResultChannelBroken;
            break;
        }
        MessageReader reader(buffer.data(), length);
        int32_t finalCode = -1;
        HandleMessage(reader, finalCode);
        finished = finalCode != -1;
    }

    {
        std::lock_guard<std::mutex> lock(m_sendLock);
        if (m_channel) {
            m_channel->Close();
            m_channel.reset();
        }
        m_connected = false;
    }
    ReapWorker(finished);

    if (!ok) {
        if (PatchingDirectorCallbacks* callbacks = Callbacks()) {
            if (!text.empty())
                callbacks->OnError(text.c_str());
            PatchResultInfo result(code);
            if (!m_missingHelper.empty()) {
                result.errorCode = kStartErrorHelperMissing;
                result.errorMessage = m_missingHelper.c_str();
            }
            callbacks->OnPatchFinished(result);
        }
    }
}

std::string PatchRunner::ResolveHelper() const
{
    if (m_elevationHelper.has_value())
        return os::ResolveElevationHelper(m_elevationHelper);
    return ConfiguredElevationHelper();
}

std::string ConfiguredElevationHelper()
{
    QSettings settings(PatcherConfigPath(), QSettings::IniFormat);
    const QString key = QStringLiteral("Patcher/ElevationHelper");
    if (settings.contains(key))
        return os::ResolveElevationHelper(settings.value(key).toString().toStdString());
    return os::ResolveElevationHelper(std::nullopt);
}

bool PatchRunner::StartWorker(int32_t& code, std::string& text)
{
    const std::string program = m_workerProgram.empty() ? os::GetOwnExecutablePath() : m_workerProgram;
    const std::vector<std::string> arguments = {
        program,
        kWorkerSwitch,
        kWorkerPidSwitch,
        std::to_string(os::GetCurrentProcessId()),
        kWorkerChannelSwitch,
        std::to_string(m_channel->GetMappingHandle()),
    };
    const std::string helper = m_elevationNeeded ? ResolveHelper() : std::string();

    // Through a helper the program's own start error would come back as the helper's exit
    // code, indistinguishable from a refusal: the program is checked first.
    int error = program.empty() ? ENOENT : os::CheckExecutable(program);
    os::ElevatedProcess started;
    if (error == 0)
        error = os::StartElevated(arguments, helper, started);
    if (error == 0) {
        m_workerProcess.reset(started.process);
        m_workerPid = started.pid;
        m_throughHelper = started.throughHelper;
        return true;
    }
    if (error == EACCES || error == EPERM) {
        code = kResultStartRefused;
        return false;
    }
    code = kResultStartFailed;
    char line[64];
    FormatText(line, sizeof line, "launch error %08X", static_cast<uint32_t>(error));
    text = line;
    // The program was checked above: a start through the helper that finds nothing to run is
    // a helper that is not installed, which the window tells the player by name.
    if (error == ENOENT && !helper.empty()) {
        m_missingHelper = helper;
        text += ": the elevation helper " + helper + " is not installed";
    }
    return false;
}

bool PatchRunner::WaitForWorker(int32_t& code, std::string& text)
{
    const double limit = m_connectTimeLimit.value_or(m_throughHelper ? kElevatedConnectTimeLimit : kConnectTimeLimit);
    const auto start = std::chrono::steady_clock::now();
    bool ended = false;
    os::ElevatedExit exit;
    while (!m_cancelled) {
        if (m_channel->Accept(kAcceptSliceSeconds))
            return true;
        os::ElevatedProcess started{m_workerProcess.get(), m_workerPid, m_throughHelper};
        if (os::GetElevatedExit(started, exit)) {
            // It may have connected just before it ended.
            if (m_channel->Accept(0.0f))
                return true;
            ended = true;
            break;
        }
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        if (elapsed.count() >= limit)
            break;
    }
    if (ended && exit.declined) {
        code = kResultElevationDeclined;
        return false;
    }
    code = kResultStartFailed;
    const int exitCode = ended ? exit.code : kStillActive;
    char line[64];
    if (exitCode != 0 && (ended || m_cancelled))
        FormatText(line, sizeof line, "start error %d", exitCode);
    else
        FormatText(line, sizeof line, "timed out");
    text = line;
    return false;
}

void PatchRunner::HandleMessage(MessageReader& reader, int32_t& code)
{
    uint32_t type = 0;
    if (!reader.ReadU32(type))
        return;
    PatchingDirectorCallbacks* callbacks = Callbacks();
    PatchRunnerCallbacks* runnerCallbacks = RunnerCallbacks();
    // A message whose fields are not all there is dropped; only a complete result ends the run.
    switch (type) {
    case kMessageLog:
    case kMessageError: {
        zel::heap_string line;
        if (reader.ReadString(line) && callbacks != nullptr) {
            if (type == kMessageLog)
                callbacks->OnLog(line.c_str());
            else
                callbacks->OnError(line.c_str());
        }
        break;
    }
    case kMessageLowDiskSpace: {
        uint64_t required = 0;
        uint64_t available = 0;
        if (reader.ReadU64(required) && reader.ReadU64(available) && callbacks != nullptr)
            callbacks->OnLowDiskSpace(required, available);
        break;
    }
    case kMessageProgress: {
        ProgressInfo info;
        if (ReadProgressMessage(reader, info) && callbacks != nullptr) {
            info.cancel = false;
            callbacks->OnProgress(info);
        }
        break;
    }
    case kMessagePhase: {
        uint32_t phase = 0;
        if (reader.ReadU32(phase) && callbacks != nullptr)
            callbacks->OnPhase(static_cast<int32_t>(phase));
        break;
    }
    case kMessageResult: HandleResult(reader, code); break;
    case kMessageChannelCreated: {
        uint32_t pid = 0;
        uint32_t handle = 0;
        if (reader.ReadU32(pid) && reader.ReadU32(handle) && runnerCallbacks != nullptr)
            runnerCallbacks->OnChannelCreated(pid, handle);
        break;
    }
    case kMessagePakDownloadsComplete:
        if (runnerCallbacks != nullptr)
            runnerCallbacks->OnPakDownloadsComplete();
        break;
    case kMessagePakDownloadsThrottled: {
        bool forced = false;
        if (reader.ReadBool(forced) && runnerCallbacks != nullptr)
            runnerCallbacks->OnPakDownloadsThrottled(forced);
        break;
    }
    case kMessagePakDownloadsUnthrottled:
        if (runnerCallbacks != nullptr)
            runnerCallbacks->OnPakDownloadsUnthrottled();
        break;
    case kMessagePeerToPeerPrompt:
        if (runnerCallbacks != nullptr)
            runnerCallbacks->OnDisplayPeerToPeerPrompt();
        break;
    default: break;
    }
}

void PatchRunner::HandleResult(MessageReader& reader, int32_t& code)
{
    PatchResultInfo result;
    if (!ReadResultMessage(reader, result))
        return;
    // A streaming depot reports its classic step first and its streaming run afterwards; the
    // first successful result is kept and merged into the final one.
    const bool streaming = m_depot.PatchType != kPatchTypeClassic;
    if (result.resultCode >= PatchingDirector::kResultPatched && result.resultCode < PatchingDirector::kResultFailed &&
        streaming && !m_heldResultValid) {
        m_heldResult = result;
        m_heldResultValid = true;
        return;
    }
    code = result.resultCode;
    if (PatchingDirectorCallbacks* callbacks = Callbacks()) {
        PatchResultInfo report = m_heldResultValid ? MergeHeldResult(m_heldResult, result) : result;
        callbacks->OnPatchFinished(report);
    }
}

void PatchRunner::ReapWorker(bool reportedResult)
{
    if (!m_workerProcess)
        return;
    const os::Handle worker = m_workerProcess.get();
    // A worker that reported its result ends at once; one that did not is not waited for.
    if (reportedResult)
        os::WaitForAny(&worker, 1, kReapSeconds);
    os::ElevatedExit exit;
    os::GetElevatedExit(os::ElevatedProcess{worker, m_workerPid, m_throughHelper}, exit);
    m_workerProcess.reset();
}

bool PatchRunner::SendCommand(uint32_t command, const char* payload, bool always)
{
    std::lock_guard<std::mutex> lock(m_sendLock);
    if (!m_channel || !m_connected || (!always && m_cancelled))
        return false;
    return SendCommandLocked(command, payload);
}

bool PatchRunner::SendCommandLocked(uint32_t command, const char* payload)
{
    MessageWriter writer(kWorkerMessageCapacity);
    writer.AppendU32(command);
    if (payload != nullptr)
        writer.AppendString(payload);
    return m_channel->Send(writer.GetData(), writer.GetSize());
}

void PatchRunner::Cancel(bool)
{
    // Under the send lock, so that the runner's thread, which sends a cancel after the options
    // record when the flag is set, sees either the flag or a cancel already sent.
    std::lock_guard<std::mutex> lock(m_sendLock);
    if (m_channel && m_connected && !m_cancelled)
        SendCommandLocked(kCommandCancel, nullptr);
    m_cancelled = true;
}

void PatchRunner::Pause()
{
    SendCommand(kCommandPause, nullptr, false);
}

void PatchRunner::Resume()
{
    SendCommand(kCommandResume, nullptr, false);
}

void PatchRunner::Throttle()
{
    SendCommand(kCommandThrottle, nullptr, false);
}

void PatchRunner::Unthrottle()
{
    SendCommand(kCommandUnthrottle, nullptr, false);
}

void PatchRunner::AcceptPeerToPeer()
{
    SendCommand(kCommandAcceptPeerToPeer, nullptr, true);
}

void PatchRunner::DeclinePeerToPeer()
{
    SendCommand(kCommandDeclinePeerToPeer, nullptr, true);
}

void PatchRunner::UpdateAuthToken(QString token, QString cookie)
{
    (void)token;
    SendCommand(kCommandCookie, cookie.toLatin1().constData(), false);
}

}  // namespace ZEL
