/*
 * Wraps VantelLauncher for the sign-in flow. Authenticate turns the area arguments into a result,
 * HandOffLaunch and OnClientStarted share the launcher's client-started flag, and a started
 * publisher launcher ends this process through a queued exit.
 */
#include "cinder/cinderui/accounts/GameAuthVantel.h"

#include <QCoreApplication>

#include "cinder/cinderui/accounts/VantelLauncher.h"

namespace ZEL {

// Launcher codes are returned unchanged as result codes, so the values must match.
static_assert(VantelLauncher::kGoOn == GameAuthResult::Success);
static_assert(VantelLauncher::kLauncherStarted == GameAuthResult::SecondFactorRequired);
static_assert(VantelLauncher::kFailed == GameAuthResult::FrameworkError);

int GameAuthVantel::ParseAreaArguments(const std::u16string& commandLine)
{
    return VantelLauncher::ParseAreaArguments(commandLine);
}

int GameAuthVantel::StartLauncher()
{
    return VantelLauncher::Start();
}

int GameAuthVantel::StopLauncher()
{
    return VantelLauncher::Stop();
}

void GameAuthVantel::QuitApplication()
{
    // Without an application object nothing happens. Because the call is queued, the exit runs
    // from the event loop after the caller returns.
    if (QCoreApplication* application = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            application, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

int GameAuthVantel::Authenticate()
{
    m_response.Reset();
    const int result = ParseAreaArguments(m_useCachedCommandLine ? std::u16string() : m_launcherCommandLine);
    if (result == VantelLauncher::kGoOn) {
        // Placeholders, not credentials: the publisher launcher holds the player's sign-in.
        m_response.accountName = "BOGUS";
        m_response.authToken = "BOGUS BUT NON NULL";
        const QDateTime inAYear = QDateTime::currentDateTimeUtc().addYears(1);
        m_response.ticketExpiry = inAYear;
        m_response.cookieExpiry = inAYear;
    } else if (result == VantelLauncher::kLauncherStarted) {
        QuitApplication();
    }
    m_response.result = result;
    return result;
}

int GameAuthVantel::GetAreaId()
{
    return VantelLauncher::AreaId();
}

bool GameAuthVantel::HandOffLaunch()
{
    // StartLauncher stops the running publisher launcher first. If either step fails, this returns
    // false and the game starts as usual.
    if (VantelLauncher::ClientStarted() && StartLauncher() == VantelLauncher::kLauncherStarted) {
        QuitApplication();
        return true;
    }
    return false;
}

void GameAuthVantel::OnClientStarted()
{
    // Besides HandOffLaunch, the flag makes any later Authenticate restart the publisher launcher,
    // even when both area arguments are given.
    VantelLauncher::SetClientStarted();
}

}  // namespace ZEL
