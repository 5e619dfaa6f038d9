/*
 * Runs the installer as a Qt application in one of two roles, decided by a non-zero
 * RemoteProcessId on the command line: the windowed installer with a file log, or the background
 * task that logs through its task. Run calls the start-up steps in a fixed order (debug values,
 * timer, configuration file, command line, translations), stops at the first non-zero result, and
 * then runs the chosen role. Only the windowed process sends a result report afterwards, and it
 * adds the log file when the run failed. Shutdown releases the window, logger, task and
 * translators in an order that keeps logging valid until the end.
 */
#include "VeskInstaller/interface/VeskInstallApplication.h"

#include <QDir>
#include <QLibraryInfo>
#include <QSettings>
#include <QTranslator>

#include "VeskInstaller/engine/InstallerPaths.h"
#include "VeskInstaller/engine/QtText.h"
#include "VeskInstaller/engine/VeskInstallFileLogger.h"
#include "VeskInstaller/engine/VeskInstallLogSender.h"
#include "VeskInstaller/engine/VeskInstallRemoteLogger.h"
#include "VeskInstaller/engine/VeskInstallTask.h"
#include "VeskInstaller/interface/InstallerCommandLine.h"
#include "VeskInstaller/interface/VeskInstallProgressScreen.h"
#include "VeskInstaller/interface/VeskInstallWidget.h"
#include "config/HighResolutionTimer.h"
#include "config/log/LoggerNames.h"
#include "ipc/CrashHandlerDebugSection.h"
#include "os/Process.h"
#include "os/SystemInfo.h"
#include "os/UserFolders.h"
#include "text/FormatText.h"
#include "text/StringUtils.h"
#include "ui_VeskInstallWidget.h"

// The pictures, fonts and translations live in the interface library, whose resources are
// registered by name (Q_INIT_RESOURCE works only outside a namespace).
static void InitializeInstallerResources()
{
    // Each resource collection is registered by name; a missing registration leaves the pictures,
    // fonts or translations unavailable through ":/" paths.
    Q_INIT_RESOURCE(veskinstall);
    Q_INIT_RESOURCE(veskinstall_fonts);
    Q_INIT_RESOURCE(veskinstall_translations);
}

namespace ZEL {
namespace {

// The parts of the build version, constants of the build.
constexpr const char* kBranch = "stable";
constexpr int kMajorVersion = 203;
constexpr int kMinorVersion = 3;
constexpr const char* kRevisionLetter = "c";
constexpr const char* kBuildNumber = "821189";

// Only ASCII letters are changed, so digits and other bytes pass through unchanged.
std::string Upper(std::string text)
{
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return text;
}

// Loads a translation; null when there is none for the language.
std::unique_ptr<QTranslator> LoadTranslator(const QString& name, const QString& folder)
{
    // The translator is returned to the caller, which keeps it as a member, because
    // installTranslator does not take ownership and the object must outlive its installation.
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(name, folder)) {
        return nullptr;
    }
    QCoreApplication::installTranslator(translator.get());
    return translator;
}

// Null unless SetTaskFactory was called; RunBackgroundTask then builds a plain VeskInstallTask.
VeskInstallApplication::TaskFactory s_taskFactory = nullptr;

}  // namespace

// Must be called before Run for RunBackgroundTask to use it.
void VeskInstallApplication::SetTaskFactory(TaskFactory factory)
{
    s_taskFactory = factory;
}

// The application is constructed before any of the start-up steps, so the resources and the
// current folder are already set when Run begins.
VeskInstallApplication::VeskInstallApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    InitializeInstallerResources();
    setOrganizationName(QStringLiteral("Morva Studios"));
    setApplicationName(QStringLiteral("VESK"));
    // QSettings objects that are created without an explicit format after this call use INI files.
    QSettings::setDefaultFormat(QSettings::IniFormat);
    // Every relative path ("veskinstall.cfg" first) is taken from the installer's own folder,
    // whatever folder it was started from.
    const QString folder = applicationDirPath();
    // Setting the current folder here is what lets LoadConfiguration load "veskinstall.cfg" by its
    // relative name.
    QDir::setCurrent(folder);
    addLibraryPath(QDir(folder).absolutePath());
}

