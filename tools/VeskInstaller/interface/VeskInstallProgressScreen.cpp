/*
 * Runs the installation on the progress page by handing the real work to a second copy of the
 * installer, or to a configured background program, which may be started elevated, and talking to
 * it over a shared-memory channel. A worker thread starts the copy, sends it the folder and mode,
 * and reads its messages until it reports a result. Every screen update goes back to the GUI
 * thread through queued signals. The GUI thread and the worker share m_state (0 while running),
 * m_cancelRequested and m_stopRequested. A run must be stopped, which joins its thread, before
 * another can start; afterwards the page launches the game or opens its website, shows a message,
 * or closes the window.
 */
#include "VeskInstaller/interface/VeskInstallProgressScreen.h"

#include <QGuiApplication>
#include <QLocale>
#include <QTimer>

#include <bit>
#include <cerrno>
#include <chrono>
#include <system_error>

#include "VeskInstaller/engine/CommandLineArguments.h"
#include "VeskInstaller/engine/InstallerElevation.h"
#include "VeskInstaller/engine/InstallerExitCode.h"
#include "VeskInstaller/engine/QtText.h"
#include "VeskInstaller/engine/VeskInstallErrorLogger.h"
#include "VeskInstaller/engine/VeskInstallTask.h"
#include "VeskInstaller/interface/VeskInstallApplication.h"
#include "VeskInstaller/interface/VeskInstallLicenseScreen.h"
#include "VeskInstaller/interface/VeskInstallMessageBox.h"
#include "VeskInstaller/interface/VeskInstallWidget.h"
#include "config/ConfigFile.h"
#include "config/HighResolutionTimer.h"
#include "config/channel/InstallerChannel.h"
#include "config/log/LoggerNames.h"
#include "ipc/MessageReader.h"
#include "ipc/MessageWriter.h"
#include "ipc/SharedMemoryChannel.h"
#include "os/Process.h"
#include "os/Wait.h"
#include "os/x11/ProcessWindow.h"
#include "text/FormatText.h"
#include "text/StringUtils.h"
#include "ui_VeskInstallWidget.h"

