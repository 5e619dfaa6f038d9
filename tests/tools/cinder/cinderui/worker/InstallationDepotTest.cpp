// What an elevated worker compares between the depot its launcher sent and the installation's
// own.
#include <gtest/gtest.h>

#include "cinder/cinderui/worker/InstallationDepot.h"
#include "cinder/depot/PatchDepotConfig.h"
#include "zelstl/string.h"
#include "zelstl/vector.h"

namespace ZEL::test {
namespace {

// Each row changes one thing in a fresh copy of the installed depot or in the separate host list,
// then checks which field name FindDepotMismatch reports, or nullptr when the two still agree.
TEST(InstallationDepot, MismatchNamesTheField)
{
    PatchDepotConfig installed;
    installed.LocalDir = "/opt/vesk";
    installed.RemoteUrl = "https://patch.test";
    // The one host entry gives the last row an entry to alter in the host list.
    installed.Hosts.push_back(zel::string("patch.test:443:127.0.0.1"));
    struct Row {
        const char* expected;
        // The second argument is the host list passed apart from the depot, so a row can change it
        // alone.
        void (*change)(PatchDepotConfig&, zel::vector<zel::string>&);
    };
    // The first row changes nothing; the second changes only LaunchMode and still expects nullptr,
    // so LaunchMode is outside the comparison.
    const Row rows[] = {
        {nullptr, [](PatchDepotConfig&, zel::vector<zel::string>&) {}},
        {nullptr, [](PatchDepotConfig& d, zel::vector<zel::string>&) { d.LaunchMode = 7; }},
        {"LocalDir", [](PatchDepotConfig& d, zel::vector<zel::string>&) { d.LocalDir = "/etc"; }},
        {"DownloadDir", [](PatchDepotConfig& d, zel::vector<zel::string>&) { d.DownloadDir = "/tmp/x"; }},
        {"RemoteUrl", [](PatchDepotConfig& d, zel::vector<zel::string>&) { d.RemoteUrl = "http://evil"; }},
        {"Executable", [](PatchDepotConfig& d, zel::vector<zel::string>&) { d.Executable = "/bin/sh"; }},
        {"SettingsDirectory", [](PatchDepotConfig& d, zel::vector<zel::string>&) { d.SettingsDirectory = ".."; }},
        {"PatchType", [](PatchDepotConfig& d, zel::vector<zel::string>&) { d.PatchType = 1; }},
        {"Hosts", [](PatchDepotConfig& d, zel::vector<zel::string>&) { d.Hosts.clear(); }},
        {"host list",
         [](PatchDepotConfig&, zel::vector<zel::string>& h) { h[0] = zel::string("patch.test:443:10.0.0.1"); }},
    };
    for (const Row& row : rows) {
        // Copies are made per row, so one row's change never carries into the next.
        PatchDepotConfig launcher = installed;
        zel::vector<zel::string> hosts = installed.Hosts;
        row.change(launcher, hosts);
        // Clearing Hosts in the depot reports "Hosts", while changing an entry in the separate
        // list reports "host list".
        const char* field = FindDepotMismatch(launcher, hosts, installed);
        if (row.expected == nullptr)
            EXPECT_EQ(field, nullptr) << field;
        else
            EXPECT_STREQ(field, row.expected);
    }
}

}  // namespace
}  // namespace ZEL::test