VeskInstallApplication::~VeskInstallApplication()
{
    Shutdown();
}

// Null when the running QCoreApplication is not of this class.
VeskInstallApplication* VeskInstallApplication::Instance()
{
    return qobject_cast<VeskInstallApplication*>(QCoreApplication::instance());
}

// The return value is both the process exit code and the signal for the report: non-zero sends the
// log along with the result.
int32_t VeskInstallApplication::Run()
{
    int32_t result = StartUp();
    if (result == 0) {
        result = RunProcess();
        // The background copy sends no report of its own; only the windowed process reports.
        if (IsUserInterfaceProcess()) {
            if (result != 0) {
                SendResultAndLogs();
            } else {
                SendResultReport();
            }
        }
    }
    return result;
}

// Order matters: ParseCommandLine overwrites values from the configuration file, and
// LoadTranslations reads the language that both of them may have set.
int32_t VeskInstallApplication::StartUp()
{
    int32_t result = 0;
    for (int32_t (VeskInstallApplication::*step)() :
         {&VeskInstallApplication::InitializeProcess, &VeskInstallApplication::CreateTimer,
          &VeskInstallApplication::LoadConfiguration, &VeskInstallApplication::ParseCommandLine,
          &VeskInstallApplication::LoadTranslations}) {
        result = (this->*step)();
        if (result != 0) {
            break;
        }
    }
    return result;
}

// Decided from the configuration, so it is valid only after ParseCommandLine has run; before that
// it reports the windowed process.
bool VeskInstallApplication::IsUserInterfaceProcess() const
{
    return m_config.GetInt(u"CommandLine", u"RemoteProcessId", 0) == 0;
}

// A later value for the same key replaces the earlier one; ReportResult appends all of them after
// the fixed fields.
void VeskInstallApplication::SetReportValue(const std::string& key, const std::string& value)
{
    m_reportValues[key] = value;
}

void VeskInstallApplication::ReportResult(ReportFields& fields) const
{
    // Only the window's progress page knows an outcome; without it the player never got to
    // the installation.
    const int state = m_mainWidget != nullptr && m_mainWidget->GetForm() != nullptr
                          ? m_mainWidget->GetForm()->progressScreen->GetState()
                          : 0;
    // The progress page's state 1 maps to "success" and 2 to "error", and anything else, including
    // 0 when there is no window, to "cancelled".
    fields.emplace_back("result", state == 1 ? "success" : state == 2 ? "error" : "cancelled");
    fields.emplace_back("app", "veskinstall");
    fields.emplace_back("appversion", GetBuildVersion());
    // The error location and code are added only when a logger exists.
    if (const VeskInstallErrorLogger* logger = m_logger.get()) {
        fields.emplace_back("errorlocation", FormatTextString("{0}", logger->GetErrorLocation()));
        fields.emplace_back("errorcode", FormatTextString("{0}", logger->GetErrorCode()));
    }
    fields.emplace_back("isadmin", os::IsUserAnAdmin() ? "1" : "0");
    uint32_t major = 0;
    uint32_t minor = 0;
    os::GetSystemVersion(major, minor);
    fields.emplace_back("osversion", FormatTextString("{0}.{1}", major, minor));
    // Language identifiers are written as four uppercase hexadecimal digits.
    fields.emplace_back("oslanguage", FormatTextString("{0:X4}", os::GetUserDefaultUILanguage()));
    fields.emplace_back("language", FormatTextString("{0:X4}", GetLanguageId(m_language)));
    // Extra values are appended after the fixed fields, so a key that repeats a fixed name is sent
    // twice.
    for (const auto& entry : m_reportValues) {
        fields.emplace_back(entry.first, entry.second);
    }
}

void VeskInstallApplication::SendResultReport()
{
    SendReport(false);
}

void VeskInstallApplication::SendResultAndLogs()
{
    SendReport(true);
}