namespace ZEL {
namespace {

// The program started as the background copy; when empty, the installer's own executable is used.
std::string s_backgroundProgram;

// Stores the location and code as the run's error only when an error logger instance exists;
// otherwise it does nothing.
void RecordError(int32_t location, int32_t code)
{
    if (VeskInstallErrorLogger* logger = VeskInstallErrorLogger::Instance()) {
        logger->SetError(location, code);
    }
}

// Gives 0 when no high-resolution timer is available, so the start time is then 0.
int64_t NowTicks()
{
    const HighResolutionTimer* timer = GetHighResolutionTimer();
    return timer != nullptr ? timer->GetTicks() : 0;
}

}  // namespace

VeskInstallProgressScreen::VeskInstallProgressScreen(QWidget* parent) : QWidget(parent)
{
}

VeskInstallProgressScreen::~VeskInstallProgressScreen()
{
    // The window shuts the page down first; this only guards against a thread left running.
    if (m_installThread.joinable()) {
        StopInstallation();
    }
}

void VeskInstallProgressScreen::SetBackgroundProgram(const std::string& path)
{
    // Only runs started after this call use the new path.
    s_backgroundProgram = path;
}

bool VeskInstallProgressScreen::Initialize()
{
    // Ties the page to the main window's form. Every other method uses m_ui, so this must run
    // before them.
    m_ui = VeskInstallApplication::Instance()->GetMainWidget()->GetForm();
    // The language code picks the localized "installing" picture, e.g. installingprog_<code>.png.
    const QString code = QString::fromLatin1(GetLanguageCode(VeskInstallApplication::Instance()->GetLanguage()));
    m_ui->installingLabel->setPixmap(
        QPixmap(QStringLiteral(":/veskinstall/Resources/installingprog_%1.png").arg(code)));
    m_ui->progressBackgroundLabel->setPixmap(QPixmap(QStringLiteral(":/veskinstall/Resources/installer_bg2.png")));
    AddDropShadow(m_ui->progressLabel);
    // The signals are emitted on the worker thread. Queued connections run their slots on the GUI
    // thread, in the order they were emitted.
    const auto queued = Qt::QueuedConnection;
    connect(this, &VeskInstallProgressScreen::signal_showGenericErrorMessage, this,
            &VeskInstallProgressScreen::ShowGenericErrorMessage, queued);
    connect(this, &VeskInstallProgressScreen::signal_showAccessDeniedMessage, this,
            &VeskInstallProgressScreen::ShowAccessDeniedMessage, queued);
    connect(this, &VeskInstallProgressScreen::signal_showSharingViolationMessage, this,
            &VeskInstallProgressScreen::ShowSharingViolationMessage, queued);
    connect(this, &VeskInstallProgressScreen::signal_showInsufficientDiskSpaceMessage, this,
            &VeskInstallProgressScreen::ShowInsufficientDiskSpaceMessage, queued);
    connect(this, &VeskInstallProgressScreen::signal_showErrorMessage, this,
            &VeskInstallProgressScreen::ShowErrorMessage, queued);
    connect(this, &VeskInstallProgressScreen::signal_setProgressValue, this,
            &VeskInstallProgressScreen::on_setProgressValue, queued);
    // Status text goes straight to the label, with no slot of this page in between.
    connect(this, &VeskInstallProgressScreen::signal_setProgressStatus, m_ui->progressLabel, &QLabel::setText, queued);
    connect(this, &VeskInstallProgressScreen::signal_promptForDiscChange, this,
            &VeskInstallProgressScreen::PromptForDiscChange, queued);
    connect(this, &VeskInstallProgressScreen::signal_discChanged, this, &VeskInstallProgressScreen::on_discChanged,
            queued);
    connect(this, &VeskInstallProgressScreen::signal_installationFinished, this,
            &VeskInstallProgressScreen::on_installationFinished, queued);
    connect(m_ui->cancelButton, &QPushButton::clicked, this, &VeskInstallProgressScreen::on_cancelButton_clicked);
    return true;
}

void VeskInstallProgressScreen::ShowPage()
{
    // Page 1 of the window's stacked pages is the progress page.
    m_ui->screensStackedWidget->setCurrentIndex(1);
}

bool VeskInstallProgressScreen::StartInstallation(const std::u16string& folder, bool elevated, int mode)
{
    LogFormat(LogLevelInfo, "Starting{0}installation to: {1}", elevated ? " elevated " : " ", folder);
    m_installDirectory = folder;
    m_elevated = elevated;
    m_installMode = mode;
    // Flags and state are reset before the thread starts: the receive loop runs only while m_state
    // is 0, and a stop left over from an earlier run would end the new one at once.
    m_cancelRequested = false;
    m_stopRequested = false;
    m_state = 0;
    m_startTicks = NowTicks();
    m_ui->progressBar->setValue(0);
    m_ui->progressLabel->setText(tr("Starting..."));
    m_ui->cancelButton->setEnabled(true);
    VeskInstallApplication::Instance()->SetTaskbarNormal();
    VeskInstallApplication::Instance()->SetTaskbarProgress(0);
    return StartInstallationThread();
}

bool VeskInstallProgressScreen::StartInstallationThread()
{
    // A joinable thread, even one whose run has already ended, makes this return without starting
    // a new one. Callers that restart first call StopInstallation, which joins it.
    if (m_installThread.joinable()) {
        return true;
    }
    try {
        m_installThread = std::thread(&VeskInstallProgressScreen::RunInstallation, this);
    } catch (const std::system_error& error) {
        const int code = error.code().value();
        RecordError(kThreadFailed, code);
        LogFormat(LogLevelError, "Error creating installation thread. CreateThread returned {0}.", code);
        ShowGenericErrorMessage(kThreadFailed, code);
        // State 2 marks a run that ended without success and shows no cancellation; the error is
        // already on screen.
        m_state = 2;
        return false;
    }
    return true;
}

void VeskInstallProgressScreen::RequestCancel()
{
    // Only a run still going logs the cancellation. The cancel command itself is sent once by the
    // receive loop.
    if (m_state == 0) {
        Log(LogLevelInfo, "Cancelling installation.");
    }
    m_cancelRequested = true;
}

void VeskInstallProgressScreen::StopInstallation()
{
    // The cancel goes first so that the copy is asked to stop. The stop flag then bounds how long
    // the receive loop keeps waiting. The join blocks the GUI thread until RunInstallation
    // returns.
    RequestCancel();
    m_stopRequested = true;
    if (m_installThread.joinable()) {
        m_installThread.join();
    }
}

void VeskInstallProgressScreen::Shutdown()
{
    // Only a run that was started has anything to cancel: a window closed on the licence page
    // logs no cancellation.
    if (m_installThread.joinable()) {
        StopInstallation();
    }
    // A game that is still starting goes on by itself.
    if (m_gameStartupCheckTimer != nullptr) {
        m_gameStartupCheckTimer->stop();
        delete m_gameStartupCheckTimer;
        m_gameStartupCheckTimer = nullptr;
    }
    m_gameProcess.reset();
}

void VeskInstallProgressScreen::RunInstallation()
{
    // ReceiveMessages runs only when the start succeeded. FinishBackgroundProcess runs in every
    // case, so a copy that started but failed later is still waited for, and the channel is
    // dropped.
    const bool ok = StartBackgroundProcess() && ReceiveMessages();
    FinishBackgroundProcess();
    // A state already set by the copy's finished message is kept; only a run that failed before
    // reporting gets 2 (error) or 3 (cancelled).
    if (!ok && m_state == 0) {
        // A run that the player ended (closing the window, going back) counts as cancelled.
        m_state = m_stopRequested ? 3 : 2;
    }
    // Queued to the GUI thread, where on_installationFinished decides what to show.
    emit signal_installationFinished();
}

std::vector<std::string> VeskInstallProgressScreen::GetBackgroundArguments(uint64_t mappingHandle, uint32_t pid) const
{
    const VeskInstallApplication* application = VeskInstallApplication::Instance();
    const ConfigFile& config = application->GetConfig();
    // The handle is written as 16 hex digits, e.g. 31 gives "000000000000001F"; -pid lets the copy
    // open this process's handles.
    std::vector<std::string> arguments = {"-channel",  FormatTextString("{0:X16}", mappingHandle),
                                          "-pid",      std::to_string(pid),
                                          "-language", GetLanguageName(application->GetLanguage())};
    const std::u16string source = config.GetValue(u"CommandLine", u"SourcePath", std::u16string());
    if (!source.empty()) {
        // -source is added only when the configuration names a source path.
        arguments.insert(arguments.end(), {"-source", ToUtf8(source)});
    }
    const int32_t resource = config.GetInt(u"CommandLine", u"BootstrapperResourceId", 0);
    // -bootstrapper and -resource travel together, only for a non-zero resource id; the
    // bootstrapper file may then be an empty value.
    if (resource != 0) {
        arguments.insert(
            arguments.end(),
            {"-bootstrapper", ToUtf8(config.GetValue(u"CommandLine", u"BootstrapperFile", std::u16string())),
             "-resource", std::to_string(resource)});
    }
    // Each id comes from the application first and from the configuration when that is empty; it
    // is left out when both are empty.
    std::u16string affiliateId = ToU16(application->GetAffiliateId());
    if (affiliateId.empty()) {
        affiliateId = config.GetValue(u"CommandLine", u"AffiliateId", std::u16string());
    }
    if (!affiliateId.empty()) {
        arguments.insert(arguments.end(), {"-affiliateid", ToUtf8(affiliateId)});
    }
    std::u16string webId = ToU16(application->GetWebId());
    if (webId.empty()) {
        webId = config.GetValue(u"CommandLine", u"WebId", std::u16string());
    }
    if (!webId.empty()) {
        arguments.insert(arguments.end(), {"-webid", ToUtf8(webId)});
    }
    return arguments;
}

bool VeskInstallProgressScreen::StartBackgroundProcess()
{
    Log(LogLevelInfo, "Launching background process.");
    if (m_elevated) {
        SetProcessObjectPermissions();
    }
    // The channel is created before the copy starts, because its mapping handle is part of the
    // copy's arguments.
    m_channel = std::make_unique<SharedMemoryChannel>();
    if (!CreateInstallerChannel(*m_channel)) {
        const int error = errno;
        RecordError(kChannelFailed, error);
        LogFormat(LogLevelError, "Error creating shared memory channel. CreateChannel returned {0}.", error);
        emit signal_showGenericErrorMessage(kChannelFailed, error);
        return false;
    }
    // An empty path here means the own executable could not be found, since the configured path is
    // used only when not empty.
    const std::string program = s_backgroundProgram.empty() ? os::GetOwnExecutablePath() : s_backgroundProgram;
    if (program.empty()) {
        RecordError(kOwnPathFailed, ENOENT);
        LogFormat(LogLevelError, "Error starting background installer. GetModuleFileName returned {0}.", ENOENT);
        emit signal_showGenericErrorMessage(kOwnPathFailed, ENOENT);
        return false;
    }
    std::vector<std::string> argv = {program};
    const std::vector<std::string> arguments =
        GetBackgroundArguments(static_cast<uint32_t>(m_channel->GetMappingHandle()), os::GetCurrentProcessId());
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // Elevated through the configured elevation program, otherwise started as it is; the copy
    // starts in the current folder, which is the installer's own.
    const std::string helper = m_elevated ? GetElevationHelper(VeskInstallApplication::Instance()->GetConfig()) : "";
    os::ElevatedProcess started;
    const int error = os::StartElevated(argv, helper, started);
    // The process handle and pid are stored before the error check, so that
    // FinishBackgroundProcess can still wait for whatever was started.
    m_backgroundProcess.reset(started.process);
    m_backgroundPid = started.pid;
    m_backgroundThroughHelper = started.throughHelper;
    if (error != 0) {
        RecordError(kStartFailed, error);
        LogFormat(LogLevelError, "Error starting background installer. ShellExecuteEx returned {0}.", error);
        emit signal_showGenericErrorMessage(kStartFailed, error);
        return false;
    }
    // Options are sent only once the copy has connected; they are the first message it receives.
    if (!WaitForBackgroundProcess()) {
        return false;
    }
    SendInstallOptions();
    Log(LogLevelInfo, "Connected to background process.");
    return true;
}

os::ElevatedProcess VeskInstallProgressScreen::BackgroundProcess() const
{
    // Bundles the stored process, pid and helper flag for the os calls, without giving up
    // ownership of the handle.
    return os::ElevatedProcess{m_backgroundProcess.get(), m_backgroundPid, m_backgroundThroughHelper};
}

bool VeskInstallProgressScreen::WaitForBackgroundProcess()
{
    // Each failed accept step is a chance to notice a stop or a copy that has already ended. While
    // the copy runs, the wait goes on without a limit.
    while (!m_channel->Accept(kInstallerAcceptStepSeconds)) {
        if (m_stopRequested) {
            Log(LogLevelInfo, "Stopped waiting for the background process.");
            return false;
        }
        os::ElevatedExit exit;
        // False means the copy, or the elevation program, is still running: keep waiting.
        if (!os::GetElevatedExit(BackgroundProcess(), exit)) {
            continue;
        }
        // The elevation program ended without starting the copy: the player said no.
        if (exit.declined) {
            RecordError(kStartFailed, kElevationDeclined);
            LogFormat(LogLevelError, "Error starting background installer. The elevation was declined (exit code {0}).",
                      exit.code);
            emit signal_showErrorMessage(UnableToCopyText());
            return false;
        }
        int32_t location = 0;
        int32_t code = 0;
        // The exit code of the copy is split into the location and code reported for it.
        LocationFromExitCode(exit.code, location, code);
        RecordError(location, code);
        LogFormat(LogLevelError,
                  "Error starting background installer. The background process exited unexpectedly with code {0}.",
                  exit.code);
        emit signal_showGenericErrorMessage(location, code);
        return false;
    }
    return true;
}

bool VeskInstallProgressScreen::SetProcessObjectPermissions()
{
    // The copy opens this process's channel handles through /proc: as the same user, or as root
    // through the elevation program, it needs no grant, and none is given to anyone else.
    Log(LogLevelInfo, "Setting permissions on process object.");
    return true;
}

void VeskInstallProgressScreen::SendInstallOptions()
{
    // The options carry no message type: the folder as a string, then the mode as an unsigned
    // 32-bit number, in the order the copy reads them.
    MessageWriter writer(kInstallerMessageWriterCapacity);
    writer.AppendString(m_installDirectory.c_str());
    writer.AppendU32(static_cast<uint32_t>(m_installMode));
    m_channel->Send(writer.GetData(), writer.GetSize());
}

bool VeskInstallProgressScreen::ReceiveMessages()
{
    std::vector<uint8_t> buffer(kInstallerReceiveBufferSize);
    bool cancelSent = false;
    bool stopping = false;
    std::chrono::steady_clock::time_point stopDeadline;
    while (m_state == 0) {
        // Each call waits up to one receive step. A zero length with the channel still connected
        // only means nothing arrived.
        const uint32_t length =
            m_channel->Receive(buffer.data(), kInstallerReceiveBufferSize, kInstallerReceiveStepSeconds);
        if (length == 0 && !m_channel->IsConnected()) {
            RecordError(kChannelBroken, 0);
            Log(LogLevelError,
                "Error communicating with background installer process. The communication channel has been broken.");
            emit signal_showGenericErrorMessage(kChannelBroken, 0);
            return false;
        }
        // Each received block is handled as one message. A finished message sets m_state and so
        // ends the loop at its next test.
        if (length > 0) {
            MessageReader reader(buffer.data(), length);
            HandleMessage(reader);
        }
        // The cancel command is sent only once, however long the cancellation takes.
        if (m_cancelRequested && !cancelSent) {
            MessageWriter writer(kInstallerMessageWriterCapacity);
            writer.AppendU32(VeskInstallTask::kCancelCommand);
            m_channel->Send(writer.GetData(), writer.GetSize());
            cancelSent = true;
        }
        if (m_stopRequested && m_state == 0) {
            const auto now = std::chrono::steady_clock::now();
            // The deadline is fixed the first time the loop sees the stop. From then on the copy
            // has kStopWaitSeconds to report a result before the loop gives up.
            if (!stopping) {
                stopping = true;
                stopDeadline = now + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                         std::chrono::duration<double>(kStopWaitSeconds));
            } else if (now >= stopDeadline) {
                Log(LogLevelWarning, "The background process did not finish after the cancellation.");
                return false;
            }
        }
    }
    return true;
}

