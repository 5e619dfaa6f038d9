// Every label and button of the launcher shows the longest text it can carry in full, in English,
// German and French: the text its form gives it and each text the code puts there (phase and
// result names, sizes, rates and times at their widest, the big buttons' PLAY, UPDATE and RESUME,
// the social rows), inside its box, inside what its parents show and not under anything drawn
// over it. The window is walked through each screen and state that changes what a label or a
// button says; a label or button with a text that no state showed fails the test, so that a new
// one cannot stay unmeasured.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSettings>
#include <QStackedWidget>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "WindowTestSupport.h"
#include "cinder/cinderui/shell/MessageBoxes.h"
#include "cinder/cinderui/shell/VeskSettings.h"
#include "cinder/cinderui/window/AkamaiDialog.h"
#include "cinder/cinderui/window/DownloadProgressUI.h"
#include "cinder/cinderui/window/SettingsUI.h"
#include "cinder/cinderui/window/SocialMedia.h"
#include "cinder/cinderui/window/StreamingProgressUI.h"
#include "cinder/cinderui/window/VeskPatchUI.h"
#include "cinder/cinderui/window/VeskTooltip.h"
#include "cinder/cinderui/window/VeskTooltipLabel.h"
#include "cinder/depot/PatchDepotConfig.h"
#include "cinder/director/PatchingDirector.h"
#include "cinder/net/SettingsPaths.h"
#include "cinder/types/ProgressInfo.h"
#include "support/TextInSight.h"
#include "ui_SocialMedia.h"
#include "ui_veskpatchui.h"

namespace ZEL {
namespace {

struct Language {
    QLocale::Language language;
    const char* name;  // as "Patcher/Language" stores it
};

QString Tr(const char* context, const char* source, const char* comment = nullptr)
{
    return QCoreApplication::translate(context, source, comment);
}

// The figures a progress record can make the widest: a rate, the bytes done and the total.
struct Figures {
    double rate;
    quint64 done;
    quint64 total;
};
const Figures kWidestFigures[] = {
    {1048575.0, 1073741823ull, 1073741823ull},        // "1024.0KB/s", "1024.0MB of 1024.0MB"
    {10485759.0, 10737418239ull, 10737418239ull},     // "10.00MB/s", "10.00GB of 10.00GB"
    {104857599.0, 107374182399ull, 107374182399ull},  // "100.0MB/s", "100.0GB of 100.0GB"
};
// Every row of the remaining time: none yet, seconds, a minute, minutes, an hour, hours.
const int kRemainingSeconds[] = {-1, 10, 30, 600, 3599, 5000, 360000};
const int kResults[] = {PatchingDirector::kResultPatched,   PatchingDirector::kResultCurrent,
                        PatchingDirector::kResultDiskSpace, PatchingDirector::kResultNoBaseVersion,
                        PatchingDirector::kResultCancelled, PatchingDirector::kResultFailed};

class TextsInSight : public testing::TestWithParam<Language> {
protected:
    void SetUp() override
    {
        // The settings folder of the depots the test starts with (the last test may have left a
        // depot's own).
        SetSettingsDirectoryName(QStringLiteral("VESK"));
        QSettings stored(QString::fromStdString(m_environment.PatcherConfig()), QSettings::IniFormat);
        stored.setValue("Patcher/Language", GetParam().name);
        stored.setValue("Patcher/Region", "europe");
        // The region balloon is measured on its own, at the end: it lies over the login page.
        stored.setValue("Tooltips/RegionSelectionTip", true);
        stored.sync();
        m_window = std::make_unique<VeskPatchUI>();
        m_window->ApplySettings();
        m_window->ParsePatchConfig(test::kDepotsDocument);
        m_window->SetRequestedDepot("LiveEU");
        ASSERT_TRUE(m_window->Start());
        // The depots keep their settings in a folder of their own: the language goes there too, so
        // that a change of depot keeps it.
        m_window->Settings()->SetLanguage(QLocale(GetParam().language));
        m_window->Settings()->Save();
        m_window->show();
        Settle();
    }
    void TearDown() override
    {
        if (m_window)
            m_window->Settings()->SetLanguage(QLocale(QLocale::English));
        m_window.reset();
        VeskTooltip::Instance()->Reset();
        SetSettingsDirectoryName(QStringLiteral("VESK"));
    }

    static void Settle()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }

