/*
 * Runs the licence page of the installer window, which shows the licence in the player's language.
 * It looks for an existing installation, checking in this order the folder beside the
 * bootstrapper, the current user's uninstall record and the older machine-wide record, and offers
 * upgrade, repair or uninstall through the form's message box. It checks the typed folder, decides
 * whether writing there needs administrator rights, and hands folder and mode to the progress
 * screen. Initialize must run before Activate, because it takes the form from the main window.
 * Each choice also adds fields to the result report through SetReportValue.
 */
#include "VeskInstaller/interface/VeskInstallLicenseScreen.h"

#include <QDir>
#include <QFileDialog>
#include <QScrollBar>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextFrame>
#include <QTimer>
#include <QUrl>

#include <cerrno>
#include <cstdlib>

#include "VeskInstaller/engine/CommandLineArguments.h"
#include "VeskInstaller/engine/InstallerElevation.h"
#include "VeskInstaller/engine/InstallerRegistry.h"
#include "VeskInstaller/engine/QtText.h"
#include "VeskInstaller/engine/VeskInstallErrorLogger.h"
#include "VeskInstaller/engine/VeskInstallTask.h"
#include "VeskInstaller/interface/VeskInstallApplication.h"
#include "VeskInstaller/interface/VeskInstallMessageBox.h"
#include "VeskInstaller/interface/VeskInstallProgressScreen.h"
#include "VeskInstaller/interface/VeskInstallWidget.h"
#include "config/ConfigFile.h"
#include "config/log/LoggerNames.h"
#include "os/Elevation.h"
#include "os/FileSystem.h"
#include "os/KeyStore.h"
#include "os/NamedEvent.h"
#include "os/Process.h"
#include "os/UserFolders.h"
#include "text/StringUtils.h"
#include "ui_VeskInstallWidget.h"

