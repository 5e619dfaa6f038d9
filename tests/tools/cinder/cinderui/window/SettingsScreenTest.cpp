// The settings page over the real settings model and files: what it shows, what SAVE writes (and
// keeps), the language question in two languages, RESET ALL, BACK's question, the peer-to-peer
// row of the window's settings button, and screenshots in English and German.
#include "cinder/cinderui/window/SettingsUI.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QSettings>
#include <QTest>

#include "WindowTestSupport.h"
#include "cinder/cinderui/shell/MessageBoxes.h"
#include "cinder/cinderui/shell/VeskSettings.h"
#include "cinder/cinderui/window/VeskPatchUI.h"
#include "cinder/net/SettingsPaths.h"
#include "ui_settingsui.h"
#include "ui_veskpatchui.h"

namespace ZEL {
namespace {

class SettingsScreenTest : public testing::Test {
protected:
    void SetUp() override
    {
        SetMessageBoxScript([this](const MessageBoxRecord& box) {
            m_boxes.push_back(box.title + QLatin1Char('|') + box.text);
            const QMessageBox::StandardButton answer = m_answers.empty() ? QMessageBox::NoButton : m_answers.front();
            if (!m_answers.empty())
                m_answers.erase(m_answers.begin());
            return answer;
        });
    }
    void TearDown() override
    {
        SetMessageBoxScript(nullptr);
        m_settings.SetLanguage(QLocale(QLocale::English));  // the process's translators back to English
    }

    // Stored settings, then the page showing them.
    void Store(const std::string& patcher, const std::string& game = "")
    {
        // Through QSettings, which notices its own writes (a file rewritten within the same
        // second at the same size may be taken for the one it read before).
        QSettings stored(PatcherConfigPath(), QSettings::IniFormat);
        stored.clear();
        for (const QString& line : QString::fromStdString(patcher).split('\n', Qt::SkipEmptyParts))
            stored.setValue("Patcher/" + line.section('=', 0, 0), line.section('=', 1));
        QFile::remove(GameConfigPath());
        if (!game.empty())
            m_environment.Folder().Write("config/VESK/vesk.cfg", game);
        m_settings.SetProcessArguments({"veskpatch"});
        m_settings.Load();
        m_page.SetSettings(&m_settings);
        m_page.LoadValues();
    }
    QVariant Stored(const char* key) const
    {
        return QSettings(PatcherConfigPath(), QSettings::IniFormat).value(QLatin1String(key));
    }
    std::string GameFile() const { return test::TempFolder::Read(GameConfigPath().toStdString()); }
    void Pick(QComboBox* combo, int index) { combo->setCurrentIndex(index); }