    // The texts a widget can carry besides the one it shows now.
    void Carries(QWidget* widget, std::function<QStringList()> texts) { m_carries[widget] = std::move(texts); }

    // Each visible label and button under root with its shown text and each text it can carry.
    void Measure(QWidget& root, const std::string& state)
    {
        Settle();
        for (QWidget* widget : test::TextWidgets(root)) {
            // A scrolled page shows a row once the player scrolls to it.
            for (QWidget* parent = widget->parentWidget(); parent != nullptr; parent = parent->parentWidget())
                if (auto* scrolled = qobject_cast<QScrollArea*>(parent)) {
                    scrolled->ensureWidgetVisible(widget, 0, 0);
                    Settle();
                }
            const QString shown = test::ShownText(*widget);
            QStringList texts{shown};
            const auto carried = m_carries.find(widget);
            if (carried != m_carries.end())
                texts += carried->second();
            for (const QString& text : texts) {
                if (text != test::ShownText(*widget)) {
                    test::SetShownText(*widget, text);
                    Settle();
                }
                const std::string hidden = test::TextHiddenBy(*widget);
                if (!hidden.empty())
                    m_hidden.insert(state + ": " + widget->objectName().toStdString() + " \"" + text.toStdString() +
                                    "\" " + hidden);
            }
            if (test::ShownText(*widget) != shown) {
                test::SetShownText(*widget, shown);
                Settle();
            }
            m_measured.insert(widget);
        }
    }

    // The labels and buttons under root that have a text but were never measured.
    std::string Unmeasured(QWidget& root, const std::set<QString>& neverShown) const
    {
        std::string list;
        QList<QWidget*> all = root.findChildren<QWidget*>();
        for (QWidget* widget : all) {
            const bool textWidget = qobject_cast<QLabel*>(widget) != nullptr ||
                                    qobject_cast<QAbstractButton*>(widget) != nullptr ||
                                    qobject_cast<QComboBox*>(widget) != nullptr;
            if (textWidget && !test::ShownText(*widget).isEmpty() && m_measured.count(widget) == 0 &&
                neverShown.count(widget->objectName()) == 0)
                list += widget->objectName().toStdString() + " \"" + test::ShownText(*widget).toStdString() + "\"\n";
        }
        return list;
    }

    std::string Hidden() const
    {
        std::string list;
        for (const std::string& entry : m_hidden)
            list += entry + "\n";
        return list;
    }

    // A running page through every phase, with the widest figures and each remaining time.
    void MeasureRun(QWidget& page, ProgressNotification& progress, const std::string& state)
    {
        progress.SetTask(VeskPatchUI::TaskPatch, nullptr);
        for (int phase = 0; phase <= 11; ++phase) {
            progress.SetPhase(phase);
            for (const Figures& figures : kWidestFigures)
                for (int seconds : kRemainingSeconds) {
                    ProgressInfo record{};
                    record.percent = 50;
                    record.averageRate = figures.rate + seconds;  // a new rate: the labels are written again
                    record.currentRate = record.averageRate;
                    record.secondsRemaining = seconds;
                    record.bytesDone = figures.done;
                    record.bytesTotal = figures.total;
                    progress.SetProgress(record);
                    Measure(page, state + " phase " + std::to_string(phase));
                }
        }
        for (int result : kResults) {
            progress.SetResult(result);
            Measure(page, state + " result " + std::to_string(result));
        }
    }