void VeskInstallProgressScreen::HandleMessage(MessageReader& reader)
{
    uint32_t type = 0;
    // Every message starts with its type. An empty or truncated message, or an unknown type, is
    // ignored.
    if (!reader.ReadU32(type)) {
        return;
    }
    switch (type) {
    case VeskInstallTask::kProgressValue: OnProgressMessage(reader); break;
    case VeskInstallTask::kProgressStatus: OnStatusMessage(reader); break;
    case VeskInstallTask::kDiscPrompt: OnDiscPromptMessage(reader); break;
    case VeskInstallTask::kDiscFound: OnDiscFoundMessage(reader); break;
    case VeskInstallTask::kInstallationFinished: OnFinishedMessage(reader); break;
    case VeskInstallTask::kError: OnErrorMessage(reader); break;
    case VeskInstallTask::kLogLine: OnLogMessage(reader); break;
    default: break;
    }
}

void VeskInstallProgressScreen::OnProgressMessage(MessageReader& reader)
{
    uint32_t bits = 0;
    if (reader.ReadU32(bits)) {
        // The fraction travels as the bit pattern of a float: 0x3F000000 gives 0.5.
        emit signal_setProgressValue(std::bit_cast<float>(bits));
    }
}

void VeskInstallProgressScreen::OnStatusMessage(MessageReader& reader)
{
    zel::wstring text;
    if (reader.ReadString(text)) {
        // The status text is UTF-16 and is copied into a QString before it crosses threads.
        emit signal_setProgressStatus(QString::fromUtf16(text.c_str(), static_cast<int>(text.size())));
    }
}

