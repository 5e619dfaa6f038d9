// The window in German and French: every text the login page, the patch page, a failed patch's
// box, the settings page and the region balloon look up is answered by the launcher's catalogue
// (a translator below the catalogues records every lookup that falls through to the English
// source), no label is cut, and a picture of each screen is saved.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTranslator>

#include <filesystem>
#include <set>
#include <string>
#include <tuple>

#include "WindowTestSupport.h"
#include "cinder/cinderui/shell/LauncherServices.h"
#include "cinder/cinderui/shell/MessageBoxes.h"
#include "cinder/cinderui/shell/VeskSettings.h"
#include "cinder/cinderui/window/DownloadProgressUI.h"
#include "cinder/cinderui/window/SettingsUI.h"
#include "cinder/cinderui/window/VeskPatchUI.h"
#include "cinder/cinderui/window/VeskTooltip.h"
#include "cinder/director/PatchingDirector.h"
#include "cinder/net/SettingsPaths.h"
#include "support/ScriptedPatchRunner.h"
#include "support/TempFolder.h"
#include "ui_settingsui.h"
#include "ui_veskpatchui.h"

namespace ZEL {
namespace {

namespace script = test::script;

// Installed before the launcher's translators, so Qt asks it last: what reaches it found no
// translation. Qt's own classes (contexts "Q..." other than the shared "QObject") are not ours.
class UntranslatedRecorder : public QTranslator {
public:
    QString translate(const char* context, const char* source, const char* comment, int) const override
    {
        const std::string name = context ? context : "";
        if (source && *source && !(name.size() > 1 && name[0] == 'Q' && name != "QObject"))
            missed.insert("[" + name + "] " + source + (comment && *comment ? std::string(" (") + comment + ")" : ""));
        return QString();
    }
    bool isEmpty() const override { return false; }
    mutable std::set<std::string> missed;
};

std::string Missed(const std::set<std::string>& missed)
{
    std::string text;
    for (const std::string& entry : missed)
        text += entry + "\n";
    return text;
}

// Visible single-line labels narrower than their text.
std::string CutLabels(QWidget& widget)
{
    std::string cut;
    for (QLabel* label : widget.findChildren<QLabel*>())
        if (label->isVisible() && !label->text().isEmpty() && !label->wordWrap() &&
            label->width() < label->sizeHint().width())
            cut += label->objectName().toStdString() + ": " + label->text().toStdString() + "\n";
    return cut;
}

// Buttons whose text is wider than the button.
std::string CutButtons(QWidget& widget)
{
    std::string cut;
    for (QPushButton* button : widget.findChildren<QPushButton*>())
        if (button->isVisible() && !button->text().isEmpty() &&
            button->fontMetrics().horizontalAdvance(button->text()) > button->width())
            cut += button->objectName().toStdString() + ": " + button->text().toStdString() + "\n";
    return cut;
}

const std::vector<test::ScriptedVersion> kVersions = {{"2.0", "1.0", "Release 2.0", ""},
                                                      {"1.0", "", "Release 1.0", ""}};

struct LanguageCase {
    const char* name;  // as "Patcher/Language" stores it
    const char* code;
    const char* login;   // the login button
    const char* update;  // the patch page's big button
    const char* failedTitle;
};

class WindowLanguagesTest : public testing::TestWithParam<LanguageCase> {
protected:
    void SetUp() override
    {
        VeskPatchUI::SetPatchRunnerFactory([this](PatchingDirector* director) { return m_runners.Create(director); });
        SetMessageBoxScript([this](const MessageBoxRecord& box) {
            m_boxes.push_back(box);
            return QMessageBox::Ok;
        });
        QCoreApplication::installTranslator(&m_recorder);
    }
    void TearDown() override
    {
        if (m_window) {
            EXPECT_TRUE(WaitIdle());
        }
        if (m_window)
            m_window->Settings()->SetLanguage(QLocale(QLocale::English));
        m_window.reset();
        VeskTooltip::Instance()->Reset();
        QCoreApplication::removeTranslator(&m_recorder);
        SetMessageBoxScript(nullptr);
        VeskPatchUI::SetPatchRunnerFactory(nullptr);
    }
    bool WaitIdle()
    {
        return QTest::qWaitFor([this] { return !m_window->IsTaskRunning(); }, 60000);
    }
    std::string Shot(const char* screen) const { return std::string(screen) + "_" + GetParam().code; }

