#include "WindowTestSupport.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QSettings>
#include <QTest>

#include <filesystem>

#include "cinder/cinderui/window/VeskPatchUI.h"
#include "cinder/cinderui/window/VeskTooltip.h"
#include "cinder/cinderui/worker/PatchRunner.h"
#include "cinder/net/SettingsPaths.h"

namespace ZEL::test {

const char kDepotsDocument[] = R"(<?xml version="1.0" encoding="utf-8"?>
<Config>
  <Settings>
    <DefaultDepot>Beta</DefaultDepot>
    <Region Name="europe" Depot="LiveEU"/>
    <Region Name="us" Depot="LiveNA"/>
    <Region Name="ru" Depot="Nowhere"/>
  </Settings>
  <Depots>
    <LiveEU Name="LiveEU">
      <PatchServerName>External</PatchServerName>
      <EnvironmentName>Europe</EnvironmentName>
      <PatchName>Release</PatchName>
      <PatchAuthentication>1</PatchAuthentication>
      <GameAuthentication>2</GameAuthentication>
      <AnnouncementUrl>https://news.vesk.example/eu/news_en.html?lang_en</AnnouncementUrl>
      <RemoteUrl>https://patch.vesk.example/eu/</RemoteUrl>
      <Hosts>patch.vesk.example:443:127.0.0.1</Hosts>
    </LiveEU>
    <LiveNA Name="LiveNA">
      <PatchServerName>External</PatchServerName>
      <EnvironmentName>North America</EnvironmentName>
      <PatchName>Release</PatchName>
      <PatchAuthentication>1</PatchAuthentication>
      <RATExecutable>rat/vesk_rat</RATExecutable>
    </LiveNA>
    <Beta Name="Beta">
      <Alias>B</Alias>
      <PatchServerName>External</PatchServerName>
      <EnvironmentName>Europe</EnvironmentName>
      <PatchName>Beta</PatchName>
      <SettingsDirectory>VESK Beta</SettingsDirectory>
    </Beta>
    <Twin Name="Twin">
      <PatchServerName>External</PatchServerName>
      <EnvironmentName>Europe</EnvironmentName>
      <PatchName>Release</PatchName>
    </Twin>
    <Secret Name="Secret">
      <Alias>S</Alias>
      <Hidden>1</Hidden>
      <PatchServerName>Internal</PatchServerName>
      <EnvironmentName>QA</EnvironmentName>
      <PatchName>Secret</PatchName>
    </Secret>
    <Guest Name="Guest">
      <PatchServerName>External</PatchServerName>
      <EnvironmentName>Europe</EnvironmentName>
      <PatchName>Guest</PatchName>
      <PatchAuthentication>1</PatchAuthentication>
      <DelayedAuth URL="https://account.vesk.example/delayed" AccountDepot="LiveEU"/>
    </Guest>
    <Outside Name="Outside">
      <PatchServerName>Internal</PatchServerName>
      <EnvironmentName>QA</EnvironmentName>
      <PatchName>Outside</PatchName>
      <PatchAuthentication>3</PatchAuthentication>
    </Outside>
  </Depots>
</Config>
)";

bool SaveScreenshot(QWidget& widget, const std::string& name)
{
    const std::filesystem::path folder = ZEL_SCREENSHOT_FOLDER;
    std::filesystem::create_directories(folder);
    // Texts set just now are laid out over a few rounds of layout requests (each layout asks its
    // parent's): the picture shows the widget as the player sees it once they have run.
    for (int round = 0; round < 10; ++round)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return widget.grab().save(QString::fromStdString((folder / (name + ".png")).string()));
    // On an X server: a shown window as the server holds it (the pixels the player would see),
    // saved beside the offscreen run's picture of the same name.
    const QString path = QString::fromStdString((folder / (name + "_x11.png")).string());
    if (!widget.isWindow() || !widget.isVisible() || !QTest::qWaitForWindowExposed(&widget))
        return widget.grab().save(path);
    // A synchronous paint sends the window's pixels before the grab's request on the same
    // connection, so the server answers with the painted frame.
    widget.repaint();
    QCoreApplication::processEvents();
    return widget.screen()->grabWindow(widget.winId()).save(path);
}

