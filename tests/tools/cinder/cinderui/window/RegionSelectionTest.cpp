// The region at start: the dialog of the first start (its preselection by the launcher language,
// the close box taking it as well) and the one-time balloon of later starts.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QSettings>

#include "WindowTestSupport.h"
#include "cinder/cinderui/shell/MessageBoxes.h"
#include "cinder/cinderui/shell/VeskSettings.h"
#include "cinder/cinderui/window/VeskPatchUI.h"
#include "cinder/cinderui/window/VeskTooltip.h"
#include "cinder/cinderui/window/VeskTooltipLabel.h"
#include "cinder/net/SettingsPaths.h"

namespace ZEL {
namespace {

class RegionSelectionTest : public testing::Test {
protected:
    void TearDown() override { SetMessageBoxScript(nullptr); }

    // A window started over the test depots, the dialog (if any) answered with `answer`.
    std::unique_ptr<VeskPatchUI> StartWindow(QMessageBox::StandardButton answer = QMessageBox::Ok,
                                             const char* document = test::kDepotsDocument)
    {
        SetMessageBoxScript([this, answer](const MessageBoxRecord& box) {
            m_boxes.push_back(box.title.toStdString() + "|" + box.text.toStdString());
            // The dialog as the player would see it, with its preselection.
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                if (widget->objectName() != box.text)
                    continue;
                if (auto* combo = widget->findChild<QComboBox*>(QStringLiteral("regionSelect")))
                    m_preselected = combo->currentData().toString().toStdString();
                widget->show();
                test::SaveScreenshot(*widget, "region_dialog");
                widget->hide();
            }
            return answer;
        });
        auto window = std::make_unique<VeskPatchUI>();
        window->ApplySettings();
        window->ParsePatchConfig(document);
        EXPECT_TRUE(window->Start());
        return window;
    }
    // The region of the folder the launcher starts with (the depots may name others).
    static QString StoredRegion()
    {
        SetSettingsDirectoryName(QStringLiteral("VESK"));
        return QSettings(PatcherConfigPath(), QSettings::IniFormat).value("Patcher/Region").toString();
    }

    test::WindowEnvironment m_environment;
    std::vector<std::string> m_boxes;
    std::string m_preselected;
};

TEST_F(RegionSelectionTest, TheFirstStartAsksWithTheLanguagesRegionPreselected)
{
    const struct {
        const char* language;
        QMessageBox::StandardButton answer;  // Cancel: the dialog's close box
        const char* region;
        const char* depot;
    } rows[] = {
        {"English", QMessageBox::Ok, "us", "LiveNA"},        {"German", QMessageBox::Ok, "europe", "LiveEU"},
        {"French", QMessageBox::Ok, "europe", "LiveEU"},     {"English", QMessageBox::Cancel, "us", "LiveNA"},
        {"German", QMessageBox::Cancel, "europe", "LiveEU"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.language) + (row.answer == QMessageBox::Ok ? " ok" : " closed"));
        {
            QSettings stored(PatcherConfigPath(), QSettings::IniFormat);
            stored.clear();
            stored.setValue("Patcher/Language", row.language);
        }
        m_boxes.clear();
        auto window = StartWindow(row.answer);
        ASSERT_EQ(1u, m_boxes.size());
        EXPECT_EQ("|RegionSelectDialog", m_boxes[0].substr(m_boxes[0].find('|')));  // the title is translated
        EXPECT_EQ(row.region, m_preselected);
        EXPECT_EQ(row.region, StoredRegion().toStdString());
        // The choice is on disk before the depot is chosen: the region's depot opens.
        EXPECT_EQ(row.depot, std::string(window->CurrentDepot().Name.c_str()));
        window.reset();
        VeskTooltip::Instance()->Reset();
    }
}

TEST_F(RegionSelectionTest, AKnownRegionOnlyGetsItsBalloonOnce)
{
    QSettings(PatcherConfigPath(), QSettings::IniFormat).setValue("Patcher/Language", "English");
    QSettings(PatcherConfigPath(), QSettings::IniFormat).setValue("Patcher/Region", "ko");
    QSettings(PatcherConfigPath(), QSettings::IniFormat).remove("Tooltips");
    // One settings folder throughout: the balloon's key is kept where the launcher starts.
    const char document[] =
        "<Config><Depots><Live Name=\"Live\"><SettingsDirectory>VESK</SettingsDirectory></Live>"
        "</Depots></Config>";
    auto first = StartWindow(QMessageBox::Ok, document);
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_EQ("ko", StoredRegion().toStdString());  // another edition's region stays
    ASSERT_EQ(1, VeskTooltip::Instance()->Queue().size());
    EXPECT_EQ("RegionSelectionTip", VeskTooltip::Instance()->Queue().front()->Key().toStdString());
    first->show();
    test::SaveScreenshot(*first, "region_balloon");
    first.reset();

    auto second = StartWindow(QMessageBox::Ok, document);
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_TRUE(VeskTooltip::Instance()->Queue().isEmpty());
}

}  // namespace
}  // namespace ZEL