namespace ZEL {
namespace {

// Room above the licence's first line, below the logo.
constexpr qreal kLicenceTopMargin = 40;

// The application's configuration; the application object must exist when this is called.
const ConfigFile& Config()
{
    return VeskInstallApplication::Instance()->GetConfig();
}

// A later call with the same key replaces the earlier value, so a field keeps only the last value
// reported.
void SetReport(const char* key, const std::string& value)
{
    VeskInstallApplication::Instance()->SetReportValue(key, value);
}

// One trailing separator of a record's folder dropped.
std::u16string WithoutTrailingSeparator(std::u16string folder)
{
    // Only the last character is looked at: "/games/VESK//" becomes "/games/VESK/".
    if (!folder.empty() && (folder.back() == u'/' || folder.back() == u'\\')) {
        folder.pop_back();
    }
    return folder;
}

// Installer.<keyName> names the record below kUninstallKeyRoot. The result is empty when that
// setting is missing or the invoking user's store can't be opened; otherwise it is whatever
// ReadRegistryText returns for the value.
std::u16string ReadRecord(RegistryRoot root, const char16_t* keyName, const char16_t* value)
{
    const std::u16string name = Config().GetValue(u"Installer", keyName, std::u16string());
    os::KeyStore store{std::string()};
    if (name.empty() || !OpenRegistryStore(root, os::GetInvokingUser(), store)) {
        return std::u16string();
    }
    return ReadRegistryText(store, kUninstallKeyRoot + name, value);
}

}  // namespace

VeskInstallLicenseScreen::VeskInstallLicenseScreen(QWidget* parent) : QWidget(parent)
{
}

// Releases the uninstaller's event and process handle if an uninstall is still being watched.
VeskInstallLicenseScreen::~VeskInstallLicenseScreen()
{
    Cleanup();
}

bool VeskInstallLicenseScreen::Initialize()
{
    // The form belongs to the main window, so the main window must already be built.
    m_ui = VeskInstallApplication::Instance()->GetMainWidget()->GetForm();
    m_shieldIcon = QIcon(QStringLiteral(":/veskinstall/Resources/shield.png"));
    connect(m_ui->acceptButton, &QPushButton::clicked, this, &VeskInstallLicenseScreen::on_acceptButton_clicked);
    connect(m_ui->declineButton, &QPushButton::clicked, this, &VeskInstallLicenseScreen::on_declineButton_clicked);
    connect(m_ui->changeLocationButton, &QPushButton::clicked, this,
            &VeskInstallLicenseScreen::on_changeLocationButton_clicked);
    connect(m_ui->locationLineEdit, &QLineEdit::textChanged, this,
            &VeskInstallLicenseScreen::on_locationLineEdit_textChanged);
    connect(m_ui->locationLineEdit, &QLineEdit::returnPressed, this,
            &VeskInstallLicenseScreen::on_locationLineEdit_returnPressed);
    // The one language code picks both the picture and the licence file, e.g.
    // "installgraphic_<code>.png" and "EULA_<code>.html".
    const QString code = QString::fromLatin1(GetLanguageCode(VeskInstallApplication::Instance()->GetLanguage()));
    m_ui->locationLabel->setPixmap(QPixmap(QStringLiteral(":/veskinstall/Resources/installgraphic_%1.png").arg(code)));
    m_ui->logoLabel->setPixmap(QPixmap(QStringLiteral(":/veskinstall/Resources/vesk_logo.png")));
    m_ui->licenseBackgroundLabel->setPixmap(QPixmap(QStringLiteral(":/veskinstall/Resources/installer_bg1.png")));
    m_ui->licenseTextBrowser->setVerticalScrollBar(m_ui->licenseBrowserScrollBar);
    // The margin is changed after the licence is loaded, so it applies to the loaded document.
    m_ui->licenseTextBrowser->setSource(QUrl(QStringLiteral("qrc:///veskinstall/Resources/EULA_%1.html").arg(code)));
    // The logo reaches over the text's top-left corner: the licence begins below it.
    QTextFrame* root = m_ui->licenseTextBrowser->document()->rootFrame();
    QTextFrameFormat format = root->frameFormat();
    // Added to the frame's existing top margin rather than replacing it.
    format.setTopMargin(format.topMargin() + kLicenceTopMargin);
    root->setFrameFormat(format);
    // Nothing above can report failure, so this always succeeds.
    return true;
}

bool VeskInstallLicenseScreen::Activate()
{
    Log(LogLevelInfo, "Showing license screen.");
    // The uninstaller's event of an installer that was killed while it waited: the name is the
    // same for every installer, so nothing else would ever remove it.
    (void)os::NamedEvent::RemoveAbandoned(kUninstalledEventName);
    m_ui->screensStackedWidget->setCurrentIndex(0);
    // False only when an upgrade-only installer finds no installation; the error box is shown
    // then.
    return CheckExistingInstallation();
}

// Each part is checked before it is released, so a second call finds nothing left to do.
void VeskInstallLicenseScreen::Cleanup()
{
    if (m_uninstalledEvent != nullptr) {
        m_uninstalledEvent->Close();
        m_uninstalledEvent.reset();
    }
    if (m_uninstallerProcess) {
        int code = 0;
        // The exit code is fetched and not used; the handle is released either way.
        os::GetProcessExitCode(m_uninstallerProcess.get(), code);
        m_uninstallerProcess.reset();
    }
    m_shieldIcon = QIcon();
}

std::u16string VeskInstallLicenseScreen::ReadCurrentRecord(const char16_t* value) const
{
    // The current record is read from the current user's root under Installer.UninstallKey, the
    // old one from the machine root under Installer.OldUninstallKey.
    return ReadRecord(RegistryRoot::kCurrentUser, u"UninstallKey", value);
}

std::u16string VeskInstallLicenseScreen::ReadOldRecord(const char16_t* value) const
{
    return ReadRecord(RegistryRoot::kLocalMachine, u"OldUninstallKey", value);
}

std::string VeskInstallLicenseScreen::GetInstalledVersion() const
{
    // Always read from the current record, including when UpgradeOld reports it.
    return ToUtf8(ReadCurrentRecord(u"GameVersion"));
}

std::string VeskInstallLicenseScreen::GetOfferedVersion() const
{
    // Empty when the configuration has no Version.GameVersion; IsUpgradeAvailable then offers no
    // upgrade.
    return Config().GetValue(u"Version", u"GameVersion", std::string());
}

std::u16string VeskInstallLicenseScreen::DefaultLocation() const
{
    // Defaults to "VESK"; only a leading '/' counts as an absolute name and is returned as it
    // stands.
    const std::u16string folder = Config().GetValue(u"Installer", u"DefaultInstallDirectory", std::u16string(u"VESK"));
    if (!folder.empty() && folder.front() == u'/') {
        return folder;
    }
    // A relative name goes below the user's data folder, where programs of one user live.
    const std::string data = os::GetDataFolder(os::GetInvokingUser());
    // "VESK" becomes "<data folder>/VESK"; without a data folder the bare relative name is
    // returned.
    return data.empty() ? folder : ToWide(data) + u"/" + folder;
}

bool VeskInstallLicenseScreen::CheckExistingInstallation()
{
    // The folder of the bootstrapper: "/x/y/boot" gives "/x/y"; a name without '/' is used whole.
    const std::u16string bootstrapper = Config().GetValue(u"CommandLine", u"BootstrapperFile", std::u16string());
    const size_t slash = bootstrapper.rfind(u'/');
    const std::u16string inPlace = slash == std::u16string::npos ? bootstrapper : bootstrapper.substr(0, slash);
    const std::u16string current = WithoutTrailingSeparator(ReadCurrentRecord(u"InstallLocation"));
    const std::u16string old = WithoutTrailingSeparator(ReadOldRecord(u"InstallLocation"));
    const std::u16string executable = Config().GetValue(u"Installer", u"GameExecutable", std::u16string());

    // Only the branch with no record at all clears this.
    bool found = true;
    // A game executable beside the bootstrapper wins over both records.
    if (!inPlace.empty() && !executable.empty() && os::PathExists(ToUtf8(inPlace + u"/" + executable).c_str())) {
        m_proposedLocation = inPlace;
        SetReport("existinginstall", "inplace");
        ShowUpgradePrompt(inPlace, false);
    } else if (!current.empty()) {
        m_proposedLocation = current;
        SetReport("existinginstall", "new");
        if (IsUpgradeAvailable()) {
            ShowUpgradePrompt(current, false);
        } else {
            ShowRepairPrompt(current, false);
        }
    } else if (old.empty()) {
        m_proposedLocation = DefaultLocation();
        found = false;
    } else {
        m_proposedLocation = old;
        SetReport("existinginstall", "old");
        if (IsUpgradeAvailable()) {
            ShowUpgradePrompt(old, true);
        } else {
            ShowRepairPrompt(old, true);
        }
    }
    // Setting the text fires textChanged, which enables the accept button and picks its shield
    // icon.
    m_ui->locationLineEdit->setText(ToQString(m_proposedLocation));

    // Upgrade-only installers stop here when nothing was found, instead of offering a new
    // installation.
    if (!found && Config().GetBool(u"Installer", u"UpgradeOnly", false)) {
        if (VeskInstallErrorLogger* logger = VeskInstallErrorLogger::Instance()) {
            logger->SetError(kNothingToUpgrade, 0);
        }
        Log(LogLevelError, "Aborting upgrade because no existing installation was found.");
        m_ui->messageBoxWidget->ShowError(
            tr("The installer couldn't find an existing copy of VESK to upgrade. Please "
               "install the game first and then run this upgrade."));
        return false;
    }
    return true;
}

void VeskInstallLicenseScreen::ShowUpgradePrompt(const std::u16string& folder, bool old)
{
    VeskInstallMessageBox* box = m_ui->messageBoxWidget;
    // The old flag only picks which handler the UPGRADE button calls.
    box->Show(tr("The installer will upgrade the copy of VESK installed in the following location:\n\n%1")
                  .arg(ToQString(folder)),
              tr("UPGRADE"),
              old ? Functor(this, &VeskInstallLicenseScreen::UpgradeOld)
                  : Functor(this, &VeskInstallLicenseScreen::UpgradeExisting),
              tr("EXIT"), box->MakeCloseAction());
}

void VeskInstallLicenseScreen::ShowRepairPrompt(const std::u16string& folder, bool old)
{
    VeskInstallMessageBox* box = m_ui->messageBoxWidget;
    // REPAIR keeps the files in place; UNINSTALL runs the recorded uninstaller before a fresh
    // install.
    box->Show(tr("The installer has detected that VESK is already installed in the following location:\n\n%1\n\nIf "
                 "you choose Repair the installer will extract files to the existing location maintaining your "
                 "downloaded data. If you choose Uninstall the existing copy will be removed and a new one will be "
                 "installed from scratch.")
                  .arg(ToQString(folder)),
              tr("REPAIR"),
              old ? Functor(this, &VeskInstallLicenseScreen::RepairOld)
                  : Functor(this, &VeskInstallLicenseScreen::RepairExisting),
              tr("UNINSTALL"),
              old ? Functor(this, &VeskInstallLicenseScreen::UninstallOld)
                  : Functor(this, &VeskInstallLicenseScreen::UninstallExisting),
              tr("EXIT"), box->MakeCloseAction());
}

bool VeskInstallLicenseScreen::IsUpgradeAvailable() const
{
    return IsUpgradeAvailable(GetInstalledVersion(), GetOfferedVersion());
}

// No offered version means no upgrade; no installed version means always upgrade. Otherwise only a
// higher trailing number upgrades: installed "STABLE-203-3C-821189" against offered "...-821200"
// gives 821189 < 821200, true. Equal numbers give false, so the repair prompt is shown.
bool VeskInstallLicenseScreen::IsUpgradeAvailable(const std::string& installedVersion,
                                                  const std::string& offeredVersion)
{
    if (offeredVersion.empty()) {
        return false;
    }
    if (installedVersion.empty()) {
        return true;
    }
    return GetVersionNumber(installedVersion) < GetVersionNumber(offeredVersion);
}

// The number after the last dash: "STABLE-203-3C-821189" gives 821189. Without a dash, or with no
// digits after it, the result is 0 because atoi stops at the first non-digit.
uint32_t VeskInstallLicenseScreen::GetVersionNumber(const std::string& version)
{
    const size_t dash = version.rfind('-');
    return dash == std::string::npos ? 0u : static_cast<uint32_t>(std::atoi(version.c_str() + dash + 1));
}

void VeskInstallLicenseScreen::UpgradeExisting()
{
    const std::string installed = GetInstalledVersion();
    LogFormat(LogLevelInfo, "Upgrading existing installation from {0} to {1}.", installed.c_str(),
              GetOfferedVersion().c_str());
    SetReport("action", "upgrade");
    // The version comes from the current record, read before the install changes it.
    SetReport("upgradefrom", installed);
    BeginInstallation(VeskInstallTask::kUpgrade);
}

void VeskInstallLicenseScreen::RepairExisting()
{
    Log(LogLevelInfo, "Repairing existing installation.");
    SetReport("action", "repair");
    BeginInstallation(VeskInstallTask::kRepair);
}

void VeskInstallLicenseScreen::UpgradeOld()
{
    LogFormat(LogLevelInfo, "Upgrading existing old installation to {0}.", GetOfferedVersion().c_str());
    SetReport("action", "upgrade");
    SetReport("upgradefrom", GetInstalledVersion());
    BeginInstallation(VeskInstallTask::kUpgradeOlderInstallation);
}

void VeskInstallLicenseScreen::RepairOld()
{
    Log(LogLevelInfo, "Repairing existing old installation.");
    SetReport("action", "repair");
    BeginInstallation(VeskInstallTask::kRepairOlderInstallation);
}

void VeskInstallLicenseScreen::UninstallExisting()
{
    Log(LogLevelInfo, "Uninstalling existing installation.");
    SetReport("action", "uninstall");
    // An empty uninstall command returns silently, with the uninstall action already reported.
    const std::u16string command = ReadCurrentRecord(u"UninstallString");
    if (command.empty()) {
        return;
    }
    LogFormat(LogLevelInfo, "Launching uninstaller: {0}", command);
    auto event = std::make_unique<os::NamedEvent>();
    // The event exists before the uninstaller starts, so the uninstaller can open it by name and
    // signal it when done.
    if (!event->Create(kUninstalledEventName, false, false)) {
        LogFormat(LogLevelWarning, "Couldn't created uninstalled event. CreateEvent returned {0}.", errno);
        return;
    }
    // The uninstaller's path alone is the program; the event's name reaches it as arguments of
    // its own, never through a shell.
    const std::string program = ToUtf8(command);
    uint32_t pid = 0;
    int error = 0;
    if (!os::StartProcess(program, {program, "-event", kUninstalledEventName}, pid, &error)) {
        LogFormat(LogLevelWarning, "Couldn't launch uninstaller {0}. CreateProcess returned {1}.", command, error);
        return;
    }
    // The handle is kept so the timeout handler or Cleanup can read the exit code later.
    m_uninstallerProcess.reset(os::OpenProcess(pid));
    m_uninstalledEvent = std::move(event);
    // The timer is made once, owned by this widget, and reused for later uninstalls.
    if (m_uninstallCheckTimer == nullptr) {
        m_uninstallCheckTimer = new QTimer(this);
        m_uninstallCheckTimer->setInterval(kUninstallCheckMilliseconds);
        connect(m_uninstallCheckTimer, &QTimer::timeout, this,
                &VeskInstallLicenseScreen::on_uninstallCheckTimer_timeout);
    }
    m_uninstallCheckTimer->start();
    m_ui->messageBoxWidget->Show(tr("Uninstalling VESK..."));
}

void VeskInstallLicenseScreen::on_uninstallCheckTimer_timeout()
{
    // Wait(0) polls without blocking; each tick before the signal returns at once and the timer
    // keeps running.
    if (m_uninstalledEvent == nullptr || m_uninstalledEvent->Wait(0) != os::NamedEvent::WaitResult::kSignalled) {
        return;
    }
    Log(LogLevelInfo, "Uninstallation has finished.");
    m_uninstalledEvent->Close();
    m_uninstalledEvent.reset();
    m_uninstallCheckTimer->stop();
    // The uninstaller has finished its work; once it has ended it is reaped.
    int code = 0;
    // If the exit code can't be read yet, the handle stays for Cleanup.
    if (m_uninstallerProcess && os::GetProcessExitCode(m_uninstallerProcess.get(), code)) {
        m_uninstallerProcess.reset();
    }
    m_ui->messageBoxWidget->Hide();
}

void VeskInstallLicenseScreen::UninstallOld()
{
    Log(LogLevelInfo, "Uninstalling existing installation.");
    const std::u16string command = ReadOldRecord(u"UninstallString");
    // Replaces the "old" value set by CheckExistingInstallation; no action field is set here.
    SetReport("existinginstall", "new");
    if (command.empty()) {
        return;
    }
    LogFormat(LogLevelInfo, "Launching uninstaller: {0}", command);
    std::u16string program;
    std::u16string parameters;
    SplitUninstallCommand(command, program, parameters);
    // The parameters become arguments by the rules the old uninstaller parses its command line
    // with; the program is started with administrator rights through the elevation program.
    std::vector<std::string> argv = {ToUtf8(program)};
    for (const std::u16string& argument : SplitCommandLineArguments(parameters)) {
        argv.push_back(ToUtf8(argument));
    }
    os::ElevatedProcess started;
    // The uninstaller's own path is the first argument, followed by its split parameters.
    const int error = os::StartElevated(argv, GetElevationHelper(Config()), started);
    const os::OwnedHandle notWatched(started.process);  // the player says when it is done
    if (error != 0) {
        LogFormat(LogLevelWarning, "Couldn't launch uninstaller {0}. ShellExecute returned {1}.", command, error);
        return;
    }
    // No end signal is watched, so OK only hides the box.
    VeskInstallMessageBox* box = m_ui->messageBoxWidget;
    box->Show(tr("VESK is being uninstalled.\nPlease press OK when the uninstallation is complete."), tr("OK"),
              box->MakeHideAction());
}

// A quoted command splits after the closing quote: "\"/p/u\" /S" gives program "/p/u" and
// parameters " /S", leading space kept. An unclosed quote makes the rest the program with no
// parameters. Unquoted, it splits at the first space after the first character: "u /S" gives "u"
// and "/S".
void VeskInstallLicenseScreen::SplitUninstallCommand(const std::u16string& command, std::u16string& program,
                                                     std::u16string& parameters)
{
    parameters.clear();
    size_t end = std::u16string::npos;
    if (!command.empty() && command.front() == u'"') {
        end = command.find(u'"', 1);
        if (end == std::u16string::npos) {
            program = command.substr(1);
        } else {
            program = command.substr(1, end - 1);
            parameters = command.substr(end + 1);
        }
        return;
    }
    end = command.find(u' ', 1);
    if (end == std::u16string::npos) {
        program = command;
    } else {
        program = command.substr(0, end);
        parameters = command.substr(end + 1);
    }
}

void VeskInstallLicenseScreen::on_acceptButton_clicked()
{
    Log(LogLevelInfo, "EULA has been accepted.");
    SetReport("eulaaccepted", "1");
    // Accepting the licence always starts a new installation; the upgrade and repair paths reach
    // BeginInstallation from the prompts instead.
    BeginInstallation(VeskInstallTask::kNewInstallation);
}

void VeskInstallLicenseScreen::on_declineButton_clicked()
{
    Log(LogLevelInfo, "EULA has been declined.");
    SetReport("eulaaccepted", "0");
    // Closing the main window ends the window process; no installation is started.
    VeskInstallApplication::Instance()->GetMainWidget()->close();
}

void VeskInstallLicenseScreen::on_locationLineEdit_returnPressed()
{
    // A disabled button ignores the click.
    m_ui->acceptButton->click();
}

void VeskInstallLicenseScreen::on_changeLocationButton_clicked()
{
    // The dialog opens at the folder currently typed.
    QFileDialog dialog(this, tr("Select installation directory..."), m_ui->locationLineEdit->text().trimmed());
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return;
    }
    QString folder = dialog.selectedFiles().first();
    if (folder.isEmpty()) {
        return;
    }
    const QString defaultName =
        ToQString(Config().GetValue(u"Installer", u"DefaultInstallDirectory", std::u16string(u"VESK")));
    // "/games" becomes "/games/VESK", while "/games/vesk" is kept because the check ignores case.
    if (!folder.endsWith(defaultName, Qt::CaseInsensitive)) {
        if (!folder.endsWith(QLatin1Char('/'))) {
            folder += QLatin1Char('/');
        }
        folder += defaultName;
    }
    folder = QDir::toNativeSeparators(folder);
    m_ui->locationLineEdit->setText(folder);
    LogFormat(LogLevelInfo, "Changed install location to: {0}", ToU16(folder));
}