// The upload key comes from the configuration and falls back to the sender's built-in default.
void VeskInstallApplication::SendReport(bool withLog)
{
    VeskInstallLogSender sender;
    sender.SetUploadKey(m_config.GetValue(u"Installer", u"LogUploadKey", VeskInstallLogSender::kDefaultUploadKey));
    // If the sender cannot be initialised, nothing is reported at all.
    if (!sender.Initialize("VeskInstall", GetBuildVersion(), VeskInstallLogSender::kRootCertificatesResource,
                           VeskInstallLogSender::kIntermediateCertificatesResource)) {
        return;
    }
    std::string logUrl;
    std::u16string logPath;
    if (withLog) {
        // Everything logged so far is on the disk before the log goes up.
        if (auto* fileLogger = dynamic_cast<VeskInstallFileLogger*>(m_logger.get())) {
            fileLogger->Flush();
        }
        logUrl = m_config.GetValue(u"Installer", u"LogReportingUrl", "");
        logPath = m_logFilePath;
    }
    ReportFields fields;
    ReportResult(fields);
    // Waits only when Send accepted the request, so a refused send does not block the exit.
    if (sender.Send(m_config.GetValue(u"Installer", u"ResultReportingUrl", ""), fields, logUrl, logPath)) {
        sender.Wait();
    }
}

// Upper-cases each text part and joins them, for example "STABLE-203-3C-821189" from the constants
// above.
std::string VeskInstallApplication::GetBuildVersion()
{
    return FormatTextString("{0}-{1}-{2}{3}-{4}", Upper(kBranch).c_str(), kMajorVersion, kMinorVersion,
                            Upper(kRevisionLetter).c_str(), Upper(kBuildNumber).c_str());
}

// An empty result means no log path; CreateUserInterface then opens the logger with that empty
// path.
std::u16string VeskInstallApplication::GetDefaultLogFilePath()
{
    // Not the shared temporary folder: a name there can be taken by another user first.
    // Without a home folder there is no place of our own, and no log.
    const std::string folder = os::GetStateFolder();
    return folder.empty() ? std::u16string() : ToWide(folder + "/veskinstall.log");
}

// Parses into a throwaway configuration, so it can be called before the application object exists
// without touching m_config.
bool VeskInstallApplication::IsBackgroundCommandLine(const std::vector<std::string>& words)
{
    ConfigFile options;
    InstallerIdentifiers ids;
    ParseInstallerCommandLine(words, options, ids);
    return options.GetInt(u"CommandLine", u"RemoteProcessId", 0) != 0;
}

// Records the build version in the crash handler's debug section before anything else can fail.
int32_t VeskInstallApplication::InitializeProcess()
{
    SetDebugSectionValue(u"BuildVersion", ToWide(GetBuildVersion()).c_str());
    return 0;
}

int32_t VeskInstallApplication::CreateTimer()
{
    CreateHighResolutionTimer();
    return 0;
}

// The second argument is false; a missing file is not treated as an error here.
int32_t VeskInstallApplication::LoadConfiguration()
{
    // A missing or broken file leaves the configuration empty or partly read: every lookup
    // then takes its default.
    m_config.Load(u"veskinstall.cfg", false);
    // Uses the same SettingsDirectory key and default as WritePatcherConfig, so the debug value
    // names the same folder name.
    const std::u16string settings = ToWide(os::GetRoamingAppDataFolder()) + u"/" +
                                    m_config.GetValue(u"Installer", u"SettingsDirectory", std::u16string(u"VESK"));
    SetDebugSectionValue(u"SettingsPath", settings.c_str());
    return 0;
}

// Parsing into m_config makes command-line values override those from "veskinstall.cfg".
int32_t VeskInstallApplication::ParseCommandLine()
{
    InstallerIdentifiers ids;
    ParseInstallerCommandLine(os::GetOwnCommandLine(), m_config, ids);
    m_affiliateId = QString::fromStdString(ids.affiliateId);
    m_webId = QString::fromStdString(ids.webId);
    return 0;
}

