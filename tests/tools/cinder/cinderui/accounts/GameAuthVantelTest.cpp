// The Vantel sign-in and launch hand-off: placeholders with both area arguments, otherwise the
// publisher launcher restarted (stand-in programs) and the application asked to quit with 0.
#include "cinder/cinderui/accounts/GameAuthVantel.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

#include "GuiThreadSupport.h"
#include "PublisherFolder.h"
#include "cinder/cinderui/accounts/AuthTokenDownloader.h"
#include "cinder/cinderui/accounts/VantelLauncher.h"

namespace ZEL {
namespace {

using test::PublisherFolder;

// Serves the application's event loop until something asks it to quit; the exit code, or -1
// when nothing did within a generous time.
int ExitCodeOfEventLoop()
{
    QApplication& application = test::AccountsApplication();
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] { application.exit(-1); });
    guard.start(30000);
    return application.exec();
}

// A Vantel back end made by the factory. The application object exists first: the back end
// asks it to quit, which nothing could without one.
std::unique_ptr<GameAuth> VantelBackend(const std::u16string& commandLine, bool useCached)
{
    test::AccountsApplication();
    AuthSchemeFromName("vantel");
    std::unique_ptr<GameAuth> auth(GameAuth::Create());
    EXPECT_NE(nullptr, dynamic_cast<GameAuthVantel*>(auth.get()));
    if (auth)
        auth->SetLauncherCommandLine(commandLine, useCached);
    return auth;
}

TEST_F(PublisherFolder, BothAreaArgumentsSignInWithPlaceholders)
{
    auto auth = VantelBackend(u"veskpatch -AreaID 7 -AreaIP 203.0.113.9", false);
    const QDateTime before = QDateTime::currentDateTimeUtc();
    EXPECT_EQ(GameAuthResult::Success, auth->Authenticate());
    const GameAuthResult::ResponseData& response = auth->GetResponse();
    EXPECT_EQ(GameAuthResult::Success, response.result);
    EXPECT_EQ("BOGUS", response.accountName);
    EXPECT_EQ("BOGUS BUT NON NULL", response.authToken);
    EXPECT_GE(response.ticketExpiry, before.addYears(1));
    EXPECT_EQ(response.ticketExpiry, response.cookieExpiry);
    EXPECT_EQ(7, auth->GetAreaId());
    EXPECT_FALSE(auth->HandOffLaunch());  // no game started yet: the launch goes on
}

TEST_F(PublisherFolder, WithoutTheArgumentsTheSignInTaskRestartsThePublisherLauncherAndQuits)
{
    struct Row {
        const char* name;
        std::u16string commandLine;
        bool useCached;
    };
    const Row rows[] = {
        {"only the area id", u"veskpatch -AreaID 7", false},
        {"a cached command line", u"veskpatch -AreaID 7 -AreaIP 203.0.113.9", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::filesystem::remove(m_record);
        VantelLauncher::ResetProcessState();
        test::TaskResult recipient;
        AuthTokenDownloader task(VantelBackend(row.commandLine, row.useCached).release());
        task.SetRecipient(&recipient);
        task.start();
        EXPECT_EQ(0, ExitCodeOfEventLoop());
        task.wait();
        EXPECT_EQ(GameAuthResult::SecondFactorRequired, recipient.result);
        EXPECT_TRUE(recipient.response.authToken.empty());
        const std::vector<std::vector<std::string>> expected = {ExpectedLauncherRecord(), {"unload.exe"}};
        EXPECT_EQ(expected, WaitForRecords(2));
    }
}

TEST_F(PublisherFolder, ASignInOrPlayAfterTheGameStartedHandsOverToThePublisherLauncher)
{
    auto auth = VantelBackend(u"veskpatch -AreaID 7 -AreaIP 203.0.113.9", false);
    ASSERT_EQ(GameAuthResult::Success, auth->Authenticate());
    auth->OnClientStarted();

    EXPECT_TRUE(VantelBackend(u"", false)->HandOffLaunch());
    EXPECT_EQ(0, ExitCodeOfEventLoop());
    EXPECT_EQ(2u, WaitForRecords(2).size());

    std::filesystem::remove(m_record);
    EXPECT_EQ(GameAuthResult::SecondFactorRequired, auth->Authenticate());
    EXPECT_EQ(0, ExitCodeOfEventLoop());
    EXPECT_EQ(2u, WaitForRecords(2).size());
}

TEST_F(PublisherFolder, AFailedHandOffLetsTheGameStart)
{
    VantelLauncher::SetClientStarted();
    RemoveStandIn(VantelLauncher::kLauncher);
    EXPECT_FALSE(VantelBackend(u"", false)->HandOffLaunch());
    RemoveStandIn(VantelLauncher::kUnloadTool);
    auto auth = VantelBackend(u"veskpatch -AreaID 7", false);
    EXPECT_EQ(GameAuthResult::FrameworkError, auth->Authenticate());
    EXPECT_EQ(GameAuthResult::FrameworkError, auth->GetResponse().result);
}

}  // namespace
}  // namespace ZEL