void VeskInstallProgressScreen::OnDiscPromptMessage(MessageReader& reader)
{
    zel::wstring disc;
    if (reader.ReadString(disc)) {
        emit signal_promptForDiscChange(QString::fromUtf16(disc.c_str(), static_cast<int>(disc.size())));
    }
}

void VeskInstallProgressScreen::OnDiscFoundMessage(MessageReader&)
{
    emit signal_discChanged();
}

void VeskInstallProgressScreen::OnFinishedMessage(MessageReader& reader)
{
    uint32_t result = 0;
    if (reader.ReadU32(result)) {
        // The copy's value becomes the run's result: 1 leads to the success path and 3 to the
        // cancelled message in on_installationFinished.
        m_state = static_cast<int>(result);
    }
}

void VeskInstallProgressScreen::OnErrorMessage(MessageReader& reader)
{
    uint32_t kind = 0;
    uint32_t location = 0;
    uint32_t code = 0;
    // An error message is kind, location and code as three unsigned 32-bit numbers. It does not
    // end the run by itself; the copy reports the end separately.
    if (!reader.ReadU32(kind) || !reader.ReadU32(location) || !reader.ReadU32(code)) {
        return;
    }
    const int loc = static_cast<int>(location);
    const int value = static_cast<int>(code);
    switch (kind) {
    case VeskInstallTask::kGenericError: emit signal_showGenericErrorMessage(loc, value); break;
    case VeskInstallTask::kAccessDenied: emit signal_showAccessDeniedMessage(loc, value); break;
    case VeskInstallTask::kSharingViolation: emit signal_showSharingViolationMessage(loc, value); break;
    case VeskInstallTask::kInsufficientDiskSpace: {
        uint64_t required = 0;
        uint64_t available = 0;
        // Only a disk space error carries two more 64-bit numbers, the required and available
        // bytes. Without both, nothing is shown.
        if (reader.ReadU64(required) && reader.ReadU64(available)) {
            emit signal_showInsufficientDiskSpaceMessage(loc, value, required, available);
        }
        break;
    }
    default: break;
    }
}

