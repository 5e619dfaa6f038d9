// A program that opts into the crash-handler client (it links zel_crashclient), for the test
// of the client's start-up. It adds one value of its own, then waits until the stub reporter
// has written its report to $ZEL_TEST_REPORT.
// Exit codes: 0 done, 1 no section or no reporter, 2 no report within the time.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "ipc/CrashHandlerDebugSection.h"

int main()
{
    ZEL::SetDebugSectionValue(u"SettingsPath", u"/home/someone/.config/vesk");
    ZEL::CrashHandlerDebugSection* client = ZEL::CrashHandlerDebugSection::GetInstance();
    if (client == nullptr || !client->IsReporterStarted()) {
        return 1;
    }
    const char* report = std::getenv("ZEL_TEST_REPORT");
    for (int i = 0; report != nullptr && i < 3000; ++i) {
        if (std::filesystem::exists(report)) {
            return 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return 2;
}
