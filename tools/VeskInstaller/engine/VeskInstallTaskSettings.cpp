// The completion phase's first and last steps: the launcher's first settings ("veskpatch.cfg")
// and the runtime redistributables.
#include <QCoreApplication>
#include <QSettings>
#include <QString>

#include <cerrno>

#include "VeskInstaller/engine/CommandLineArguments.h"
#include "VeskInstaller/engine/InstallerElevation.h"
#include "VeskInstaller/engine/InstallerPaths.h"
#include "VeskInstaller/engine/QtText.h"
#include "VeskInstaller/engine/RollbackLog.h"
#include "VeskInstaller/engine/ScopedLock.h"
#include "VeskInstaller/engine/VeskInstallErrorLogger.h"
#include "VeskInstaller/engine/VeskInstallTask.h"
#include "config/ConfigFile.h"
#include "config/log/LoggerNames.h"
#include "os/Elevation.h"
#include "os/FileRename.h"
#include "os/FileSystem.h"
#include "os/OwnedHandle.h"
#include "os/SystemInfo.h"
#include "os/Wait.h"
#include "text/StringUtils.h"

namespace ZEL {
namespace {

constexpr int32_t kSettingsFolderFailed = 5160;
constexpr int32_t kSettingsFileFailed = 5161;

// How long one wait for a redistributable lasts before the window is asked again for a cancel.
constexpr float kRedistributablePollSeconds = 0.25f;

}  // namespace

// Returns true even when WritePatcherConfig fails, so a failed settings file never stops the
// completion phase.
bool VeskInstallTask::CreateConfigurationFiles()
{
    Log(LogLevelInfo, "Creating config files...");
    // The launcher writes its own settings when it finds none: a failure here is reported but
    // fails nothing.
    WritePatcherConfig();
    return true;
}

// Builds the folder from the user's config folder plus SettingsDirectory (default "VESK") and
// writes "veskpatch.cfg" there. The folders it creates are recorded for rollback and handed to the
// user; it returns false with a recorded error when the folder or the file fails.
bool VeskInstallTask::WritePatcherConfig()
{
    const std::string configFolder = os::GetConfigFolder(m_user);
    const std::u16string folder =
        ToWide(configFolder) + u"/" + m_config.GetValue(u"Installer", u"SettingsDirectory", std::u16string(u"VESK"));
    const std::u16string file = folder + u"/veskpatch.cfg";
    LogFormat(LogLevelInfo, "Creating patcher config file: {0}", file);

    std::vector<std::u16string> made;
    bool created = false;
    // ENOENT is the preset, so an empty config folder reports a not-found error without any
    // attempt to create the folder.
    int error = ENOENT;
    if (!configFolder.empty()) {
        created = CreateDirectoryTree(folder, &made);
        // errno is read right after the call, before logging or anything else can overwrite it.
        error = errno;
    }
    {
        // The rollback log's created-path list is changed under its own lock. The folders are
        // recorded even when creation stopped partway, so a rollback removes the ones that were
        // made.
        ScopedLock lock(&m_rollbackLog->GetLock());
        m_rollbackLog->CreatedPaths().insert(m_rollbackLog->CreatedPaths().end(), made.begin(), made.end());
    }
    // Runs before the success check, so folders from a partial creation also belong to the user.
    GiveToUser(made);
    if (!created) {
        RecordError(kSettingsFolderFailed, error);
        LogFormat(LogLevelError, "Error creating patcher config directory {0}. CreateDirectory returned {1}.", folder,
                  error);
        return false;
    }

    // The launcher reads this file with Qt's INI settings: written the same way, every other
    // group and key it holds reads back as it was.
    const bool existed = FileExists(file);
    QSettings::Status status = QSettings::NoError;
    {
        // The block ends the QSettings object's life; the status is taken after the explicit sync,
        // while the object still exists.
        QSettings settings(ToQString(file), QSettings::IniFormat);
        settings.setIniCodec("UTF-8");
        settings.beginGroup(QStringLiteral("Patcher"));
        settings.setValue(QStringLiteral("Language"), QString::fromUtf8(GetLanguageName(m_language)));
        settings.setValue(QStringLiteral("Region"), QString::fromStdString(GetPatcherRegion()));
        if (!m_affiliateId.empty()) {
            settings.setValue(QStringLiteral("AffiliateId"), ToQString(m_affiliateId));
        }
        if (!m_webId.empty()) {
            settings.setValue(QStringLiteral("WebId"), ToQString(m_webId));
        }
        // ForceRecovery is written only for the two repair modes; in any other mode an existing
        // value is left in place.
        if (m_installMode == kRepair || m_installMode == kRepairOlderInstallation) {
            settings.setValue(QStringLiteral("ForceRecovery"), QStringLiteral("True"));
        }
        settings.endGroup();
        settings.sync();
        status = settings.status();
    }
    if (status != QSettings::NoError) {
        // AccessError maps to EACCES and any other failure, such as a format error, to EBADMSG.
        error = status == QSettings::AccessError ? EACCES : EBADMSG;
        RecordError(kSettingsFileFailed, error);
        LogFormat(LogLevelError, "Error saving patcher config file {0}. ConfigFile::SaveAs returned {1}.", file, error);
        return false;
    }
    if (!existed) {
        m_rollbackLog->AddCreatedFile(file);
    }
    // Saving replaces the file: the new one must belong to the user again.
    GiveToUser({file});
    return true;
}

std::string VeskInstallTask::GetPatcherRegion() const
{
    // Every language the installer speaks (English, French, German) takes its region from the
    // time zone.
    return GetRegionFromTimeZone();
}

std::string VeskInstallTask::GetRegionFromTimeZone()
{
    // A bias of -60 gives hours 1 and "europe"; 300 gives -5 and "us". Integer division truncates,
    // so -30 gives 0, which also falls in the -2 to 7 range.
    const int32_t hours = -os::GetStandardTimeZoneBias() / 60;
    return hours >= -2 && hours <= 7 ? "europe" : "us";
}

bool VeskInstallTask::InstallRedistributables()
{
    bool result = true;
    struct Package {
        const char16_t* program;
        const char16_t* arguments;
        const char* logFormat;
        QString name;
    };
    // Each entry holds configuration keys in the Installer group for the program and its
    // arguments, plus the translated name shown in the progress text.
    const Package packages[] = {
        {u"VCRedist", u"VCRedistArgs", "Installing Visual C++ redist: {0} {1}", tr("Visual C++ Redistributable")},
        {u"DXRedist", u"DXRedistArgs", "Installing DirectX redist: {0} {1}", tr("DirectX Redistributable")},
    };
    for (const Package& package : packages) {
        const std::u16string program = m_config.GetValue(u"Installer", package.program, std::u16string());
        // An empty program skips the package. After a cancel, no further package starts, though
        // one that is already running goes on.
        if (program.empty() || IsCancelRequested()) {
            continue;
        }
        const std::u16string arguments = m_config.GetValue(u"Installer", package.arguments, std::u16string());
        LogFormat(LogLevelInfo, package.logFormat, program, arguments);
        // The second runs also when the first failed.
        result = RunRedistributable(program, arguments, ToU16(package.name));
    }
    return result;
}

std::u16string VeskInstallTask::GetInstallerFolder() const
{
    return ToWide(os::GetCurrentFolder());
}

// Returns the resolved path, or an empty string with the reason in problem. Backslashes become
// "/", and absolute paths and any ".." component are refused. The path is then resolved below the
// installer's folder and must stay under it, and it and every folder between it and that folder
// must be unwritable by group and others.
std::string VeskInstallTask::ResolveRedistributable(const std::u16string& program, std::string& problem) const
{
    std::u16string relative = program;
    for (char16_t& c : relative) {
        if (c == u'\\') {
            c = u'/';
        }
    }
    // It runs with administrator rights: only a program shipped in the installer's own folder.
    if (relative.empty() || relative[0] == u'/') {
        problem = "it is not a relative path";
        return std::string();
    }
    // The loop visits every "/"-separated component, including an empty one after a trailing "/";
    // "redist/../x.exe" is refused at its second component.
    size_t start = 0;
    while (start <= relative.size()) {
        size_t end = relative.find(u'/', start);
        if (end == std::u16string::npos) {
            end = relative.size();
        }
        // Only a component that is exactly ".." is refused, so a name such as "..data" passes.
        if (relative.compare(start, end - start, u"..") == 0) {
            problem = "it leaves the installer's folder";
            return std::string();
        }
        start = end + 1;
    }
    int error = 0;
    const std::string folder = os::ResolvePath(ToUtf8(GetInstallerFolder()).c_str(), &error);
    const std::string path =
        folder.empty() ? folder
                       : os::ResolvePath((ToUtf8(GetInstallerFolder()) + "/" + ToUtf8(relative)).c_str(), &error);
    if (path.empty()) {
        problem = "it cannot be found: " + os::ErrorText(error);
        return std::string();
    }
    // The comparison includes the trailing "/" so that a sibling such as "/opt/game2" does not
    // pass as being inside "/opt/game".
    if (path.compare(0, folder.size() + 1, folder + "/") != 0) {
        problem = "it leaves the installer's folder";
        return std::string();
    }
    // Nobody but its owner may have changed the program or the folders below ours on its way.
    for (size_t slash = path.size(); slash > folder.size(); slash = path.rfind('/', slash - 1)) {
        os::PathStatus status;
        const std::string part = path.substr(0, slash);
        // The 022 mask is the group and other write bits; only the full path must also be a
        // regular file.
        if (os::GetPathStatus(part.c_str(), status) != 0 || (status.mode & 022) != 0 ||
            (slash == path.size() && !status.isFile)) {
            problem = part + " is not a file that only its owner can change";
            return std::string();
        }
    }
    return path;
}

// Returns false when the program is refused, fails to start or the elevation is declined. Any exit
// code counts as success and is only logged, and a cancel while waiting also returns true.
bool VeskInstallTask::RunRedistributable(const std::u16string& program, const std::u16string& arguments,
                                         const std::u16string& name)
{
    SendProgressStatus(ToU16(tr("Installing %1...").arg(ToQString(name))));
    std::string problem;
    const std::string path = ResolveRedistributable(program, problem);
    if (path.empty()) {
        LogFormat(LogLevelWarning, "Redist installation failed. {0} is refused: {1}.", program, problem.c_str());
        return false;
    }
    std::vector<std::string> argv = {path};
    for (const std::u16string& argument : SplitCommandLineArguments(arguments)) {
        argv.push_back(ToUtf8(argument));
    }
    os::ElevatedProcess process;
    const int error = os::StartElevated(argv, GetElevationHelper(m_config), process);
    if (error != 0) {
        LogFormat(LogLevelWarning, "Redist installation failed. ShellExecuteEx returned {0}.", error);
        return false;
    }
    // Takes ownership of the process handle so that it is closed on every return below.
    const os::OwnedHandle processOwner(process.process);
    os::ElevatedExit exit;
    bool ended = false;
    // ended becomes true only when the exit is known; a pending cancel is seen first, which stops
    // the loop without another query.
    while (!IsCancelRequested() && !(ended = os::GetElevatedExit(process, exit))) {
        // With a channel, waiting is done by receiving its messages, so the channel keeps being
        // served while the package runs.
        if (m_channel != nullptr) {
            ReceiveMessages(kRedistributablePollSeconds);
        } else {
            os::WaitForAny(&process.process, 1, kRedistributablePollSeconds);
        }
    }
    // After a cancel the package goes on by itself; nobody waits for its result.
    if (!ended) {
        return true;
    }
    // A declined elevation is the only ended case that counts as a failure.
    if (exit.declined) {
        Log(LogLevelWarning, "Redist installation failed. The elevation was declined.");
        return false;
    }
    LogFormat(LogLevelInfo, "Redist installation finished with result {0}.", exit.code);
    return true;
}

}  // namespace ZEL