void VeskInstallProgressScreen::OnLogMessage(MessageReader& reader)
{
    uint32_t level = 0;
    zel::heap_string text;
    if (reader.ReadU32(level) && reader.ReadString(text)) {
        // The copy's log lines go into this process's log at the level the copy gave.
        Log(static_cast<int32_t>(level), text.c_str());
    }
}

void VeskInstallProgressScreen::FinishBackgroundProcess()
{
    if (m_backgroundProcess) {
        const os::Handle process = m_backgroundProcess.get();
        // The copy gets kProcessEndWaitSeconds to end by itself. After a forced end, it gets the
        // same time again.
        if (os::WaitForAny(&process, 1, static_cast<float>(kProcessEndWaitSeconds)) == os::kWaitTimeout) {
            Log(LogLevelInfo, "Forcefully terminating background process.");
            if (!os::TerminateProcess(process)) {
                // A copy started as root cannot be ended from here (EPERM); it goes on by itself.
                LogFormat(LogLevelWarning, "TerminateProcess returned {0}.", errno);
            } else {
                os::WaitForAny(&process, 1, static_cast<float>(kProcessEndWaitSeconds));
            }
        }
        os::ElevatedExit exit;
        // Collecting the exit status reaps the ended copy before the handle is dropped; the status
        // itself is not used.
        os::GetElevatedExit(BackgroundProcess(), exit);
        m_backgroundProcess.reset();
        m_backgroundPid = 0;
        m_backgroundThroughHelper = false;
    }
    // The channel is dropped even when no process was started, so the next run creates a fresh
    // one.
    m_channel.reset();
}

