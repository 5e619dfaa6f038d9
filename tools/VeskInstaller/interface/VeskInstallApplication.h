#pragma once
// The installer's application object. veskinstall runs in two roles: started by the player it
// is the user-interface process (the window); started by the window with a non-zero "-pid" it
// is the elevated background copy, which runs the install task and talks to the window over
// the channel. Both roles share the start-up: crash annotations, the timer, "veskinstall.cfg"
// from the executable's folder with the command line in its in-memory "CommandLine" section,
// and the language of the texts.
#include <QApplication>
#include <QString>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "VeskInstaller/engine/InstallerLanguage.h"
#include "config/ConfigFile.h"
#include "zelstl/unordered_container.h"

class QTranslator;

namespace ZEL {

class VeskInstallErrorLogger;
class VeskInstallTask;
class VeskInstallWidget;

class VeskInstallApplication : public QApplication {
    Q_OBJECT

public:
    using ReportFields = std::vector<std::pair<std::string, std::string>>;

    VeskInstallApplication(int& argc, char** argv);
    ~VeskInstallApplication() override;

    static VeskInstallApplication* Instance();

    // The start-up sequence and the role's work; the error location (0 = none), which main
    // turns into the exit code.
    int32_t Run();
    // The start-up sequence without the role's work (crash annotations, timer, configuration,
    // command line, language and translations); tests of the window run it.
    int32_t StartUp();
    // The window role's set-up: the log file as the global logger, then the main window, built
    // and initialised. False when the window's set-up failed (nothing is shown then).
    bool CreateUserInterface();

    const ConfigFile& GetConfig() const { return m_config; }
    ConfigFile& GetConfig() { return m_config; }
    // The main window; null in the background copy and before CreateUserInterface.
    VeskInstallWidget* GetMainWidget() const { return m_mainWidget.get(); }
    InstallerLanguage GetLanguage() const { return m_language; }
    const QString& GetAffiliateId() const { return m_affiliateId; }
    const QString& GetWebId() const { return m_webId; }
    // True unless CommandLine.RemoteProcessId is a non-zero number.
    bool IsUserInterfaceProcess() const;

    // An extra field of the result report; a key already set gets the new value.
    void SetReportValue(const std::string& key, const std::string& value);
    // The result report's fields, in their order: result, app, appversion, errorlocation and
    // errorcode (with a logger), isadmin, osversion, oslanguage, language, then the extra ones.
    void ReportResult(ReportFields& fields) const;

    // The result report at the end of the window process (Installer.ResultReportingUrl), and
    // with a non-zero result also the log (Installer.LogReportingUrl); each waits until sent.
    // Nothing is shown to the player: the sender logs the outcome.
    void SendResultReport();
    void SendResultAndLogs();

    // The taskbar's progress belongs to the window's system integration, which has no
    // counterpart here: these do nothing.
    void SetTaskbarNormal() {}
    void SetTaskbarError() {}
    void SetTaskbarProgress(int) {}

    // "STABLE-203-3C-821189".
    static std::string GetBuildVersion();
    // Where the window process logs unless Installer.LogFile names a file:
    // "<state folder>/veskinstall.log" (empty without a home folder: no log then).
    static std::u16string GetDefaultLogFilePath();
    // True when the words make a background copy (a non-zero "-pid"), for choices that fall
    // before the application exists.
    static bool IsBackgroundCommandLine(const std::vector<std::string>& words);

    // What makes the background copy's install task; tests put in a task whose archive steps
    // are stand-ins. Null: the installer's own task.
    using TaskFactory = std::unique_ptr<VeskInstallTask> (*)(const ConfigFile& config, InstallerLanguage language);
    static void SetTaskFactory(TaskFactory factory);

private:
    int32_t InitializeProcess();
    int32_t CreateTimer();
    int32_t LoadConfiguration();
    int32_t ParseCommandLine();
    int32_t LoadTranslations();
    int32_t RunProcess();
    int32_t RunUserInterface();
    int32_t RunBackgroundTask();
    void SendReport(bool withLog);
    void Shutdown();

    std::unique_ptr<VeskInstallWidget> m_mainWidget;
    std::unique_ptr<VeskInstallTask> m_task;
    std::unique_ptr<VeskInstallErrorLogger> m_logger;
    InstallerLanguage m_language = InstallerLanguage::None;
    std::unique_ptr<QTranslator> m_translator;
    std::unique_ptr<QTranslator> m_qtTranslator;
    QString m_affiliateId;
    QString m_webId;
    std::u16string m_logFilePath;
    ConfigFile m_config;
    zel::unordered_map<std::string, std::string> m_reportValues;
};

}  // namespace ZEL
