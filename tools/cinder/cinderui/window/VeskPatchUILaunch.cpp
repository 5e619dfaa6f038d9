// The game's launch from the main window: the sign-in's expiry, the client's command line and
// credential block, the detached start and the watch over the running client.
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QSysInfo>
#include <QTimer>

#include <openssl/crypto.h>

#include <algorithm>
#include <cerrno>

#include <memory>

#include "cinder/cinderui/accounts/CredentialStore.h"
#include "cinder/cinderui/accounts/GameAuth.h"
#include "cinder/cinderui/accounts/codec/SocialNetwork.h"
#include "cinder/cinderui/shell/VeskSettings.h"
#include "cinder/cinderui/window/ClientCommandLine.h"
#include "cinder/cinderui/window/ConfiguredSigningConstants.h"
#include "cinder/cinderui/window/VeskPatchUI.h"
#include "cinder/cinderui/window/block/CredentialBlock.h"
#include "cinder/cinderui/worker/PatchRunnerInterface.h"
#include "cinder/director/PatchingDirector.h"
#include "log/Logger.h"
#include "os/Event.h"
#include "os/FileRename.h"
#include "os/Process.h"
#include "os/SharedMemory.h"
#include "os/UserFolders.h"
#include "os/Wait.h"
#include "text/DesktopEntry.h"
#include "ui_veskpatchui.h"

