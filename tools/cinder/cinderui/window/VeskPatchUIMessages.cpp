// Messages between running programs: an auto-launch request handed to a running game or
// launcher, the realm and character messages this window takes (from a later launcher or the
// crash reporter), and the RAT program started with the sign-in's ticket.
#include <QSettings>

#include "cinder/cinderui/shell/SingleInstanceGuard.h"
#include "cinder/cinderui/window/RatTicket.h"
#include "cinder/cinderui/window/VeskPatchUI.h"
#include "ipc/InstanceRegistry.h"
#include "log/Logger.h"
#include "os/WindowMessage.h"

namespace ZEL {
namespace {

constexpr double kMessageTimeoutSeconds = 5.0;

}  // namespace

bool VeskPatchUI::ForwardAutoLaunch(int32_t realmId, uint64_t characterId)
{
    if (realmId == 0 || characterId == 0)
        return false;
    InstanceInfo running;
    if (!InstanceRegistry::Instance().FindRunning(u"vesk", running) &&
        !InstanceRegistry::Instance().FindRunning(u"veskpatch", running))
        return false;
    if (running.mainWindow == 0)
        return false;
    // The realm first: only the character message sets the receiver going. The answers do not
    // matter.
    int64_t answer = 0;
    (void)os::SendWindowMessage(running.mainWindow, kWindowMessageSetRealm, static_cast<uint32_t>(realmId), 0,
                                kMessageTimeoutSeconds, answer);
    (void)os::SendWindowMessage(running.mainWindow, kWindowMessageSetCharacter, characterId >> 32,
                                static_cast<int64_t>(characterId & 0xffffffffu), kMessageTimeoutSeconds, answer);
    return true;
}

int64_t VeskPatchUI::OnWindowMessage(const os::WindowMessage& message)
{
    switch (message.message) {
    case kWindowMessageActivate:
        if (isMinimized())
            showNormal();
        show();
        raise();
        activateWindow();
        return 1;
    case kWindowMessageSetRealm: m_realmId = static_cast<int32_t>(static_cast<uint32_t>(message.wParam)); return 1;
    case kWindowMessageSetCharacter:
        m_characterId = (static_cast<uint64_t>(static_cast<uint32_t>(message.wParam)) << 32) |
                        static_cast<uint32_t>(message.lParam);
        // The sender waits for the answer: the launch goes on after it has it.
        QMetaObject::invokeMethod(this, &VeskPatchUI::ContinueAutoLaunch, Qt::QueuedConnection);
        return 1;
    default: return 0;
    }
}

void VeskPatchUI::ContinueAutoLaunch()
{
    m_autoLaunch = true;
    if (GetCurrentAuthMode() != 0 && m_signIn.result != 1) {
        // Without a sign-in the play button offers the game; the sign-in leads there.
        ApplyPlayButtonText();
        return;
    }
    PlayFromAutoLaunch();
}

void VeskPatchUI::PlayFromAutoLaunch()
{
    m_autoLaunch = true;
    if (IsTaskRunning()) {
        Play();
        return;
    }
    CheckVersions(TaskVersionsForPlay);
}

void VeskPatchUI::on_launchRATButton_clicked()
{
    auto* ticket = new RatTicket(this);
    connect(ticket, &RatTicket::finished, ticket, &QObject::deleteLater);
    if (!ticket->Start(m_depotConfig.RATExecutable.c_str(), m_signIn.authToken))
        delete ticket;
}

}  // namespace ZEL