void VeskInstallLicenseScreen::on_locationLineEdit_textChanged(const QString& text)
{
    // An invalid folder disables accepting and drops any shield icon.
    if (!IsValidLocation(text)) {
        m_ui->acceptButton->setEnabled(false);
        m_ui->acceptButton->setIcon(QIcon());
        return;
    }
    m_ui->acceptButton->setEnabled(true);
    // After Cleanup the icon is null, so no shield is shown then.
    const bool shield = !m_shieldIcon.isNull() && RequiresElevation(text.trimmed());
    m_ui->acceptButton->setIcon(shield ? m_shieldIcon : QIcon());
}

// Needs at least 4 characters after trimming, none of < > " | ? *, and an absolute path: "/opt"
// passes, "/a" and "games/VESK" fail.
bool VeskInstallLicenseScreen::IsValidLocation(const QString& text)
{
    const QString folder = text.trimmed();
    if (folder.size() < 4) {
        return false;
    }
    for (const QChar c : folder) {
        if (c == QLatin1Char('<') || c == QLatin1Char('>') || c == QLatin1Char('"') || c == QLatin1Char('|') ||
            c == QLatin1Char('?') || c == QLatin1Char('*')) {
            return false;
        }
    }
    return !QDir::isRelativePath(folder);
}

bool VeskInstallLicenseScreen::RequiresElevation(const QString& folder)
{
    // Only a valid folder is cleaned; any other text is checked as typed.
    QString path = IsValidLocation(folder) ? QDir::cleanPath(folder) : folder;
    if (!path.endsWith(QLatin1Char('/'))) {
        path += QLatin1Char('/');
    }
    // Upwards from the folder until a part exists: that part decides.
    for (;;) {
        // "/opt/games/VESK/" missing goes up to "/opt/games/", then "/opt/"; an error there such
        // as EACCES answers true.
        const int error = os::CheckFolderWriteAccess(path.toUtf8().constData());
        if (error == 0) {
            return false;
        }
        // Errors other than the three permission ones, such as a missing folder, go on to the
        // parent.
        if (error == EACCES || error == EPERM || error == EROFS) {
            return true;
        }
        // The trailing slash is removed first so lastIndexOf finds the parent's: "/opt/games/"
        // becomes "/opt/games", then "/opt/".
        if (path.size() > 1 && path.endsWith(QLatin1Char('/'))) {
            path.chop(1);
        }
        const int slash = path.lastIndexOf(QLatin1Char('/'));
        // Reaching "/" or a name with no '/' without a clear answer counts as needing rights.
        if (slash < 0 || path == QLatin1String("/")) {
            return true;
        }
        path.truncate(slash + 1);
    }
}

void VeskInstallLicenseScreen::BeginInstallation(int mode)
{
    QString folder = m_ui->locationLineEdit->text().trimmed();
    const QString proposed = ToQString(m_proposedLocation);
    // Compared before cleaning, so any difference in the typed text counts as non-default.
    SetReport("defaultpath", folder == proposed ? "1" : "0");
    // Compares first characters case-insensitively, e.g. drive letters; two absolute POSIX paths
    // both start with '/' and always match.
    const bool sameDrive =
        !folder.isEmpty() && !proposed.isEmpty() && folder.at(0).toLower() == proposed.at(0).toLower();
    SetReport("defaultdrive", sameDrive ? "1" : "0");
    if (IsValidLocation(folder)) {
        folder = QDir::cleanPath(folder);
    }
    // Decided on the cleaned folder, the same path the progress screen receives.
    const bool elevated = RequiresElevation(folder);
    SetReport("elevated", elevated ? "1" : "0");
    VeskInstallProgressScreen* progress = m_ui->progressScreen;
    progress->ShowPage();
    progress->StartInstallation(ToU16(QDir::toNativeSeparators(folder)), elevated, mode);
}

}  // namespace ZEL
