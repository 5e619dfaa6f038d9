// The application object in this process: the window role's start-up and the result report's
// fields.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

#include <unistd.h>

#include <QTimer>

#include "VeskInstaller/interface/VeskInstallApplication.h"
#include "VeskInstaller/interface/VeskInstallWidget.h"
#include "os/SystemInfo.h"
#include "support/TempFolder.h"
#include "text/FormatText.h"

namespace ZEL {
namespace {

TEST(VeskInstallApplication, ResultFieldsInTheirOrder)
{
    // The folder serves as XDG_STATE_HOME, where the test later reads veskinstall.log. LC_ALL
    // selects the French locale that GetLanguage is expected to report.
    test::TempFolder folder;
    ::setenv("XDG_STATE_HOME", folder.Path().c_str(), 1);
    ::setenv("LC_ALL", "fr_FR.UTF-8", 1);
    char name[] = "veskinstall";
    char* argv[] = {name, nullptr};
    int argc = 1;
    // With only the program name in argv, the application is expected to take the window role.
    VeskInstallApplication application(argc, argv);
    EXPECT_EQ(&application, VeskInstallApplication::Instance());
    EXPECT_TRUE(application.IsUserInterfaceProcess());
    // The window runs until the player closes it.
    QTimer::singleShot(0, [&application] { application.GetMainWidget()->close(); });
    // The zero-delay timer closes the main widget once the event loop starts, so Run returns
    // instead of waiting for a player.
    EXPECT_EQ(0, application.Run());
    EXPECT_EQ(InstallerLanguage::French, application.GetLanguage());
    EXPECT_NE(std::string::npos, test::TempFolder::Read(folder / "veskinstall.log").find("initializing..."));

    application.SetReportValue("elevated", "1");
    application.SetReportValue("defaultpath", "/games/vesk");
    // Setting "elevated" again replaces its value: only "0" is expected, and there is no second
    // field.
    application.SetReportValue("elevated", "0");
    VeskInstallApplication::ReportFields fields;
    application.ReportResult(fields);
    ::unsetenv("LC_ALL");
    ::unsetenv("XDG_STATE_HOME");

    uint32_t major = 0;
    uint32_t minor = 0;
    os::GetSystemVersion(major, minor);
    const VeskInstallApplication::ReportFields expected = {
        {"result", "cancelled"},
        {"app", "veskinstall"},
        {"appversion", "STABLE-203-3C-821189"},
        {"errorlocation", "0"},
        {"errorcode", "0"},
        {"isadmin", ::geteuid() == 0 ? "1" : "0"},
        {"osversion", FormatTextString("{0}.{1}", major, minor)},
        {"oslanguage", "040C"},
        {"language", "000C"},
    };
    // Nine fixed fields followed by the two report values make eleven. The first nine are compared
    // in order.
    ASSERT_EQ(expected.size() + 2, fields.size());
    EXPECT_EQ(expected, VeskInstallApplication::ReportFields(fields.begin(), fields.begin() + 9));
    // The extra fields follow in the map's own order.
    const std::map<std::string, std::string> extra(fields.begin() + 9, fields.end());
    EXPECT_EQ((std::map<std::string, std::string>{{"defaultpath", "/games/vesk"}, {"elevated", "0"}}), extra);
}

}  // namespace
}  // namespace ZEL