    test::WindowEnvironment m_environment;
    std::unique_ptr<VeskPatchUI> m_window;
    std::map<QWidget*, std::function<QStringList()>> m_carries;
    std::set<QWidget*> m_measured;
    std::set<std::string> m_hidden;
};

TEST_P(TextsInSight, EveryLabelAndButtonShowsItsLongestText)
{
    Ui::veskpatchuiClass* ui = m_window->Form();
    Carries(ui->loginButton, [] {
        return QStringList{Tr("veskpatchuiClass", "LOGIN"), Tr("ZEL::VeskPatchUI", "PLAY", "Play Button"),
                           Tr("ZEL::VeskPatchUI", "PLAY AS GUEST", "Play Button")};
    });

    // The login page of a depot with a sign-in and a second factor, its guest switches, a guest
    // depot's introduction and a depot without a sign-in.
    Measure(*m_window, "login");
    for (int page : {1, 2}) {
        ui->anonLoginStack->setCurrentIndex(page);
        Measure(*ui->anonLoginStack, "login guest switch");
    }
    // The credential fields' stand-in of a depot without a sign-in, as the form shows it before a
    // depot is chosen.
    ui->noUsername->show();
    Measure(*ui->noUsername, "login without credentials");
    ui->noUsername->hide();
    // (Twin keeps the settings folder, and with it the language, as Beta would not.)
    for (const char* depot : {"Guest", "Twin"}) {
        ui->combo_patches->setCurrentText(depot);
        Measure(*m_window, std::string("login ") + depot);
    }

    // The classic depot's download page: idle, running, ended, in both interfaces; the simple
    // interface's peer-to-peer box with it.
    m_window->SetScreen(1);
    DownloadProgressUI* download = ui->downloadProgress;
    ui->streamingProgress->hide();
    download->show();
    Carries(download->findChild<QPushButton*>("patchAndPlayButton"), [] {
        return QStringList{Tr("ZEL::DownloadProgressUI", "UPDATE", "Play Button"),
                           Tr("ZEL::DownloadProgressUI", "PLAY", "Play Button")};
    });
    for (bool simple : {false, true}) {
        const std::string state = simple ? "download page, simple" : "download page";
        download->SetSimpleMode(simple);
        ui->checkBoxEnableP2P->setVisible(simple);
        ui->labelP2PInfo->setVisible(simple);
        download->SetTask(0, nullptr);
        Measure(*ui->patchPage, state);
        MeasureRun(*download, *download, state);
        download->SetTask(0, nullptr);
    }
    ui->checkBoxEnableP2P->hide();
    ui->labelP2PInfo->hide();
    download->SetSimpleMode(false);

    // The streaming page: idle, running (playable from phase 11 on), throttled, paused by the
    // player and by throttling, extracting, the game running, ended.
    download->hide();
    StreamingProgressUI* streaming = ui->streamingProgress;
    streaming->show();
    Carries(streaming->findChild<QPushButton*>("updateButton"), [] {
        return QStringList{Tr("ZEL::StreamingProgressUI", "UPDATE"), Tr("ZEL::StreamingProgressUI", "PLAY")};
    });
    Carries(streaming->findChild<QPushButton*>("pauseButton"), [] {
        return QStringList{Tr("ZEL::StreamingProgressUI", "PAUSE"), Tr("ZEL::StreamingProgressUI", "RESUME")};
    });
    PatchDepotConfig depot;
    depot.PatchType = kPatchTypeHttpStreaming;
    depot.LaunchMode = 1;
    for (bool simple : {false, true}) {
        const std::string state = simple ? "streaming page, simple" : "streaming page";
        streaming->SetSimpleMode(simple);
        streaming->SetDepotConfig(depot);
        streaming->SetPlayMode(true, true);
        streaming->SetTask(0, nullptr);
        Measure(*streaming, state);
        MeasureRun(*streaming, *streaming, state);
    }
    streaming->SetSimpleMode(false);
    streaming->SetTask(VeskPatchUI::TaskPatch, nullptr);
    streaming->SetPhase(10);
    for (const bool forced : {false, true}) {
        streaming->SetThrottled(true, forced);
        Measure(*streaming, forced ? "streaming page, paused by throttling" : "streaming page, throttled");
    }
    streaming->SetThrottled(false, false);
    streaming->findChild<QPushButton*>("pauseButton")->click();
    Measure(*streaming, "streaming page, paused");
    streaming->findChild<QPushButton*>("pauseButton")->click();
    streaming->SetPhase(11);
    streaming->PakDownloadsComplete();
    ProgressInfo extracting{};
    extracting.bytesDone = 99998;
    extracting.bytesTotal = 100000;
    streaming->SetProgress(extracting);
    Measure(*streaming, "streaming page, extracting");
    streaming->SetGameRunning(true);
    streaming->SetPlayOffered(true);
    Measure(*streaming, "streaming page, game running");
    streaming->SetTask(0, nullptr);
    Measure(*streaming, "streaming page, ended");
    streaming->hide();

    // The settings page, with the peer-to-peer row of a NetSession depot, and the rows the page
    // keeps hidden (audio language, streaming mode, download speed, expansion pack).
    ui->settingsWidget->LoadValues();
    ui->settingsWidget->SetPeerToPeerRowHidden(false);
    m_window->SetScreen(2);
    Measure(*ui->settingsWidget, "settings");
    for (const char* row : {"audioLanguageLine", "streamingModeLine", "downloadSpeedLine", "expansionPackLine"}) {
        QWidget* line = ui->settingsWidget->findChild<QWidget*>(QLatin1String(row));
        ASSERT_NE(nullptr, line) << row;
        line->show();
        for (QWidget* child : line->findChildren<QWidget*>())
            child->show();
        Measure(*line, std::string("settings ") + row);
        line->hide();
    }

    // The social page: each network signed in, signing in and signed out, and the sign-in view.
    m_window->SetScreen(3);
    SocialMedia* social = ui->socialMediaWidget;
    for (int network : {kSocialFacebook, kSocialTwitter, kSocialYouTube, kSocialTumblr}) {
        Carries(social->StatusLabel(network), [] {
            return QStringList{
                Tr("ZEL::SocialMedia", "<font color=\"white\">SIGNED IN AS</font> <font color=\"#21e500\">%1</font>",
                   "Social")
                    .arg(QStringLiteral("Fay Player")),
                Tr("ZEL::SocialMedia", "STATUS: <font color=\"white\">NOT SIGNED IN</font>", "Social")};
        });
        Carries(social->LoginButton(network), [] {
            return QStringList{Tr("ZEL::SocialMedia", "SIGN IN", "Social"),
                               Tr("ZEL::SocialMedia", "SIGN OUT", "Social"),
                               Tr("ZEL::SocialMedia", "CANCEL", "Social")};
        });
    }
    Measure(*social, "social");
    social->Form()->screens->setCurrentIndex(1);
    Measure(*social, "social sign-in");
    social->Form()->screens->setCurrentIndex(0);

    // The region question of a first start, as the window sizes it, and the peer-to-peer terms.
    m_window->Settings()->SetRegion(QString());
    bool asked = false;
    SetMessageBoxScript([this, &asked](const MessageBoxRecord& box) {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->objectName() == QLatin1String("RegionSelectDialog") && box.text == widget->objectName()) {
                widget->show();
                Measure(*widget, "region question");
                widget->hide();
                asked = true;
            }
        return QMessageBox::Ok;
    });
    m_window->ShowRegionSelection();
    SetMessageBoxScript(nullptr);
    EXPECT_TRUE(asked);
    AkamaiDialog terms(m_window.get());
    terms.show();
    Measure(terms, "peer-to-peer terms");
    terms.hide();

