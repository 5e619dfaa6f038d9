#include "cinder/cinderui/window/VeskPatchUI.h"

#include <QLabel>
#include <QVBoxLayout>

#include "cinder/cinderui/shell/BuildInfo.h"
#include "cinder/cinderui/shell/LauncherServices.h"
#include "cinder/cinderui/shell/SingleInstanceGuard.h"
#include "cinder/cinderui/shell/VeskSettings.h"
#include "cinder/cinderui/shell/WindowMessageReceiver.h"
#include "cinder/net/SettingsPaths.h"
#include "ipc/InstanceRegistry.h"
#include "os/DebugOutput.h"

namespace ZEL {

VeskPatchUI::VeskPatchUI(QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags), m_settings(std::make_unique<VeskSettings>())
{
    setWindowTitle(tr("VESK - Patcher"));
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(QStringLiteral("VESK"), this);
    QFont titleFont = title->font();
    titleFont.setPointSize(titleFont.pointSize() * 2);
    titleFont.setBold(true);
    title->setFont(titleFont);
    title->setAlignment(Qt::AlignCenter);
    m_versionLabel = new QLabel(GetBuildVersionString(), this);
    m_versionLabel->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    layout->addWidget(m_versionLabel);
    resize(480, 240);
}

VeskPatchUI::~VeskPatchUI() = default;

bool VeskPatchUI::ForwardAutoLaunch(int32_t realmId, uint64_t characterId)
{
    (void)realmId;
    (void)characterId;
    return false;
}

void VeskPatchUI::ApplySettings()
{
    m_settings->Load();
}

bool VeskPatchUI::LoadPatchConfig()
{
    const std::string text = LoadEmbeddedConfig();
    m_depots.clear();
    m_configLoaded = !text.empty() && LoadPatchConfigText(m_depots, text.c_str());
    LauncherServices services;
    if (m_configLoaded && services.LoadFromText(text))
        LauncherServices::SetCurrent(services);
    return m_configLoaded;
}

bool VeskPatchUI::Start()
{
    if (!m_requestedDepot.empty() && FindPatchDepot(m_depots, m_requestedDepot.c_str()) < 0) {
        m_errorText = tr("Failed to find area");
        return false;
    }
    return true;
}

void VeskPatchUI::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_registered)
        return;
    m_registered = true;
    m_messages = std::make_unique<WindowMessageReceiver>(
        [this](const os::WindowMessage& message) { return OnWindowMessage(message.message); });
    if (m_messages->Open() == 0)
        InstanceRegistry::Instance().SetMainWindow(static_cast<int64_t>(m_messages->Window()));
    else
        os::WriteDebugOutput("veskpatch: the window takes no messages from other programs");
}

int64_t VeskPatchUI::OnWindowMessage(uint32_t message)
{
    if (message != kWindowMessageActivate)
        return 0;
    if (isMinimized())
        showNormal();
    show();
    raise();
    activateWindow();
    return 1;
}

}  // namespace ZEL