bool SaveScreenshotWithPopups(QWidget& window, const std::string& name)
{
    const std::filesystem::path folder = ZEL_SCREENSHOT_FOLDER;
    std::filesystem::create_directories(folder);
    for (int round = 0; round < 10; ++round)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::processEvents();
    const QPoint origin = window.mapToGlobal(QPoint(0, 0));
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        QPixmap picture = window.grab();
        QPainter painter(&picture);
        for (QWidget* shown : QApplication::topLevelWidgets())
            if (shown != &window && shown->isVisible() && shown->isWindow())
                painter.drawPixmap(shown->mapToGlobal(QPoint(0, 0)) - origin, shown->grab());
        painter.end();
        return picture.save(QString::fromStdString((folder / (name + ".png")).string()));
    }
    for (QWidget* shown : QApplication::topLevelWidgets())
        if (shown->isVisible() && shown->isWindow()) {
            (void)QTest::qWaitForWindowExposed(shown);
            shown->repaint();
        }
    QCoreApplication::processEvents();
    const QRect area(origin, window.size());
    return window.screen()
        ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
        .save(QString::fromStdString((folder / (name + "_x11.png")).string()));
}

WindowEnvironment::WindowEnvironment()
{
    ShellApplication();
    m_environment.Set("XDG_CONFIG_HOME", (m_folder.Path() / "config").string());
    // What another launcher on the machine keeps there (a running game's record, a peer-to-peer
    // client marked installed) must not reach the test, nor the test's reach it.
    m_environment.Set("XDG_DATA_HOME", (m_folder.Path() / "data").string());
    m_environment.Set("XDG_STATE_HOME", (m_folder.Path() / "state").string());
    // As a session's runtime folder is: Qt passes over one open to others.
    std::filesystem::create_directories(m_folder.Path() / "run");
    std::filesystem::permissions(m_folder.Path() / "run", std::filesystem::perms::owner_all);
    m_environment.Set("XDG_RUNTIME_DIR", (m_folder.Path() / "run").string());
    // A box or dialog no test answers gets its default answer instead of waiting for a player.
    m_environment.Set("ZEL_MESSAGE_BOX_LOG", (m_folder.Path() / "boxes.log").string());
    SetSettingsDirectoryName(QStringLiteral("VESK"));
    VeskTooltip::Instance()->Reset();
    // A returning player who has seen the region balloon: no region dialog or balloon stands in
    // a test's way. "ru" has no depot in the test documents, so the start depot is chosen as
    // without a region.
    {
        QSettings settings(PatcherConfigPath(), QSettings::IniFormat);
        settings.setValue(QStringLiteral("Patcher/Region"), QStringLiteral("ru"));
        settings.setValue(QStringLiteral("Tooltips/RegionSelectionTip"), true);
    }
    // The launcher writes its logs into the current folder, its installation's.
    m_previousFolder = QDir::currentPath();
    std::filesystem::create_directories(m_folder.Path() / "install");
    QDir::setCurrent(QString::fromStdString((m_folder.Path() / "install").string()));
}

WindowEnvironment::~WindowEnvironment()
{
    VeskTooltip::Instance()->Reset();
    SetSettingsDirectoryName(QStringLiteral("VESK"));
    QDir::setCurrent(m_previousFolder);
}

std::string WindowEnvironment::PatcherConfig() const
{
    return PatcherConfigPath().toStdString();
}

void UseWorkerProcesses(bool use)
{
    if (!use) {
        VeskPatchUI::SetPatchRunnerFactory(nullptr);
        return;
    }
    VeskPatchUI::SetPatchRunnerFactory([](PatchingDirector* director) {
        auto* runner = new PatchRunner(director);
        runner->SetWorkerProgram(ZEL_VESKPATCH);
        runner->SetElevationHelper(std::string());
        return static_cast<PatcherTask*>(runner);
    });
}

}  // namespace ZEL::test
