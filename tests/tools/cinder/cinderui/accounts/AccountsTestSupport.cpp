/*
 * Sets up the shared fixture of the sign-in tests. The application object, a suite-wide folder and
 * its loopback server are made once per suite, and the server is released before its folder. Each
 * test points XDG_CONFIG_HOME into its own folder and trusts the test CA in the launcher settings.
 * It also clears the server and answers every message box with Ok while recording it in m_boxes.
 * TearDown removes the script and restores the variable.
 */
#include "AccountsTestSupport.h"

#include "cinder/cinderui/accounts/GameAuthResult.h"
#include "cinder/net/SettingsPaths.h"

#include <QApplication>
#include <QSettings>

#include <cstdlib>

namespace ZEL::test {

std::unique_ptr<TempFolder> AccountsTest::s_root;
std::unique_ptr<TestServer> AccountsTest::s_server;

void EnsureAccountsApplication()
{
    // argc and argv are static because QApplication keeps references to them for its whole life.
    static int argc = 1;
    static char name[] = "cinderui_accounts_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* application = new QApplication(argc, argv);
    (void)application;
    GameAuthResult::RegisterResponseDataMetaType();
}

void AccountsTest::SetUpTestSuite()
{
    EnsureAccountsApplication();
    s_root = std::make_unique<TempFolder>();
    s_server = std::make_unique<TestServer>(s_root->Path().string());
}

void AccountsTest::TearDownTestSuite()
{
    s_server.reset();
    s_root.reset();
}

void AccountsTest::SetUp()
{
    const char* old = std::getenv("XDG_CONFIG_HOME");
    // Tracked apart from the saved value, so that an unset variable ends up unset again rather
    // than set to empty.
    m_hadConfigHome = old != nullptr;
    m_savedConfigHome = old ? old : "";
    ::setenv("XDG_CONFIG_HOME", (m_folder / "config").c_str(), 1);
    SetSettingsDirectoryName(QStringLiteral("VESK"));
    SetPatcherSetting("TrustedCaFile", TestServer::CaFile());
    Server().Clear();
    SetMessageBoxScript([this](const MessageBoxRecord& box) {
        m_boxes.push_back(box);
        return QMessageBox::Ok;
    });
}

void AccountsTest::TearDown()
{
    SetMessageBoxScript(nullptr);
    if (m_hadConfigHome)
        ::setenv("XDG_CONFIG_HOME", m_savedConfigHome.c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
}

void AccountsTest::SetPatcherSetting(const std::string& key, const std::string& value)
{
    QSettings settings(PatcherConfigPath(), QSettings::IniFormat);
    settings.setValue(QString::fromStdString("Patcher/" + key), QString::fromStdString(value));
}

std::string AccountsTest::PatcherSetting(const std::string& key) const
{
    QSettings settings(PatcherConfigPath(), QSettings::IniFormat);
    return settings.value(QString::fromStdString("Patcher/" + key)).toString().toStdString();
}

}  // namespace ZEL::test