    test::WindowEnvironment m_environment;
    VeskSettings m_settings;
    SettingsUI m_page;
    Ui::settingsuiClass* ui = m_page.Form();
    std::vector<QString> m_boxes;
    std::vector<QMessageBox::StandardButton> m_answers;
};

TEST_F(SettingsScreenTest, TheFormHasItsRowsAndEntries)
{
    Store("");
    EXPECT_EQ("settingsuiClass", m_page.objectName());
    EXPECT_EQ(QSize(500, 408), m_page.minimumSize());
    EXPECT_EQ(QSize(500, 408), m_page.maximumSize());
    EXPECT_EQ("SAVE", ui->applyButton->text());
    EXPECT_EQ("BACK", ui->backSettingsButton->text());
    EXPECT_EQ("RESET ALL", ui->resetButton->text());
    EXPECT_EQ(2, ui->comboRegion->count());
    EXPECT_EQ("North America", ui->comboRegion->itemText(0));
    EXPECT_EQ("europe", ui->comboRegion->itemData(1).toString());
    EXPECT_EQ(3, ui->comboLanguage->count());
    EXPECT_EQ(QLocale(QLocale::French), ui->comboLanguage->itemData(2).toLocale());
    EXPECT_EQ(1, ui->comboAudioLanguage->count());
    EXPECT_EQ(1, ui->comboWindowMode->itemData(0).toInt());
    EXPECT_EQ(0, ui->comboWindowMode->itemData(1).toInt());
    EXPECT_EQ("Use direct downloads only", ui->comboAllowP2P->itemText(1));
    for (QWidget* hidden : {static_cast<QWidget*>(ui->audioLanguageLine), static_cast<QWidget*>(ui->streamingModeLine),
                            static_cast<QWidget*>(ui->downloadSpeedLine), static_cast<QWidget*>(ui->expansionPackLine)})
        EXPECT_TRUE(hidden->isHidden()) << hidden->objectName().toStdString();
    for (QWidget* shown : {static_cast<QWidget*>(ui->regionLine), static_cast<QWidget*>(ui->languageLine),
                           static_cast<QWidget*>(ui->windowModeLine), static_cast<QWidget*>(ui->settingsLine)})
        EXPECT_FALSE(shown->isHidden()) << shown->objectName().toStdString();
}

TEST_F(SettingsScreenTest, LoadValuesShowsTheModel)
{
    const struct {
        const char* patcher;
        const char* game;
        int region, language, windowMode, allowP2P;
    } rows[] = {
        {"Region=us\nLanguage=English\nAllowP2P=1\n", "[Video]\r\nWindowMode = 1\r\n", 0, 0, 0, 0},
        {"Region=europe\nLanguage=German\nAllowP2P=0\n", "[Video]\r\nWindowMode = 0\r\n", 1, 1, 1, 1},
        {"Region=europe\nLanguage=French\n", "", 1, 2, 0, 0},
        // Outside the page's entries: the first region, no language or window mode selected.
        {"Region=ko\nLanguage=Korean\n", "[Video]\r\nWindowMode = 2\r\n", 0, -1, -1, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.patcher);
        Store(row.patcher, row.game);
        EXPECT_EQ(row.region, ui->comboRegion->currentIndex());
        EXPECT_EQ(row.language, ui->comboLanguage->currentIndex());
        EXPECT_EQ(row.windowMode, ui->comboWindowMode->currentIndex());
        EXPECT_EQ(row.allowP2P, ui->comboAllowP2P->currentIndex());
        EXPECT_EQ(0, ui->comboAudioLanguage->currentIndex());
        EXPECT_FALSE(m_page.HasChanges());
    }
    m_settings.SetLanguage(QLocale(QLocale::English));
}

// SAVE takes what the player chose and keeps what the page could not show or the player did
// not touch: a region of another edition, the hidden audio language, the hidden rows' values.
TEST_F(SettingsScreenTest, SaveWritesTheChoicesAndKeepsWhatThePageDoesNotShow)
{
    const struct {
        const char* patcher;
        const char* game;
        std::function<void(Ui::settingsuiClass*)> choose;
        const char* region;
        int allowP2P;
        int expansion;
        const char* gameFile;
    } rows[] = {
        {"Region=us\nLanguage=English\n", "",
         [](Ui::settingsuiClass* ui) {
             ui->comboRegion->setCurrentIndex(1);
             ui->comboWindowMode->setCurrentIndex(1);
             ui->comboAllowP2P->setCurrentIndex(1);
         },
         "europe", 0, -1, "[Audio]\r\nAudioLanguage = \r\n\r\n[Video]\r\nWindowMode = 0\r\n\r\n"},
        {"Region=ko\nLanguage=English\nExpansionPack=2\n", "[Audio]\r\nAudioLanguage = German\r\n",
         [](Ui::settingsuiClass*) {}, "ko", 1, 2,
         "[Audio]\r\nAudioLanguage = German\r\n\r\n[Video]\r\nWindowMode = 1\r\n\r\n"},
        {"Region=ko\nLanguage=English\n", "", [](Ui::settingsuiClass* ui) { ui->comboRegion->setCurrentIndex(1); },
         "europe", 1, -1, "[Audio]\r\nAudioLanguage = \r\n\r\n[Video]\r\nWindowMode = 1\r\n\r\n"},
        // A window mode the page has no entry for stays.
        {"Region=us\nLanguage=English\n", "[Video]\r\nWindowMode = 2\r\n", [](Ui::settingsuiClass*) {}, "us", 1, -1,
         "[Audio]\r\nAudioLanguage = \r\n\r\n[Video]\r\nWindowMode = 2\r\n\r\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.patcher);
        Store(row.patcher, row.game);
        row.choose(ui);
        ui->applyButton->click();
        EXPECT_FALSE(m_page.HasChanges());
        EXPECT_EQ(row.region, Stored("Patcher/Region").toString().toStdString());
        EXPECT_EQ(row.allowP2P, Stored("Patcher/AllowP2P").toInt());
        EXPECT_EQ(row.expansion, Stored("Patcher/ExpansionPack").toInt());
        EXPECT_EQ("English", Stored("Patcher/Language").toString().toStdString());
        EXPECT_EQ(row.gameFile, GameFile());
        EXPECT_TRUE(m_boxes.empty());
    }
}

TEST_F(SettingsScreenTest, AnotherLanguageIsAskedForInBothLanguages)
{
    Store("Region=us\nLanguage=English\n");
    ui->comboLanguage->setCurrentIndex(1);  // German
    m_answers = {QMessageBox::Cancel};
    ui->applyButton->click();
    ASSERT_EQ(1u, m_boxes.size());
    EXPECT_EQ(QString::fromUtf8("Change Language?|Are you sure you want to change languages?\n"
                                "Möchten Sie die Sprache wirklich ändern?"),
              m_boxes[0]);
    // Declined: nothing saved, the change still pending.
    EXPECT_FALSE(QFile::exists(GameConfigPath()));
    EXPECT_EQ("English", Stored("Patcher/Language").toString().toStdString());
    EXPECT_TRUE(m_page.HasChanges());
    EXPECT_EQ(QLocale::English, m_settings.LanguageLocale().language());

    // BACK now asks about the unsaved change; Yes applies it, and the question comes again.
    m_answers = {QMessageBox::Yes, QMessageBox::Yes};
    ui->backSettingsButton->click();
    ASSERT_EQ(3u, m_boxes.size());
    EXPECT_TRUE(m_boxes[1].startsWith("Apply Changes?|You've made changes"));
    EXPECT_TRUE(m_boxes[2].startsWith("Change Language?|"));
    EXPECT_EQ("German", Stored("Patcher/Language").toString().toStdString());
    EXPECT_EQ(QLocale::German, m_settings.LanguageLocale().language());
    EXPECT_FALSE(m_page.HasChanges());
    // The page followed the language and kept every choice.
    QCoreApplication::processEvents();
    EXPECT_EQ("SPEICHERN", ui->applyButton->text());
    EXPECT_EQ(1, ui->comboLanguage->currentIndex());
    EXPECT_EQ("Deutsch", ui->comboLanguage->currentText());
}

TEST_F(SettingsScreenTest, BackAsksOnlyAfterAChange)
{
    Store("Region=us\nLanguage=English\nAllowP2P=0\n");
    ui->backSettingsButton->click();
    EXPECT_TRUE(m_boxes.empty());
    // Away and back again: two changes, the same value, still a change.
    ui->comboRegion->setCurrentIndex(1);
    ui->comboRegion->setCurrentIndex(0);
    m_answers = {QMessageBox::No};
    ui->backSettingsButton->click();
    ASSERT_EQ(1u, m_boxes.size());
    EXPECT_TRUE(m_page.HasChanges());
    EXPECT_EQ("us", Stored("Patcher/Region").toString().toStdString());
    EXPECT_FALSE(QFile::exists(GameConfigPath()));
}

TEST_F(SettingsScreenTest, ResetAllAsksAndReloads)
{
    Store("Region=europe\nLanguage=English\nAllowP2P=0\n", "[Video]\r\nWindowMode = 0\r\n");
    ui->comboWindowMode->setCurrentIndex(0);
    m_answers = {QMessageBox::Cancel};
    ui->resetButton->click();
    EXPECT_EQ(0, Stored("Patcher/AllowP2P").toInt());
    EXPECT_TRUE(m_page.HasChanges());

    m_answers = {QMessageBox::Yes};
    ui->resetButton->click();
    ASSERT_EQ(2u, m_boxes.size());
    EXPECT_EQ("Reset Settings?|Are you sure you would like to reset all of your settings?", m_boxes[1]);
    EXPECT_FALSE(m_page.HasChanges());
    EXPECT_EQ(0, ui->comboAllowP2P->currentIndex());    // the default: peer-to-peer allowed
    EXPECT_EQ(0, ui->comboWindowMode->currentIndex());  // fullscreen
    EXPECT_EQ(1, ui->comboRegion->currentIndex());      // the region survives a reset
}

TEST_F(SettingsScreenTest, ThePeerToPeerChoiceSurvivesALanguageChange)
{
    Store("Region=us\nLanguage=English\nAllowP2P=0\n");
    EXPECT_EQ("Use direct downloads only", ui->comboAllowP2P->currentText());
    m_settings.SetLanguage(QLocale(QLocale::French));
    QCoreApplication::processEvents();
    EXPECT_EQ(1, ui->comboAllowP2P->currentIndex());
    EXPECT_EQ(QString::fromUtf8("Téléchargement direct"), ui->comboAllowP2P->currentText());
    EXPECT_FALSE(m_page.HasChanges());
}

// The visible labels of a page narrower than their text, as "text (width < needed)" lines.
std::string CutLabels(QWidget& page)
{
    std::string cut;
    for (QLabel* label : page.findChildren<QLabel*>())
        if (label->isVisible() && !label->text().isEmpty() && !label->wordWrap() &&
            label->width() < label->sizeHint().width())
            cut += label->text().toStdString() + " (" + std::to_string(label->width()) + " < " +
                   std::to_string(label->sizeHint().width()) + ")\n";
    return cut;
}

// The window's settings button opens the page with the peer-to-peer row only for depots that
// stream through the peer-to-peer client; SAVE still writes the hidden combo's value.
TEST_F(SettingsScreenTest, TheWindowsSettingsButtonOpensThePage)
{
    QSettings(PatcherConfigPath(), QSettings::IniFormat).setValue("Patcher/Region", "us");
    QSettings(PatcherConfigPath(), QSettings::IniFormat).setValue("Patcher/AllowP2P", 0);
    const struct {
        const char* patchType;
        bool rowHidden;
    } rows[] = {{"classic", true}, {"httpstreaming", true}, {"akamaistreaming", false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.patchType);
        VeskPatchUI window;
        window.ApplySettings();
        window.ParsePatchConfig((std::string("<Config><Depots><Live Name=\"Live\"><PatchType>") + row.patchType +
                                 "</PatchType><SettingsDirectory>VESK</SettingsDirectory></Live></Depots></Config>")
                                    .c_str());
        ASSERT_TRUE(window.Start());
        window.Form()->settingsButton->click();
        EXPECT_EQ(2, window.Form()->screens->currentIndex());
        SettingsUI* page = window.Form()->settingsWidget;
        EXPECT_EQ(row.rowHidden, page->Form()->allowP2PLine->isHidden());
        EXPECT_EQ(1, page->Form()->comboAllowP2P->currentIndex());
        page->Form()->applyButton->click();
        EXPECT_EQ(0, Stored("Patcher/AllowP2P").toInt());
        if (!row.rowHidden) {
            window.show();
            EXPECT_EQ("", CutLabels(*page));
            test::SaveScreenshot(window, "settings_en");
            window.Settings()->SetLanguage(QLocale(QLocale::German));
            QCoreApplication::processEvents();
            EXPECT_EQ("SPEICHERN", page->Form()->applyButton->text().toStdString());
            // The new texts are laid out a few event rounds later; a label too narrow for good stays cut.
            EXPECT_TRUE(QTest::qWaitFor([page] { return CutLabels(*page).empty(); }, 5000));
            EXPECT_EQ("", CutLabels(*page));
            test::SaveScreenshot(window, "settings_de");
            window.Settings()->SetLanguage(QLocale(QLocale::English));
        }
    }
}

}  // namespace
}  // namespace ZEL