void VeskInstallProgressScreen::on_setProgressValue(float progress)
{
    // The bar counts in hundredths: a progress of 0.42 gives 42.
    m_ui->progressBar->setValue(static_cast<int>(progress * 100.0f));
    VeskInstallApplication::Instance()->SetTaskbarProgress(static_cast<int>(progress));
}

void VeskInstallProgressScreen::on_cancelButton_clicked()
{
    // Disabling the button keeps a second click from requesting the cancel again;
    // StartInstallation enables it for the next run.
    m_ui->cancelButton->setEnabled(false);
    RequestCancel();
}

void VeskInstallProgressScreen::on_installationFinished()
{
    const HighResolutionTimer* timer = GetHighResolutionTimer();
    const double seconds = timer != nullptr ? timer->ElapsedSeconds(m_startTicks, timer->GetTicks()) : 0.0;
    // The run time goes into the result report with one decimal, e.g. "37.4"; it is 0.0 without a
    // timer.
    VeskInstallApplication::Instance()->SetReportValue("installtime", FormatTextString("{0:F1}", seconds));
    // A run that was stopped (the player went back to the licence page) was ended by whoever
    // stopped it: its end shows nothing. A stopped run followed by a new one finds the new
    // run's state (0) here.
    if (m_stopRequested) {
        return;
    }
    // State 2 shows nothing here, because each error was already shown by its own message.
    if (m_state == 1) {
        CompleteSuccessfulInstallation();
    } else if (m_state == 3) {
        ShowCancelledMessage();
    }
}

void VeskInstallProgressScreen::on_discChanged()
{
    // The copy found the disc, so the prompt that asked for it is hidden.
    m_ui->messageBoxWidget->Hide();
}

void VeskInstallProgressScreen::PromptForDiscChange(QString discLabel)
{
    // A single CANCEL button stands in the middle and cancels the run the same way as the page's
    // cancel button.
    m_ui->messageBoxWidget->Show(tr("Please insert disc %1.").arg(discLabel), tr("CANCEL"),
                                 Functor(this, &VeskInstallProgressScreen::on_cancelButton_clicked));
}

void VeskInstallProgressScreen::CompleteSuccessfulInstallation()
{
    // Without AutoLaunchGame in the configuration, the default is false and the installer just
    // closes.
    if (VeskInstallApplication::Instance()->GetConfig().GetBool(u"Installer", u"AutoLaunchGame", false)) {
        LaunchAfterInstallation();
        return;
    }
    Log(LogLevelInfo, "Game has installed successfully. Exiting.");
    VeskInstallApplication::Instance()->GetMainWidget()->close();
}

bool VeskInstallProgressScreen::LaunchAfterInstallation()
{
    const ConfigFile& config = VeskInstallApplication::Instance()->GetConfig();
    // A configured website shortcut takes precedence over starting the game executable.
    return config.GetValue(u"Installer", u"GameInternetShortcut", std::u16string()).empty() ? LaunchGame()
                                                                                            : OpenGameWebsite();
}