    test::WindowEnvironment m_environment;
    test::TempFolder m_folder;
    test::ScriptedRunnerFactory m_runners;
    std::unique_ptr<VeskPatchUI> m_window;
    std::vector<MessageBoxRecord> m_boxes;
    UntranslatedRecorder m_recorder;
};

TEST_P(WindowLanguagesTest, EveryScreenReadsInTheLanguage)
{
    const LanguageCase& row = GetParam();
    // The language chosen before, and a region: the start shows the balloon that names it.
    QSettings stored(QString::fromStdString(m_environment.PatcherConfig()), QSettings::IniFormat);
    stored.setValue("Patcher/Language", row.name);
    stored.setValue("Patcher/Region", "europe");
    stored.remove("Tooltips");
    stored.sync();
    const std::string install = m_folder / "install";
    std::filesystem::create_directories(install);
    m_window = std::make_unique<VeskPatchUI>();
    m_window->ApplySettings();
    m_recorder.missed.clear();  // what the window looked up in English before its settings were read
    m_window->ParsePatchConfig(
        ("<Config><Depots><Live Name=\"Live\"><PatchServerName>S</PatchServerName><EnvironmentName>E"
         "</EnvironmentName><PatchName>Live</PatchName><GameAuthentication>1</GameAuthentication><LocalDir>" +
         install +
         "</LocalDir><ManifestName>manifest.txt</ManifestName><RemoteUrl>http://127.0.0.1:1/</RemoteUrl>"
         "<SettingsDirectory>VESK</SettingsDirectory>"
         "</Live></Depots></Config>")
            .c_str());
    ASSERT_TRUE(m_window->Start());
    ASSERT_EQ(1, VeskTooltip::Instance()->Queue().size());
    m_window->show();
    QCoreApplication::processEvents();

    // The login page, with the region balloon.
    QCoreApplication::processEvents();
    EXPECT_EQ(row.login, m_window->Form()->loginButton->text().toStdString());
    EXPECT_TRUE(QTest::qWaitFor([this] { return CutLabels(*m_window).empty(); }, 5000));
    EXPECT_EQ("", CutLabels(*m_window));
    EXPECT_EQ("", CutButtons(*m_window));
    test::SaveScreenshot(*m_window, Shot("login_page"));

    // The patch page, ready to update.
    m_runners.Add({script::Versions(kVersions)});
    m_window->CheckVersions(VeskPatchUI::TaskVersions);
    ASSERT_TRUE(WaitIdle());
    m_window->SetScreen(1);
    QCoreApplication::processEvents();
    DownloadProgressUI* page = m_window->Form()->downloadProgress;
    EXPECT_EQ(row.update, page->findChild<QPushButton*>("patchAndPlayButton")->text().toStdString());
    EXPECT_EQ("", CutLabels(*page));
    EXPECT_EQ("", CutButtons(*page));
    test::SaveScreenshot(*m_window, Shot("patch_page"));

    // A failed patch: its box, as the player sees it over the window.
    m_boxes.clear();
    m_runners.Add({script::Phase(2), script::Error("disk on fire"), script::Finished(PatchingDirector::kResultFailed)});
    m_window->Update();
    ASSERT_TRUE(WaitIdle());
    ASSERT_FALSE(m_boxes.empty());
    EXPECT_EQ(row.failedTitle, m_boxes.back().title.toStdString());
    auto box = BuildMessageBox(m_window.get(), m_boxes.back());
    box->show();
    test::SaveScreenshot(*box, Shot("patch_error_box"));
    box.reset();

    // The settings page.
    m_window->Form()->settingsButton->click();
    QCoreApplication::processEvents();
    SettingsUI* settings = m_window->Form()->settingsWidget;
    EXPECT_TRUE(QTest::qWaitFor([settings] { return CutLabels(*settings).empty(); }, 5000));
    EXPECT_EQ("", CutLabels(*settings));
    EXPECT_EQ("", CutButtons(*settings));
    test::SaveScreenshot(*m_window, Shot("settings_page"));

    EXPECT_EQ("", Missed(m_recorder.missed));
}

INSTANTIATE_TEST_SUITE_P(
    Languages, WindowLanguagesTest,
    testing::Values(LanguageCase{"German", "de", "ANMELDEN", "AKTUALISIEREN", "Patch fehlgeschlagen"},
                    LanguageCase{"French", "fr", "CONNEXION", "METTRE À JOUR", "Échec de la mise à jour"}),
    [](const testing::TestParamInfo<LanguageCase>& info) { return std::string(info.param.code); });

}  // namespace
}  // namespace ZEL
