/*
 * Carries out the patch run inside the worker process. It first reads and logs the launcher's
 * options record. For streaming depots it starts a StreamingManager and imports older data, then
 * runs the classic director step, which is skipped in streaming mode. For streaming patches it
 * then runs the streaming download. Run chains these steps so that a failure or a cancel ends the
 * chain. A step that ends other than patched sends its own result record, and Run sends the final
 * 10 or 11 only when every step went through. Commands the base class collected are forwarded to
 * the manager before each manager step.
 */
#include "cinder/cinderui/worker/WorkerPatchTask.h"

#include <QSettings>
#include <QString>

#include <cstdlib>
#include <vector>

#include "cinder/cinderui/protocol/WorkerMessages.h"
#include "cinder/cinderui/protocol/WorkerProtocol.h"
#include "cinder/cinderui/streaming/manager/StreamingManager.h"
#include "cinder/cinderui/worker/InstallationDepot.h"
#include "cinder/director/PatchingDirector.h"
#include "cinder/net/InitOpenSsl.h"
#include "cinder/net/SettingsPaths.h"
#include "ipc/MessageReader.h"
#include "ipc/MessageWriter.h"
#include "ipc/SharedMemoryChannel.h"
#include "log/Logger.h"
#include "os/ProcessStatus.h"
#include "os/SystemInfo.h"
#include "text/FormatText.h"

