// The window in English, German and French: every text the login page, the patch page, a failed
// patch's box, the settings page, the streaming page and the region balloon look up is answered
// by the launcher's catalogue (a translator below the catalogues records every lookup that falls
// through to the English source), no label is cut, the balloon and the box leave what the player
// needs in sight, and a picture of each screen is saved (with an open list and the box over the
// window too).
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTranslator>

#include <cstdlib>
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
#include "cinder/cinderui/window/StreamingProgressUI.h"
#include "cinder/cinderui/window/VeskPatchUI.h"
#include "cinder/cinderui/window/VeskTooltip.h"
#include "cinder/cinderui/window/VeskTooltipLabel.h"
#include "cinder/director/PatchingDirector.h"
#include "cinder/net/SettingsPaths.h"
#include "support/ScriptedPatchRunner.h"
#include "support/TempFolder.h"
#include "support/TextInSight.h"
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

std::string Text(const QRect& r)
{
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
           std::to_string(r.height());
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

    // The login page, with the region balloon: it lies inside the window and leaves LOGIN, the
    // credential fields and the depot boxes in sight.
    QCoreApplication::processEvents();
    Ui::veskpatchuiClass* ui = m_window->Form();
    EXPECT_EQ(row.login, ui->loginButton->text().toStdString());
    EXPECT_TRUE(QTest::qWaitFor([this] { return CutLabels(*m_window).empty(); }, 5000));
    EXPECT_EQ("", CutLabels(*m_window));
    EXPECT_EQ("", CutButtons(*m_window));
    ASSERT_FALSE(VeskTooltip::Instance()->Queue().isEmpty());
    VeskTooltipLabel* balloon = VeskTooltip::Instance()->Queue().front();
    EXPECT_TRUE(balloon->isVisible());
    // What the player sees of it: its frame (the widget's margins around it are transparent), in
    // the window, each of its sentences on a line of its own.
    const QRect balloonArea(balloon->Frame()->mapTo(m_window.get(), QPoint(0, 0)), balloon->Frame()->size());
    EXPECT_TRUE(m_window->rect().contains(balloonArea)) << Text(balloonArea);
    const QLabel* balloonText = balloon->Frame()->findChild<QLabel*>();
    ASSERT_NE(nullptr, balloonText);
    EXPECT_EQ(2, balloonText->height() / balloonText->fontMetrics().lineSpacing());
    for (QWidget* kept :
         std::initializer_list<QWidget*>{ui->loginButton, ui->username, ui->password, ui->combo_patch_servers,
                                         ui->combo_environments, ui->combo_patches}) {
        // The button pictures' lowest pixels are their shadow: a balloon may touch it.
        const QRect area = QRect(kept->mapTo(m_window.get(), QPoint(0, 0)), kept->size()).adjusted(0, 0, 0, -4);
        EXPECT_FALSE(area.intersects(balloonArea))
            << kept->objectName().toStdString() << " " << Text(area) << " balloon " << Text(balloonArea);
    }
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

    // The download page mid-run, with its widest figures and the time text of the last seconds.
    page->SetTask(VeskPatchUI::TaskPatch, nullptr);
    page->SetPhase(2);
    ProgressInfo running{};
    running.percent = 62.5;
    running.averageRate = 1048575.0;
    running.currentRate = running.averageRate;
    running.secondsRemaining = 10;
    running.bytesDone = 1073741823;
    running.bytesTotal = 1073741823;
    page->SetProgress(running);
    QCoreApplication::processEvents();
    for (QWidget* widget : test::TextWidgets(*page))
        EXPECT_EQ("", test::TextHiddenBy(*widget)) << widget->objectName().toStdString();
    test::SaveScreenshot(*m_window, Shot("download_page_running"));
    page->SetTask(0, nullptr);

    // A failed patch: its box, as the player sees it over the window, centred on it.
    m_boxes.clear();
    m_runners.Add({script::Phase(2), script::Error("disk on fire"), script::Finished(PatchingDirector::kResultFailed)});
    m_window->Update();
    ASSERT_TRUE(WaitIdle());
    ASSERT_FALSE(m_boxes.empty());
    EXPECT_EQ(row.failedTitle, m_boxes.back().title.toStdString());
    auto box = BuildMessageBox(m_window.get(), m_boxes.back());
    box->show();
    QCoreApplication::processEvents();
    test::SaveScreenshot(*box, Shot("patch_error_box"));
    test::SaveScreenshotWithPopups(*m_window, Shot("patch_page_error_box"));
    const QRect windowArea(m_window->mapToGlobal(QPoint(0, 0)), m_window->size());
    const QRect boxArea = box->frameGeometry();
    EXPECT_TRUE(windowArea.contains(boxArea)) << Text(boxArea) << " in " << Text(windowArea);
    EXPECT_LE(std::abs(boxArea.center().x() - windowArea.center().x()), 2) << Text(boxArea);
    box.reset();

    // The settings page.
    m_window->Form()->settingsButton->click();
    QCoreApplication::processEvents();
    SettingsUI* settings = m_window->Form()->settingsWidget;
    EXPECT_TRUE(QTest::qWaitFor([settings] { return CutLabels(*settings).empty(); }, 5000));
    EXPECT_EQ("", CutLabels(*settings));
    EXPECT_EQ("", CutButtons(*settings));
    test::SaveScreenshot(*m_window, Shot("settings_page"));
    // With the language list open.
    QComboBox* languages = settings->findChild<QComboBox*>("comboLanguage");
    ASSERT_NE(nullptr, languages);
    languages->showPopup();
    QCoreApplication::processEvents();
    ASSERT_TRUE(languages->view()->isVisible());
    test::SaveScreenshotWithPopups(*m_window, Shot("settings_page_list_open"));
    languages->hidePopup();
    settings->findChild<QPushButton*>("backSettingsButton")->click();
    QCoreApplication::processEvents();

    // The streaming page of a streaming depot, downloading, with the longest figures.
    m_window->SetScreen(1);
    m_window->Form()->downloadProgress->hide();
    StreamingProgressUI* streaming = m_window->Form()->streamingProgress;
    streaming->show();
    PatchDepotConfig depot;
    depot.PatchType = kPatchTypeHttpStreaming;
    streaming->SetDepotConfig(depot);
    streaming->SetTask(VeskPatchUI::TaskPatch, nullptr);
    streaming->SetPhase(10);
    for (int seconds : {30, 10, -1, 4000, 7300}) {
        ProgressInfo progress{};
        progress.percent = 40;
        progress.averageRate = 2.5 * 1048576 + seconds;  // a new rate: the labels are written again
        progress.currentRate = progress.averageRate;
        progress.secondsRemaining = seconds;
        progress.bytesDone = 120ull * 1048576;
        progress.bytesTotal = 900ull * 1048576;
        streaming->SetProgress(progress);
        QCoreApplication::processEvents();
        EXPECT_EQ("", CutLabels(*streaming)) << seconds;
        if (seconds == 30)
            test::SaveScreenshot(*m_window, Shot("streaming_page"));
    }
    // Paused by the player: the pause button offers to resume.
    VeskTooltip::Instance()->Reset();  // the downloading balloon stays out of the picture
    QPushButton* pause = streaming->findChild<QPushButton*>("pauseButton");
    pause->click();
    QCoreApplication::processEvents();
    EXPECT_TRUE(pause->isChecked());
    for (QWidget* widget : test::TextWidgets(*streaming))
        EXPECT_EQ("", test::TextHiddenBy(*widget)) << widget->objectName().toStdString();
    test::SaveScreenshot(*m_window, Shot("streaming_page_paused"));
    pause->click();
    streaming->SetTask(0, nullptr);

    if (std::string(row.code) != "en") {
        EXPECT_EQ("", Missed(m_recorder.missed));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Languages, WindowLanguagesTest,
    testing::Values(LanguageCase{"English", "en", "LOGIN", "UPDATE", "Patch Failed"},
                    LanguageCase{"German", "de", "ANMELDEN", "AKTUALISIEREN", "Patch fehlgeschlagen"},
                    LanguageCase{"French", "fr", "CONNEXION", "METTRE À JOUR", "Échec de la mise à jour"}),
    [](const testing::TestParamInfo<LanguageCase>& info) { return std::string(info.param.code); });

}  // namespace
}  // namespace ZEL