    // The balloons: the region, the streaming page's two, the social page's.
    m_window->SetScreen(0);
    VeskTooltip::Instance()->Reset();
    VeskTooltip::Instance()->Load(m_window.get());
    m_window->ShowRegionSelection();
    m_window->SetScreen(1);
    streaming->show();
    streaming->SetTask(VeskPatchUI::TaskPatch, nullptr);
    streaming->SetPhase(2);
    streaming->SetPhase(11);
    m_window->ShowTooltip(QString(), Tr("ZEL::SocialMedia",
                                        "Some of your saved social network logins have expired. Please log in from "
                                        "the <b>VESKconnect</b> screen again."));
    ASSERT_FALSE(VeskTooltip::Instance()->Queue().isEmpty());
    while (!VeskTooltip::Instance()->Queue().isEmpty()) {
        VeskTooltipLabel* balloon = VeskTooltip::Instance()->Queue().front();
        m_window->SetScreen(balloon->Anchor() == ui->settingsButton ? 0 : 1);
        VeskTooltip::Instance()->Promote(balloon->Id());
        VeskTooltip::Instance()->ShowNextIfLoaded();
        Measure(*balloon, "balloon " + balloon->Key().toStdString());
        VeskTooltip::Instance()->Dismiss(balloon->Id());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    streaming->SetTask(0, nullptr);

    EXPECT_EQ("", Hidden());
    // Never shown: the turtle button (its window does nothing) and the streaming page's first
    // STARTUP (its twin with the shadow stands in its place).
    EXPECT_EQ("", Unmeasured(*m_window, {QStringLiteral("turtleButton"), QStringLiteral("startUpText")}));
}

INSTANTIATE_TEST_SUITE_P(Languages, TextsInSight,
                         testing::Values(Language{QLocale::English, "English"}, Language{QLocale::German, "German"},
                                         Language{QLocale::French, "French"}),
                         [](const testing::TestParamInfo<Language>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ZEL