namespace ZEL {
namespace {

// Opens the patcher's INI settings on each call; the fallback is returned when the key is absent.
QVariant ReadPatcherSetting(const char* key, const QVariant& fallback)
{
    QSettings settings(PatcherConfigPath(), QSettings::IniFormat);
    return settings.value(QString::fromLatin1(key), fallback);
}

}  // namespace

WorkerPatchTask::WorkerPatchTask(SharedMemoryChannel* channel, uint32_t launcherPid)
    : PatchTask(channel), m_launcherPid(launcherPid)
{
    InitOpenSsl();
}

WorkerPatchTask::~WorkerPatchTask()
{
    // The manager (its threads, its logger's link to the channel) ends before the task.
    m_streamingManager.reset();
}

void WorkerPatchTask::Fail(const std::string& text)
{
    // Kept so SendResult carries it as the result's error message, and reported to the launcher as
    // an error.
    m_failureText = text;
    OnError(text.c_str());
}

// Trace of a classic depot: options read, both streaming steps skipped, and the director patches
// files, leaving the work flag set; nothingDone becomes false and result 10 goes out.
bool WorkerPatchTask::Run()
{
    bool ok = true;
    bool stop = false;
    bool nothingDone = true;
    if (!ReadOptions()) {
        // This is the only failure Run reports itself; later steps send their own result through
        // SendStepResult or the director's OnPatchFinished.
        SendResult(kResultWorkerFailed);
        ok = false;
    }
    if (ok && IsStreamingDepot())
        ok = StartStreamingManager();
    if (ok && IsStreamingDepot()) {
        ok = ImportOlderData();
        // Only a cancel seen by the manager stops the run here; a failed import has already
        // cleared ok.
        stop = m_streamingManager->IsCancelled();
    }
    if (ok && !stop) {
        ok = RunClassicStep();
        stop = IsCancelled();
        // Stays true when the director reported 11 and so cleared the work flag, or when the
        // classic step was skipped in streaming mode.
        nothingDone = !IsWorkDone() || IsStreamingMode();
    }
    if (ok && IsStreamingPatch() && !stop) {
        ok = RunStreaming();
        stop = m_streamingManager->IsCancelled();
        // The streaming pass makes the run count as work done when it selected any PAKs.
        nothingDone = nothingDone && !m_streamingManager->HasSelectedPaks();
    }
    // No final record after a cancel or a failure, since the step that ended the run already
    // reported.
    if (ok && !stop)
        SendResult(nothingDone ? 11 : 10);
    return ok;
}

bool WorkerPatchTask::RunClassicStep()
{
    // In streaming mode the director is not run; 11 is reported for this step and Run goes on to
    // the streaming pass.
    if (IsStreamingMode()) {
        SendResult(11);
        return true;
    }
    return RunClassicPatch();
}

bool WorkerPatchTask::StartStreamingManager()
{
    m_streamingManager = std::make_unique<StreamingManager>();
    const bool ok = m_streamingManager->Initialize(m_options.depot, m_options.version.c_str(),
                                                   m_options.versionFolder.c_str(), m_options.hosts, GetChannel());
    SendStepResult(ok);
    return ok;
}

bool WorkerPatchTask::ImportOlderData()
{
    // Forwarded before the import, so a cancel the task already received also stops the manager.
    ForwardPendingCommands();
    const bool ok = m_streamingManager->ImportOlderData();
    SendStepResult(ok);
    return ok;
}

bool WorkerPatchTask::RunStreaming()
{
    StreamingManager& manager = *m_streamingManager;
    // A limit of 0 in the options means unlimited and is passed to the manager as -1; 500 is
    // passed as 500.
    manager.SetDownloadLimit(m_options.maxDownloadSpeed == 0 ? -1 : static_cast<int32_t>(m_options.maxDownloadSpeed));
    manager.SetUploadLimit(m_options.maxUploadSpeed == 0 ? -1 : static_cast<int32_t>(m_options.maxUploadSpeed));
    manager.SetCookie(m_options.cookie.c_str());
    ForwardPendingCommands();
    const bool ok = manager.Run(m_options.recovery, m_options.elevated);
    SendStepResult(ok);
    return ok;
}

void WorkerPatchTask::SendStepResult(bool ok)
{
    // A manager code other than patched is sent as it is. Patched with a failed step sends
    // kResultWorkerFailed. Patched with success sends nothing and leaves the final result to Run.
    const int32_t code = m_streamingManager->GetResultCode();
    if (code != PatchingDirector::kResultPatched)
        SendResult(code);
    else if (!ok)
        SendResult(kResultWorkerFailed);
}

void WorkerPatchTask::ForwardPendingCommands()
{
    // A cancel or a new cookie has been applied to the task already; the manager keeps its own
    // flags, so it sees every command in the order the launcher sent them.
    for (const std::vector<uint8_t>& command : TakePendingCommands())
        m_streamingManager->DispatchUiMessage(command.data(), static_cast<uint32_t>(command.size()));
}

bool WorkerPatchTask::IsStreamingDepot() const
{
    return m_options.depot.PatchType != kPatchTypeClassic;
}

bool WorkerPatchTask::IsStreamingMode() const
{
    if (!IsStreamingDepot())
        return false;
    // Read from the settings file on each call; only the value 1 selects streaming mode, and a
    // classic depot never uses it.
    return ReadPatcherSetting("Patcher/StreamingMode", 0).toInt() == 1;
}

bool WorkerPatchTask::IsStreamingPatch() const
{
    // A streaming depot without an asset manifest name only imports data and has no streaming
    // pass.
    return IsStreamingDepot() && !m_options.depot.AssetManifestName.empty();
}

bool WorkerPatchTask::IsElevated() const
{
    // Also counts as elevated when this process runs as an administrator while the launcher's
    // process belongs to a user id other than 0.
    if (m_options.elevated)
        return true;
    uint32_t launcherUid = 0;
    return os::IsUserAnAdmin() && os::GetProcessUserId(m_launcherPid, launcherUid) && launcherUid != 0;
}

bool WorkerPatchTask::ReadOptions()
{
    SharedMemoryChannel* channel = GetChannel();
    if (channel == nullptr) {
        Fail("No channel to the launcher.");
        return false;
    }
    // Sized to the channel's largest record, so any options record fits.
    std::vector<uint8_t> buffer(channel->GetMaxReceiveSize());
    // Waits at most kOptionsSeconds; 0 means nothing arrived in that time.
    const uint32_t length = channel->Receive(buffer.data(), static_cast<uint32_t>(buffer.size()), kOptionsSeconds);
    if (length == 0) {
        Fail("The launcher sent no patch options.");
        return false;
    }
    MessageReader reader(buffer.data(), length);
    const bool decoded = ReadPatchOptions(reader, m_options);
    // Logged before the decode is checked, so the fields of an incomplete record still show in the
    // log.
    LogConfiguration();
    if (!decoded) {
        Fail("The launcher's patch options are incomplete.");
        return false;
    }
    // An elevated worker must replace the launcher's depot with the installation's own
    // configuration, or the run stops here.
    if (IsElevated() && !UseInstallationDepot())
        return false;
    SetSettingsDirectoryName(QString::fromUtf8(m_options.depot.SettingsDirectory.c_str()));
    return true;
}

bool WorkerPatchTask::UseInstallationDepot()
{
    std::string problem;
    PatchDepotConfig installed;
    // Looks the installation's configuration up by the launcher's depot name; on failure `problem`
    // holds the text reported.
    if (!FindInstallationDepot(m_options.depot.Name.c_str(), installed, problem)) {
        Fail(problem);
        return false;
    }
    // Null when the launcher's depot and hosts agree with the installation's; otherwise names the
    // field that differs, for the refusal text.
    const char* field = FindDepotMismatch(m_options.depot, m_options.hosts, installed);
    if (field != nullptr) {
        char line[1024];
        FormatText(line, sizeof line,
                   "Refused: the launcher's depot '{0}' does not match this installation's configuration ({1}); "
                   "an elevated worker patches only what the installation's own configuration names.",
                   m_options.depot.Name, field);
        Fail(line);
        return false;
    }
    OnLog("Elevated: folders, addresses, hosts and programs come from this installation's configuration.");
    m_options.depot = installed;
    // Hosts are replaced as well, so neither the folders nor the addresses come from the launcher.
    m_options.hosts = installed.Hosts;
    return true;
}

void WorkerPatchTask::LogConfiguration()
{
    const PatchDepotConfig& d = m_options.depot;
    zel::heap_string hosts;
    // Joined with a space after each host, including the last.
    for (const zel::string& host : m_options.hosts) {
        hosts.append(host.c_str());
        hosts.append(" ");
    }
    char line[FormatTextDetails::kStringCapacity];
    // Every line is formatted into the same buffer of kStringCapacity characters, so longer values
    // are cut to fit.
    auto log = [&](const char* format, const auto&... values) {
        FormatText(line, sizeof line, format, values...);
        OnLog(line);
    };
    OnLog("PATCH DEPOT CONFIGURATION:");
    log("Depot: {0}", d.Name);
    log("Name: {0}-{1}-{2}", d.PatchServerName, d.EnvironmentName, d.PatchName);
    log("Existing Directory: {0}", d.LocalDir);
    log("Asset Directory: {0}", d.AssetDir);
    log("Apply Directory: {0}", d.ApplyDir);
    log("Old Directory: {0}", d.OldDir);
    log("Download Directory: {0}", d.DownloadDir);
    log("Remote URL: {0}", d.RemoteUrl);
    log("Download Type: {0}", d.DownloadType);
    log("Executable: {0}", d.Executable);
    log("Arguments: {0}", d.Arguments);
    log("Manifest Name: {0}", d.ManifestName);
    log("Asset Manifest Name: {0}", d.AssetManifestName);
    log("Asset Language: {0}", d.AssetLanguage);
    log("Version Name: {0}", d.VersionsName);
    log("Auth API: {0}", d.AuthAPI);
    log("Auth URL: {0}", d.AuthUrl);
    log("Auth Port: {0}", d.AuthPort);
    log("Announcement URL: {0}", d.AnnouncementUrl);
    log("Configuration Override URL: {0}", d.ConfigOverrideUrl);
    log("Settings Directory: {0}", d.SettingsDirectory);
    log("Alias: {0}", d.Alias);
    log("Selection Servers: {0}", d.SelectionServers);
    log("Hosts: {0}", hosts);
    log("Patch Type: {0}", d.PatchType);
    log("Patch Authentication: {0}", d.PatchAuthentication);
    log("Game Authentication: {0}", d.GameAuthentication);
    log("Launch Mode: {0}", d.LaunchMode);
    log("Background Download Speed: {0}", d.BackgroundDownloadSpeed);
    log("Background Upload Speed: {0}", d.BackgroundUploadSpeed);
    log("Updraft: {0}", d.Updraft);
    log("Redownload from Zero: {0}", d.RedownloadFromZero);
    log("Asset Invalidation: {0}", d.AssetInvalidation);
    log("HTTPS Support: {0}", d.HttpsSupport);
    log("Version: {0}", m_options.version);
    log("Remove Version Folder: {0}", m_options.versionFolder);
    log("Full Repair: {0}", m_options.fullRepair);
    log("Recovery: {0}", m_options.recovery);
    log("Elevated: {0}", m_options.elevated);
    log("Max Download Speed: {0}", m_options.maxDownloadSpeed);
    log("Max Upload Speed: {0}", m_options.maxUploadSpeed);
    log("Allow P2P: {0}", m_options.allowP2P);
}

bool WorkerPatchTask::RunClassicPatch()
{
    // The director lives on the stack; m_director points to it only while it runs, so a cookie
    // command can reach it, and is cleared before it goes.
    PatchingDirector director(this);
    ConfigurePatchingDirector(m_options.depot, director);
    m_director = &director;
    director.SetVersion(m_options.version.c_str());
    director.SetRemoveVersionFolder(m_options.versionFolder.c_str());
    director.SetAuthStrings(m_options.authString1.c_str(), m_options.authString2.c_str());
    director.SetCookie(m_options.cookie.c_str());
    director.SetRecoveryMode(m_options.depot.RedownloadFromZero ? 2 : 1);
    director.SetRecoveryAllowed(true);
    director.SetFullRepair(m_options.fullRepair);
    director.SetMaxDownloadSpeed(static_cast<int32_t>(m_options.maxDownloadSpeed));
    director.SetAllowP2P(m_options.allowP2P);
    director.SetHostList(m_options.hosts);
    // SSL peers are verified unless the settings file sets the key to false.
    director.SetVerifySsl(ReadPatcherSetting("Patcher/VerifySslPeer", true).toBool());

    // Commands that came while the options were read (a cookie, a cancel) are already applied.
    director.Run();
    m_director = nullptr;
    const int32_t code = GetDirectorResult();
    // Only patched or current count as success; a failed result, or one rewritten to cancelled,
    // makes Run stop.
    return code == PatchingDirector::kResultPatched || code == PatchingDirector::kResultCurrent;
}

void WorkerPatchTask::SendResult(int32_t code)
{
    // Without a channel no result is reported at all.
    if (GetChannel() == nullptr)
        return;
    PatchResultInfo result(code);
    result.errorCode = GetLogger()->GetLastErrorCode();
    result.errorMessage = m_failureText.c_str();
    if (m_streamingManager) {
        // A streaming run's statistics, and the figures the result record carries of them.
        m_streamingManager->GetStatistics(result.values);
        auto text = [&](const char* key) -> std::string {
            auto found = result.values.find(zel::string(key));
            return found != result.values.end() ? std::string(found->second.c_str()) : std::string();
        };
        // The manager's error message replaces the failure text only when it has one.
        if (!text("errormessage").empty())
            result.errorMessage = text("errormessage").c_str();
        result.errorUrl = text("errorurl").c_str();
        result.progressTime = std::strtoull(text("progresstime").c_str(), nullptr, 10);
        result.totalTime = static_cast<int32_t>(std::strtol(text("totaltime").c_str(), nullptr, 10));
        result.downloadedSize = std::strtoull(text("downloadedpaksize").c_str(), nullptr, 10);
        result.downloadSpeed = std::strtof(text("pakdownloadspeed").c_str(), nullptr);
        result.averageLatency = std::strtof(text("averagelatency").c_str(), nullptr);
    }
    char number[32];
    // Every result carries the last system error as an unsigned decimal under "errorinfo".
    FormatText(number, sizeof number, "{0}", static_cast<uint32_t>(GetLogger()->GetLastSystemError()));
    result.values[zel::string("errorinfo")] = zel::string(number);
    MessageWriter writer(kWorkerMessageCapacity);
    WriteResultMessage(result, writer);
    // While a streaming manager exists its threads log through the same channel: its send lock
    // keeps the records whole.
    if (m_streamingManager)
        m_streamingManager->SendToUi(writer.GetData(), writer.GetSize());
    else
        SendToParent(writer.GetData(), writer.GetSize());
}

}  // namespace ZEL