namespace ZEL {
namespace {

// A sign-in must stay valid this long after the start.
constexpr int kExpiryMarginSeconds = 900;
// The game's menu entry, under the name the window's desktop file has.
const char kGameEntryFile[] = "morva-vesk.desktop";

std::unique_ptr<GameAuth> CurrentBackEnd()
{
    return std::unique_ptr<GameAuth>(GameAuth::Create(ConfiguredSigningConstants()));
}

}  // namespace

void VeskPatchUI::LaunchGame()
{
    // A client started from here is still being watched.
    if (IsClassicDepot() && m_simpleMode && m_clientWatchTimer != nullptr && m_clientWatchTimer->isActive())
        return;
    if (m_depotConfig.GameAuthentication == 0) {
        LaunchClient();
        return;
    }
    if (IsSignInExpired(m_signIn.ticketExpiry, ServerNow())) {
        ReportError(
            tr("Authentication expired", "Authentication"),
            tr("Your login session has expired. Please log-in again to continue. (Error #2019)", "Authentication"),
            PatchResultInfo(), 2019, true);
        ClearSignIn();
        ShowHomeScreen();
        return;
    }
    LaunchClient(m_signIn);
}

bool VeskPatchUI::IsSignInExpired(const QDateTime& expiry, const QDateTime& serverNow)
{
    return !expiry.isValid() || expiry < serverNow.addSecs(kExpiryMarginSeconds);
}

void VeskPatchUI::LaunchClient()
{
    // The user and the machine, as the client knows a player who did not sign in.
    const QString user = QString::fromStdString(os::GetInvokingUser().name);
    const QString host = QSysInfo::machineHostName();
    QStringList arguments = ClientCommandLine::SplitTemplate(QString::fromStdString(m_depotConfig.Arguments.c_str()));
    const os::Handle block = WriteCredentialBlock(QStringLiteral("%1@%2").arg(user, host).toUtf8());
    if (block == os::kNullHandle)
        return;
    m_credentialEvent.reset(os::CreateEvent());
    BuildClientCommandLine(arguments, block, std::string());
    m_autoLaunch = false;
    if (!StartClient(arguments))
        ShowError(tr("Launch Failed"), tr("VESK has failed to launch. (Error #1019)"));
}

void VeskPatchUI::LaunchClient(const GameAuthResult::ResponseData& signIn)
{
    if (std::unique_ptr<GameAuth> backEnd = CurrentBackEnd(); backEnd && backEnd->HandOffLaunch())
        return;
    QStringList arguments = ClientCommandLine::SplitTemplate(QString::fromStdString(m_depotConfig.Arguments.c_str()));
    const os::Handle block = WriteCredentialBlock(QByteArray::fromStdString(signIn.authToken));
    if (block != os::kNullHandle) {
        m_credentialEvent.reset(os::CreateEvent());
        BuildClientCommandLine(arguments, block, signIn.selectionServers);
        arguments.append(
            QStringLiteral("--authapi=%1").arg(QString::fromStdString(AuthSchemeName(CurrentAuthScheme()))));
        m_autoLaunch = false;
        RegisterGameEntry();
        if (StartClient(arguments))
            return;
    }
    ShowError(tr("Launch Failed"), tr("VESK has failed to launch. (Error #1020)"));
}

bool VeskPatchUI::StartClient(const QStringList& arguments)
{
    // Relative to the launcher's folder; the client runs in its own folder.
    const QFileInfo executable(QString::fromStdString(m_depotConfig.Executable.c_str()));
    const std::string program = executable.absoluteFilePath().toStdString();
    std::vector<std::string> argv{program};
    for (const QString& argument : arguments)
        argv.push_back(argument.toStdString());
    // Only the block and the event reach the client, each at its own number, so the values on
    // its command line are valid there.
    std::vector<os::Handle> inherited{m_credentialBlock.get()};
    if (m_credentialEvent)
        inherited.push_back(m_credentialEvent.get());
    uint32_t pid = 0;
    int error = 0;
    if (!os::StartDetachedProcess(program, argv, executable.absolutePath().toStdString(), inherited, pid, &error)) {
        GetLogger()->Log(LogLevelError, 0, error, "The game {0} was not started: {1}", program, os::ErrorText(error));
        CloseCredentialHandles();
        return false;
    }
    GetLogger()->Log(LogLevelInfo, 0, 0, "Started the game {0} (process {1})", program, pid);
    WatchClientProcess(pid);
    return true;
}

os::Handle VeskPatchUI::WriteCredentialBlock(const QByteArray& firstPayload)
{
    // Copies of an earlier launch are no use to anyone now: its client holds its own.
    CloseCredentialHandles();
    const size_t size = CredentialBlock::SizeFor(static_cast<size_t>(firstPayload.size()));
    os::OwnedHandle mapping(os::CreateSharedMemory(size));
    if (!mapping) {
        ShowError(tr("Launch Failed"), tr("VESK has failed to launch. (Error #1036:%1)").arg(errno));
        return os::kNullHandle;
    }
    auto* view = static_cast<uint8_t*>(os::MapSharedMemory(mapping.get(), size));
    if (view == nullptr) {
        const int error = errno;
        mapping.reset();
        ShowError(tr("Launch Failed"), tr("VESK has failed to launch. (Error #1037:%1)").arg(error));
        return os::kNullHandle;
    }
    CredentialBlockContents contents;
    contents.firstPayload = firstPayload.toStdString();
    contents.storeName = m_credentialStore->Name().toStdString();
    unsigned char key[1024] = {};
    const int keySize = m_credentialStore->CopyKey(key, sizeof(key));
    std::copy(key, key + std::min<size_t>(static_cast<size_t>(keySize), contents.storeKey.size()),
              contents.storeKey.begin());
    OPENSSL_cleanse(key, sizeof(key));
    contents.social = StoredSocialCredentials();
    CredentialBlock::Key blockKey;
    CredentialBlock::WriteResult written;
    if (CredentialBlock::NewKey(blockKey))
        written = CredentialBlock::Write(view, size, blockKey, contents.Records());
    else
        written.status = CredentialBlock::Status::kCipherUnavailable;
    os::UnmapSharedMemory(view, size);
    if (written.status == CredentialBlock::Status::kRecordsLeftOut)
        GetLogger()->Log(LogLevelWarning, 0, 0, "The credential block holds only {0} of its records", written.written);
    if (written.status != CredentialBlock::Status::kComplete &&
        written.status != CredentialBlock::Status::kRecordsLeftOut) {
        // No key or no cipher: an unreadable block must not reach the client.
        mapping.reset();
        ShowError(tr("Launch Failed"), tr("VESK has failed to launch. (Error #1037:%1)").arg(0));
        return os::kNullHandle;
    }
    m_credentialBlock = std::move(mapping);
    return m_credentialBlock.get();
}

std::vector<SocialBlockRecord> VeskPatchUI::StoredSocialCredentials() const
{
    // The networks the player is signed in to on the social page, each record's text as UTF-8.
    std::vector<SocialBlockRecord> records;
    for (const auto& [network, record] : m_ui->socialMediaWidget->GetSocialTokens())
        records.push_back({network, SocialNetworkTag(network), record.toStdString()});
    return records;
}

void VeskPatchUI::CloseCredentialHandles()
{
    m_credentialBlock.reset();
    m_credentialEvent.reset();
}

void VeskPatchUI::BuildClientCommandLine(QStringList& arguments, os::Handle block, const std::string& selectionServers)
{
    ClientPlaceholderValues values;
    values.authDllPath = AuthDllPath();
    values.authAreaId = AuthAreaId();
    values.channel =
        ClientCommandLine::Channel(static_cast<uint32_t>(m_channelPid), static_cast<uint32_t>(m_channelMapping));
    values.credentials =
        ClientCommandLine::HandlePair(static_cast<uint32_t>(block), static_cast<uint32_t>(m_credentialEvent.get()));
    values.expansionLevel = QString::number(ExpansionLevel());
    values.language = m_settings->LanguageName();
    values.selectionServers = QString::fromStdString(
        selectionServers.empty() ? std::string(m_depotConfig.SelectionServers.c_str()) : selectionServers);
    ClientCommandLine::FillPlaceholders(arguments, values);
    ClientCommandLine::AppendRealmAndCharacter(arguments, m_realmId, m_characterId);
}

QString VeskPatchUI::AuthDllPath() const
{
    return QStringLiteral("%1/dlls/%2")
        .arg(QDir::currentPath(), QString::fromStdString(AuthSchemeName(CurrentAuthScheme())));
}

QString VeskPatchUI::AuthAreaId() const
{
    const std::unique_ptr<GameAuth> backEnd = CurrentBackEnd();
    return backEnd ? QString::number(backEnd->GetAreaId()) : QStringLiteral("999");
}

int VeskPatchUI::ExpansionLevel() const
{
    // No sign-in result here names the player's expansions: without a choice in the settings
    // the client starts with the base game's level.
    const int pack = m_settings->ExpansionPack();
    return pack != -1 ? pack : 0;
}

void VeskPatchUI::RegisterGameEntry() const
{
    const std::string folder = os::GetProgramsFolder(os::GetInvokingUser());
    if (folder.empty())
        return;
    const QString local =
        QDir::toNativeSeparators(QDir(QString::fromStdString(m_depotConfig.LocalDir.c_str())).absolutePath());
    std::string entry =
        FormatApplicationEntry("VESK", QApplication::applicationFilePath().toStdString(), std::string());
    entry += "Path=" + EscapeEntryValue(local.toStdString()) + "\nCategories=Game;\n";
    QDir().mkpath(QString::fromStdString(folder));
    QSaveFile file(QString::fromStdString(folder) + QLatin1Char('/') + QLatin1String(kGameEntryFile));
    if (!file.open(QIODevice::WriteOnly) || file.write(entry.data(), static_cast<qint64>(entry.size())) < 0 ||
        !file.commit())
        GetLogger()->Log(LogLevelWarning, 0, 0, "The game's menu entry was not written: {0}",
                         file.errorString().toStdString());
}

void VeskPatchUI::WatchClientProcess(uint32_t pid)
{
    m_clientProcess.reset(os::OpenProcess(pid));
    if (IsStreamingDepot()) {
        SetRunnerThrottled(true);
        m_progressPage->SetGameRunning(true);
        showMinimized();
    }
    delete m_clientWatchTimer;
    m_clientWatchTimer = new QTimer(this);
    m_clientWatchTimer->setInterval(1000);
    connect(m_clientWatchTimer, &QTimer::timeout, this, &VeskPatchUI::slot_checkClientProcess);
    m_clientWatchTimer->start();
    if (std::unique_ptr<GameAuth> backEnd = CurrentBackEnd())
        backEnd->OnClientStarted();
}

void VeskPatchUI::slot_checkClientProcess()
{
    if (IsStreamingDepot())
        CheckStreamingClient();
    else
        CloseWhenClientReady();
}

void VeskPatchUI::CheckStreamingClient()
{
    if (!m_clientProcess)
        return;
    // Nothing to do for the run and no worker serving the client: as a classic depot.
    if (m_channelMapping == 0 && m_lastResult.resultCode == PatchingDirector::kResultCurrent) {
        CloseWhenClientReady();
        if (!m_clientProcess)
            return;
    }
    if (const os::Handle client = m_clientProcess.get(); os::WaitForAny(&client, 1, 0) != 0)
        return;
    SetRunnerThrottled(false);
    m_progressPage->SetGameRunning(false);
    ForgetClient();
    showNormal();
    raise();
    activateWindow();
}

void VeskPatchUI::CloseWhenClientReady()
{
    bool ready = true;
    if (m_credentialEvent) {
        const os::Handle event = m_credentialEvent.get();
        ready = os::WaitForAny(&event, 1, 0) == 0;
        if (ready)
            os::ResetEvent(m_credentialEvent.get());
    }
    // Without an event (no Linux form of "input idle") a started client counts as ready.
    if (ready)
        CloseCredentialHandles();
    // A classic depot's client that has ended is forgotten, whether or not the window closes
    // for it, so that its handle and timer do not outlive it (a streaming depot's watch does
    // that itself).
    const os::Handle client = m_clientProcess.get();
    if (IsClassicDepot() && client != os::kNullHandle && os::WaitForAny(&client, 1, 0) == 0)
        ForgetClient();
    if (ready && m_simpleMode)
        close();
}

void VeskPatchUI::ForgetClient()
{
    int exitCode = 0;
    if (m_clientProcess && os::GetProcessExitCode(m_clientProcess.get(), exitCode))
        GetLogger()->Log(LogLevelInfo, 0, 0, "The game ended with {0}", exitCode);
    m_clientProcess.reset();
    CloseCredentialHandles();
    if (m_clientWatchTimer != nullptr) {
        m_clientWatchTimer->stop();
        m_clientWatchTimer->deleteLater();
        m_clientWatchTimer = nullptr;
    }
}

void VeskPatchUI::SetRunnerThrottled(bool throttled)
{
    // The streaming worker slows its background downloads while the game plays.
    PatchRunnerInterface* runner = AsPatchRunner(m_task);
    if (runner == nullptr)
        return;
    if (throttled)
        runner->Throttle();
    else
        runner->Unthrottle();
}

void VeskPatchUI::OnSignedIn()
{
    SaveLoginSettings();
    m_ui->socialButton->setEnabled(true);
    // The player's credential store (whose name and key the game's block carries) is opened by
    // the social page, which reloads and checks the kept social sign-ins from it.
    m_ui->socialMediaWidget->TestStoredTokens(m_ui->username->text().toUtf8(), m_ui->password->text().toUtf8());
    CheckVersions(m_autoLaunch ? TaskVersionsForPlay : TaskVersions);
    m_ui->password->clear();
    m_ui->secondFactor->clear();
}

}  // namespace ZEL