// Always returns 0: a missing translation falls back to the default language or leaves the texts
// untranslated.
int32_t VeskInstallApplication::LoadTranslations()
{
    const std::string language = m_config.GetValue(u"Installer", u"Language", "");
    // An empty setting means the desktop's UI language; any language without a translation is then
    // replaced by the default.
    m_language = language.empty() ? LanguageFromLangId(os::GetUserDefaultUILanguage()) : ParseLanguage(language);
    if (!HasTranslation(m_language)) {
        m_language = GetDefaultLanguage();
    }
    const QString code = QString::fromLatin1(GetLanguageCode(m_language));
    // Qt's own texts (standard buttons) come from the system's Qt translations when installed.
    m_qtTranslator =
        LoadTranslator(QStringLiteral("qtbase_") + code, QLibraryInfo::location(QLibraryInfo::TranslationsPath));
    // A null folder makes the name a Qt resource path from the registered translations collection.
    m_translator = LoadTranslator(QStringLiteral(":/veskinstall/veskinstall_") + code, QString());
    SetDebugSectionValue(u"ApplicationDisplayName", ToU16(tr("VESK - Installer")).c_str());
    return 0;
}

// The role check reads m_config, so it depends on ParseCommandLine having run first.
int32_t VeskInstallApplication::RunProcess()
{
    return IsUserInterfaceProcess() ? RunUserInterface() : RunBackgroundTask();
}

// The error location recorded by the logger becomes the exit code, even when the window could not
// be created.
int32_t VeskInstallApplication::RunUserInterface()
{
    if (CreateUserInterface()) {
        m_mainWidget->ShowInstaller();
        exec();
    }
    return m_logger->GetErrorLocation();
}

// The logger is created and installed before the widget, so the widget's initialisation can log.
bool VeskInstallApplication::CreateUserInterface()
{
    m_logFilePath = m_config.GetValue(u"Installer", u"LogFile", std::u16string());
    if (m_logFilePath.empty()) {
        m_logFilePath = GetDefaultLogFilePath();
        if (!m_logFilePath.empty()) {
            // The folder is created only for the default path, taken up to the last "/"; a path
            // from the configuration is used as it is.
            CreateDirectoryTree(m_logFilePath.substr(0, m_logFilePath.rfind(u'/')), nullptr);
        }
    }
    auto logger = std::make_unique<VeskInstallFileLogger>();
    // A log that cannot be created loses its lines; the installation goes on without it.
    logger->Open(m_logFilePath);
    m_logger = std::move(logger);
    SetLogger(m_logger.get());
    LogFormat(LogLevelInfo, "VESK installer {0} initializing...", GetBuildVersion().c_str());
    // A false result from Initialize skips the event loop in RunUserInterface.
    m_mainWidget = std::make_unique<VeskInstallWidget>();
    return m_mainWidget->Initialize();
}

// The remote logger is bound to the task it is given, so the task must be created first and must
// outlive the logger's use.
int32_t VeskInstallApplication::RunBackgroundTask()
{
    // The factory lets another task type be supplied in place of VeskInstallTask; both are built
    // from the already parsed configuration and language.
    m_task = s_taskFactory != nullptr ? s_taskFactory(m_config, m_language)
                                      : std::make_unique<VeskInstallTask>(m_config, m_language);
    m_task->SetIdentifiers(ToU16(m_affiliateId), ToU16(m_webId));
    auto logger = std::make_unique<VeskInstallRemoteLogger>();
    logger->SetTask(m_task.get());
    m_logger = std::move(logger);
    SetLogger(m_logger.get());
    // The task's result becomes the exit code of the background copy.
    return m_task->Run();
}

// Called from the destructor, so it runs once the application object is destroyed, after exec has
// returned.
void VeskInstallApplication::Shutdown()
{
    // The window goes first: its progress page ends the installation thread, which logs.
    m_mainWidget.reset();
    // Nothing may log into a logger whose task is gone.
    SetLogger(nullptr);
    // The task goes only after the global logger is cleared, because the remote logger still
    // points at it.
    m_task.reset();
    m_logger.reset();
    if (m_translator != nullptr) {
        QCoreApplication::removeTranslator(m_translator.get());
        m_translator.reset();
    }
    if (m_qtTranslator != nullptr) {
        QCoreApplication::removeTranslator(m_qtTranslator.get());
        m_qtTranslator.reset();
    }
    // The timer is destroyed last, after everything that could still use it has been released.
    DestroyHighResolutionTimer();
}

}  // namespace ZEL
