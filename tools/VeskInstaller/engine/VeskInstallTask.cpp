#include "VeskInstaller/engine/VeskInstallTask.h"

#include <QString>

#include <algorithm>
#include <bit>
#include <chrono>
#include <climits>
#include <vector>

#include "VeskInstaller/engine/ArchiveInfo.h"
#include "VeskInstaller/engine/BundleInfo.h"
#include "VeskInstaller/engine/QtText.h"
#include "VeskInstaller/engine/RollbackLog.h"
#include "VeskInstaller/engine/ScopedLock.h"
#include "VeskInstaller/engine/VeskInstallErrorLogger.h"
#include "VeskInstaller/engine/VeskInstallRemoteLogger.h"
#include "config/ConfigFile.h"
#include "config/channel/InstallerChannel.h"
#include "config/log/LoggerNames.h"
#include "ipc/MessageReader.h"
#include "ipc/MessageWriter.h"
#include "ipc/SharedMemoryChannel.h"
#include "os/CompletionPort.h"
#include "os/Drives.h"
#include "os/FileSystem.h"
#include "text/StringUtils.h"

namespace ZEL {
namespace {

// How long a record that waits for room sleeps between tries; the sleep ends early when the
// window goes away.
constexpr float kRoomPollSeconds = 0.002f;

}  // namespace

VeskInstallTask::VeskInstallTask(const ConfigFile& config, InstallerLanguage language)
    : m_drives(std::make_shared<os::Drives>()), m_config(config), m_language(language), m_user(os::GetInvokingUser())
{
}

// Deleting the channel closes it; the window then sees the channel closed.
VeskInstallTask::~VeskInstallTask() = default;

void VeskInstallTask::SetIdentifiers(const std::u16string& affiliateId, const std::u16string& webId)
{
    m_affiliateId = affiliateId;
    m_webId = webId;
}

int32_t VeskInstallTask::Run()
{
    const int32_t connected = ConnectToUserInterface();
    if (connected != 0) {
        return connected;
    }
    // Nothing to set up before archives are opened here: libarchive needs no registration
    // and there is no COM.
    if (!Install()) {
        if (VeskInstallErrorLogger* logger = VeskInstallErrorLogger::Instance()) {
            return logger->GetErrorLocation();
        }
    }
    return 0;
}

int32_t VeskInstallTask::ConnectToUserInterface()
{
    const int32_t pid = m_config.GetInt(u"CommandLine", u"RemoteProcessId", 0);
    const uint64_t mapping = m_config.GetUInt64(u"CommandLine", u"ChannelMapping", 0);
    // A handle value is a descriptor number; anything larger names no handle of the window.
    if (pid <= 0 || mapping > static_cast<uint64_t>(INT_MAX)) {
        return kChannelNotOpened;
    }
    auto channel = std::make_unique<SharedMemoryChannel>();
    if (!channel->OpenChannel(static_cast<uint32_t>(pid), static_cast<uint32_t>(mapping))) {
        return kChannelNotOpened;
    }
    m_channel = std::move(channel);

    m_receiveBuffer.resize(kInstallerReceiveBufferSize);
    const uint32_t length =
        m_channel->Receive(m_receiveBuffer.data(), kInstallerReceiveBufferSize, kInstallerWaitForever);
    if (length == 0) {
        return kNoOptions;
    }
    MessageReader reader(m_receiveBuffer.data(), length);
    return ReadInstallOptions(reader) ? 0 : kBadOptions;
}

bool VeskInstallTask::ReadInstallOptions(MessageReader& reader)
{
    m_bootstrapperFile = m_config.GetValue(u"CommandLine", u"BootstrapperFile", std::u16string());
    m_bootstrapperResourceId = m_config.GetInt(u"CommandLine", u"BootstrapperResourceId", 0);
    m_sourcePath = m_config.GetValue(u"CommandLine", u"SourcePath", std::u16string());
    if (m_sourcePath.empty()) {
        m_sourcePath = ToWide(os::GetCurrentFolder());
    }
    zel::wstring directory;
    uint32_t mode = 0;
    if (!reader.ReadString(directory) || !reader.ReadU32(mode)) {
        return false;
    }
    m_installDirectory.assign(directory.c_str(), directory.size());
    m_installMode = static_cast<InstallMode>(mode);
    return true;
}

bool VeskInstallTask::Install()
{
    // Also when the window cancels at once: an interrupted run may have left the player's files
    // moved aside and its own in their place.
    RemoveEarlierReplacedFiles();
    bool result = true;
    if (!IsCancelRequested()) {
        result = PrepareInstallation();
    }
    if (MayContinue(result)) {
        result = ExtractArchives();
    }
    if (MayContinue(result)) {
        result = CompleteInstallation();
    }
    if (m_installMode == kNewInstallation && (!result || (IsCancelRequested() && !m_committed))) {
        Rollback();
    }
    SendInstallationFinished(m_committed ? kCommitted : !result ? kFailed : kCancelled);
    return result;
}

bool VeskInstallTask::PrepareInstallation()
{
    Log(LogLevelInfo, "Preparing installation...");
    SendProgressStatus(ToU16(tr("Starting...")));
    bool result = true;
    if (MayContinue(result)) {
        result = CreateRollbackLog();
    }
    if (MayContinue(result)) {
        result = ReadBundles();
    }
    if (MayContinue(result)) {
        result = CreateInstallDirectory();
    }
    return result;
}

bool VeskInstallTask::ExtractArchives()
{
    int discs = m_config.GetInt(u"Installer", u"DiscCount", 1);
    if (!IsSourceOnRemovableDrive()) {
        discs = 1;
    }
    bool result = true;
    for (int disc = 1; disc <= discs && MayContinue(result); ++disc) {
        if (disc == 1) {
            SendProgressStatus(ToU16(tr("Extracting...")));
        } else {
            SendProgressStatus(ToU16(tr("Extracting disc %1...").arg(disc)));
            result = WaitForDisc(disc);
        }
        if (MayContinue(result)) {
            result = OpenArchives();
        }
        if (MayContinue(result)) {
            result = CheckDiskSpace();
        }
        if (MayContinue(result) && GetOpenArchiveCount() > 0) {
            result = ExtractArchivesInParallel();
        }
    }
    // Whatever happened, the bar ends full: the rest of the total counts as extracted.
    AddExtractedBytes(std::u16string(), m_totalBytes - m_extractedBytes);
    return result;
}

bool VeskInstallTask::CompleteInstallation()
{
    Log(LogLevelInfo, "Completing installation...");
    SendProgressValue(100.0f);
    SendProgressStatus(ToU16(tr("Finishing...")));
    bool result = true;
    if (MayContinue(result)) {
        // The patcher finds its settings missing and writes its own: never a failure.
        CreateConfigurationFiles();
    }
    if (m_installMode != kRepairOlderInstallation && m_installMode != kUpgradeOlderInstallation) {
        if (MayContinue(result)) {
            result = CreateStartMenuEntries();
        }
        if (MayContinue(result)) {
            result = CreateDesktopEntries();
        }
    }
    if (MayContinue(result)) {
        result = CreateUninstallEntry();
    }
    if (MayContinue(result)) {
        // From here on the installation stays, whatever follows: the files it replaced are
        // not needed any more.
        m_committed = true;
        if (m_rollbackLog != nullptr) {
            m_rollbackLog->DropReplacedFiles();
        }
    }
    if (MayContinue(result)) {
        InstallRedistributables();
    }
    return result;
}

void VeskInstallTask::SendProgressValue(float percent)
{
    MessageWriter writer(kInstallerMessageWriterCapacity);
    writer.AppendU32(kProgressValue);
    writer.AppendU32(std::bit_cast<uint32_t>(percent));
    SendMessage(writer.GetData(), writer.GetSize());
}

void VeskInstallTask::SendProgressStatus(const std::u16string& text)
{
    MessageWriter writer(kInstallerMessageWriterCapacity);
    writer.AppendU32(kProgressStatus);
    writer.AppendString(text.c_str());
    SendMessage(writer.GetData(), writer.GetSize());
}

void VeskInstallTask::SendDiscPrompt(const std::u16string& disc)
{
    MessageWriter writer(kInstallerMessageWriterCapacity);
    writer.AppendU32(kDiscPrompt);
    writer.AppendString(disc.c_str());
    SendMessage(writer.GetData(), writer.GetSize());
}

void VeskInstallTask::SendDiscFound()
{
    MessageWriter writer(kInstallerMessageWriterCapacity);
    writer.AppendU32(kDiscFound);
    SendMessage(writer.GetData(), writer.GetSize());
}

void VeskInstallTask::SendInstallationFinished(uint32_t result)
{
    MessageWriter writer(kInstallerMessageWriterCapacity);
    writer.AppendU32(kInstallationFinished);
    writer.AppendU32(result);
    // Without it the window would take a committed installation for a broken channel.
    SendMessage(writer.GetData(), writer.GetSize(), Delivery::kWaitForRoom);
}

void VeskInstallTask::SendMessage(const void* data, uint32_t length, Delivery delivery)
{
    ScopedLock lock(&m_sendLock);
    if (m_channel == nullptr) {
        return;
    }
    if (!m_channel->Send(data, length) && delivery == Delivery::kWaitForRoom) {
        SendWaitingForRoom(data, length);
    }
    ReceiveMessages(0.0f);
}

bool VeskInstallTask::SendWaitingForRoom(const void* data, uint32_t length)
{
    if (length > kInstallerChannelMaxPayload) {
        return false;
    }
    ++m_recordsWaitedForRoom;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(kWaitForRoomSeconds);
    while (std::chrono::steady_clock::now() < deadline) {
        // Waits a moment on the window's end; true when the window went away.
        if (m_channel->PollPeer(kRoomPollSeconds)) {
            return false;
        }
        if (m_channel->Send(data, length)) {
            return true;
        }
    }
    return false;
}

void VeskInstallTask::ReceiveMessages(float seconds)
{
    ScopedLock lock(&m_sendLock);
    if (m_channel == nullptr) {
        return;
    }
    const uint32_t length = m_channel->Receive(m_receiveBuffer.data(), kInstallerReceiveBufferSize, seconds);
    if (length > 0) {
        // Handling a record sends, and every send polls into the buffer again: the record is
        // read from a copy of its own.
        const std::vector<uint8_t> record(m_receiveBuffer.begin(), m_receiveBuffer.begin() + length);
        MessageReader reader(record.data(), length);
        HandleMessage(reader);
    }
}

void VeskInstallTask::HandleMessage(MessageReader& reader)
{
    uint32_t command = 0;
    if (reader.ReadU32(command) && command == kCancelCommand) {
        Log(LogLevelInfo, "Processing cancellation request.");
        m_cancelRequested.store(true);
    }
}

void VeskInstallTask::AddExtractedBytes(const std::u16string& item, uint64_t delta)
{
    ScopedLock lock(&m_progressLock);
    if (m_currentFile.empty() && !item.empty()) {
        m_currentFile = item;
        const QString name = QString::fromUtf16(item.data(), static_cast<int>(item.size()));
        SendProgressStatus(ToU16(tr("Extracting %1...").arg(name)));
    }
    m_extractedBytes += delta;
    // Nothing to extract (no archive was opened) is as good as everything extracted; 0 / 0
    // would send NaN. The archives' own counts may pass the sizes they listed: the bar stops
    // at full.
    const double percent =
        m_totalBytes == 0 ? 100.0 : static_cast<double>(m_extractedBytes) / static_cast<double>(m_totalBytes) * 100.0;
    SendProgressValue(static_cast<float>(std::clamp(percent, 0.0, 100.0)));
}

void VeskInstallTask::ClearCurrentFile(const std::u16string& item)
{
    ScopedLock lock(&m_progressLock);
    if (m_currentFile == item) {
        m_currentFile.clear();
    }
}

void VeskInstallTask::RecordError(int32_t location, int32_t code)
{
    if (VeskInstallErrorLogger* logger = VeskInstallErrorLogger::Instance()) {
        logger->SetError(location, code);
    }
}

void VeskInstallTask::ReportErrorOfKind(int32_t location, int32_t code, uint32_t kind, const MessageWriter& payload)
{
    if (auto* remote = dynamic_cast<VeskInstallRemoteLogger*>(GetLogger())) {
        remote->ReportError(location, code, kind, payload);
    } else {
        RecordError(location, code);
    }
}

void VeskInstallTask::ReportErrorOfKind(int32_t location, int32_t code, uint32_t kind)
{
    ReportErrorOfKind(location, code, kind, MessageWriter(0));
}

}  // namespace ZEL