bool VeskInstallProgressScreen::LaunchGame()
{
    const ConfigFile& config = VeskInstallApplication::Instance()->GetConfig();
    // The executable is taken relative to the install folder, which is also the game's working
    // folder.
    const std::u16string path =
        m_installDirectory + u"/" + config.GetValue(u"Installer", u"GameExecutable", std::u16string());
    LogFormat(LogLevelInfo, "Launching {0}...", path);
    std::vector<std::string> argv;
    for (const std::u16string& argument :
         SplitCommandLineArguments(config.GetValue(u"Installer", u"GameArguments", std::u16string()))) {
        argv.push_back(ToUtf8(argument));
    }
    uint32_t pid = 0;
    int error = 0;
    if (!os::StartProcessInFolder(ToUtf8(path), argv, ToUtf8(m_installDirectory), pid, &error)) {
        RecordError(kGameStartFailed, error);
        LogFormat(LogLevelError, "Error launching game executable {0}. CreateProcess returned {1}.", path, error);
        m_ui->messageBoxWidget->ShowError(UnableToLaunchText());
        return false;
    }
    m_gamePid = pid;
    m_gameProcess.reset(os::OpenProcess(pid));
    m_gameChecks = 0;
    // The check timer is created once and reused for later launches.
    if (m_gameStartupCheckTimer == nullptr) {
        m_gameStartupCheckTimer = new QTimer(this);
        m_gameStartupCheckTimer->setInterval(kGameCheckMilliseconds);
        connect(m_gameStartupCheckTimer, &QTimer::timeout, this,
                &VeskInstallProgressScreen::on_gameStartupCheckTimer_timeout);
    }
    m_gameStartupCheckTimer->start();
    // A message without buttons: the box shows no button row while the game starts.
    m_ui->messageBoxWidget->Show(tr("Launching VESK..."));
    return true;
}

void VeskInstallProgressScreen::on_gameStartupCheckTimer_timeout()
{
    // Once the game has been judged, the handle is dropped, so any timer tick still pending does
    // nothing.
    if (!m_gameProcess) {
        return;
    }
    ++m_gameChecks;
    int code = 0;
    // True means the game has already ended, with its exit code in code.
    const bool ended = os::GetProcessExitCode(m_gameProcess.get(), code);
    bool started = false;
    if (!ended) {
        // The game is up once it shows a window; where no display can tell, once it has kept
        // running for a while.
        const os::ProcessWindowState window = QGuiApplication::platformName() == QLatin1String("xcb")
                                                  ? os::FindProcessWindow(m_gamePid)
                                                  : os::ProcessWindowState::kNoDisplay;
        started = window == os::ProcessWindowState::kShown ||
                  (window == os::ProcessWindowState::kNoDisplay && m_gameChecks >= kGameChecksWithoutDisplay);
        if (!started) {
            return;
        }
    }
    m_gameProcess.reset();
    m_gameStartupCheckTimer->stop();
    if (started) {
        Log(LogLevelInfo, "Game has launched. Exiting.");
        VeskInstallApplication::Instance()->GetMainWidget()->close();
    } else if (code != 0) {
        RecordError(kGameFailed, code);
        LogFormat(LogLevelError, "Game failed to launch with exit code {0}.", code);
        m_ui->messageBoxWidget->ShowError(UnableToLaunchText());
    } else {
        Log(LogLevelInfo, "Game launched and exited immediately with result 0. Exiting.");
        VeskInstallApplication::Instance()->GetMainWidget()->close();
    }
}

bool VeskInstallProgressScreen::OpenGameWebsite()
{
    const std::u16string shortcut = VeskInstallApplication::Instance()->GetConfig().GetValue(
        u"Installer", u"GameInternetShortcut", std::u16string());
    // The shortcut is relative to the install folder.
    const std::u16string target = m_installDirectory + u"/" + shortcut;
    LogFormat(LogLevelInfo, "Opening game website {0}...", shortcut);
    uint32_t pid = 0;
    const bool opened = os::ShellOpen(ToUtf8(target), pid);
    if (!opened) {
        LogFormat(LogLevelWarning, "Couldn't launch game website {0}. ShellExecute returned {1}.", target, errno);
    }
    // The window closes whether or not the website could be opened; a failure is only logged.
    VeskInstallApplication::Instance()->GetMainWidget()->close();
    return opened;
}

void VeskInstallProgressScreen::ShowCancelledMessage()
{
    VeskInstallMessageBox* box = m_ui->messageBoxWidget;
    // The single EXIT button closes the installer.
    box->Show(tr("The installation has been cancelled."), tr("EXIT"), box->MakeCloseAction());
}

void VeskInstallProgressScreen::ShowGenericErrorMessage(int location, int code)
{
    // The number is put in by replacing "{0}", e.g. location 5191 with code 5 gives "(error
    // #5191:5)".
    const QString text = tr("The installer has encountered an error and cannot continue\n(error #{0})")
                             .replace(QLatin1String("{0}"), FormatErrorNumber(location, code));
    // The error is recorded here as well, so errors reported by the copy also reach the result
    // report.
    RecordError(location, code);
    ShowErrorMessage(text);
}

void VeskInstallProgressScreen::ShowAccessDeniedMessage(int location, int code)
{
    if (m_elevated) {
        ShowGenericErrorMessage(location, code);
        return;
    }
    // The folder needs administrator rights: the same run again, elevated, without a message.
    StopInstallation();
    // Starting again needs the stop's join first, because a joinable thread makes
    // StartInstallationThread start nothing.
    StartInstallation(m_installDirectory, true, m_installMode);
}

void VeskInstallProgressScreen::ShowSharingViolationMessage(int, int)
{
    // ShowError's OK closes the installer.
    m_ui->messageBoxWidget->ShowError(
        tr("The installer was unable to extract some files because the game seems to be running. Please close all "
           "game windows and try installing again."));
}

void VeskInstallProgressScreen::ShowInsufficientDiskSpaceMessage(int, int, quint64 required, quint64 available)
{
    // In the installer's language; two significant figures, but whole gigabytes from a hundred up
    // (two significant figures of 150 would read "1.5e+02").
    QLocale numbers(QString::fromLatin1(GetLanguageCode(VeskInstallApplication::Instance()->GetLanguage())));
    numbers.setNumberOptions(QLocale::OmitGroupSeparator);
    const auto gigabytes = [&numbers](quint64 bytes) {
        const double value = static_cast<double>(bytes) / 1024.0 / 1024.0 / 1024.0;
        // Example: 1610612736 bytes is 1.5 GB and reads "1.5"; 0.75 GB reads "0.75".
        return value < 100.0 ? numbers.toString(value, 'g', 2) : numbers.toString(value, 'f', 0);
    };
    const QString text = tr("The installer requires %1GB of free disk space but only %2GB are available.\nPlease "
                            "select a different install location.")
                             .arg(gigabytes(required), gigabytes(available));
    VeskInstallMessageBox* box = m_ui->messageBoxWidget;
    // OK goes back to the licence page to pick another folder; EXIT closes the installer.
    box->Show(text, tr("OK"), Functor(this, &VeskInstallProgressScreen::ReturnToLicenseScreen), tr("EXIT"),
              box->MakeCloseAction());
}

void VeskInstallProgressScreen::ShowErrorMessage(QString text)
{
    m_ui->messageBoxWidget->ShowError(text);
}

void VeskInstallProgressScreen::ReturnToLicenseScreen()
{
    Log(LogLevelInfo, "Returning to license screen to select a different install location.");
    // The run is stopped and joined before the licence page appears. Activate looks for an
    // existing installation again and may show its own prompt.
    StopInstallation();
    m_ui->licenseScreen->Activate();
}

QString VeskInstallProgressScreen::UnableToLaunchText() const
{
    return tr("The installer was unable to launch VESK. Please launch the game from your desktop's application menu.");
}

QString VeskInstallProgressScreen::UnableToCopyText() const
{
    return tr(
        "The installer is unable to copy VESK to the specified directory. Please choose a different install "
        "location or run the installer with administrator privileges.");
}

QString VeskInstallProgressScreen::FormatErrorNumber(int32_t location, int32_t code)
{
    std::string text;
    // Code 0 gives just the location, e.g. "5191". Codes from 1 to 9999 are shown in decimal, e.g.
    // "5191:32". Any other code is shown as 8 hex digits, e.g. -1 gives "5191:FFFFFFFF".
    if (code == 0) {
        text = FormatTextString("{0}", location);
    } else if (code >= 1 && code <= 9999) {
        text = FormatTextString("{0}:{1}", location, code);
    } else {
        text = FormatTextString("{0}:{1:X8}", location, static_cast<uint32_t>(code));
    }
    return QString::fromStdString(text);
}

}  // namespace ZEL
