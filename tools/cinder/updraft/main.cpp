// updraft: fetches the newest patcher package from the address built into it, checks its
// signature and starts it. Started by the patcher with the wanted version as its arguments;
// ends with 0, or with 1 where no display can be reached. "--help" prints the usage (0) and an
// option it does not know is named (2), both before anything is fetched or written.
#include <QApplication>
#include <QSettings>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "cinder/updraft/updater/ProgressDialog.h"
#include "cinder/updraft/updater/UpdaterCommandLine.h"
#include "os/Process.h"
#include "os/Resource.h"
#include "os/UserFolders.h"
#include "os/x11/DisplayCheck.h"
#include "text/ProgramOptions.h"

namespace {

constexpr uint32_t kDownloadAddressResource = 103;
constexpr uint32_t kCodeSigningRootsResource = 104;
constexpr int kMaxAddressLength = 4000;

// The CA file that the patcher's own downloads trust besides the system's, from the patcher's
// settings ("Patcher/TrustedCaFile" of <roaming application data>/VESK/veskpatch.cfg).
std::string TrustedCaFileSetting()
{
    const std::string folder = ZEL::os::GetRoamingAppDataFolder();
    if (folder.empty())
        return std::string();
    QSettings settings(QString::fromStdString(folder + "/VESK/veskpatch.cfg"), QSettings::IniFormat);
    return settings.value(QStringLiteral("Patcher/TrustedCaFile")).toString().toStdString();
}

const char kUsage[] =
    "usage: updraft [VERSION]\n"
    "Fetches the newest patcher package (for VERSION, as the launcher asks for it: \"?version=\"\n"
    "on the address built into the program), saves it beside the program, checks its signature\n"
    "and starts it. The arguments, joined by blanks, are the version; a word starting with \"-\"\n"
    "is an option unless the whole text has a build version's shape (STABLE-203-3-C-821189).\n"
    "Shows one dialog and ends with 0; without a display it says so and ends with 1.\n";

}  // namespace

int main(int argc, char** argv)
{
    const ZEL::UpdaterCommandLine commandLine =
        ZEL::ReadUpdaterCommandLine(std::vector<std::string>(argv + std::min(argc, 1), argv + argc));
    if (commandLine.kind == ZEL::UpdaterCommandLine::Kind::kUsage) {
        std::fputs(kUsage, stdout);
        return ZEL::ProgramOptions::kUsageShown;
    }
    if (commandLine.kind == ZEL::UpdaterCommandLine::Kind::kUnknownOption)
        return ZEL::ProgramOptions("updraft", kUsage).Fail("unknown option '" + commandLine.option + "'");

    // The package is saved beside the updater: its folder becomes the current folder.
    const std::string self = ZEL::os::GetOwnExecutablePath();
    std::error_code error;
    if (!self.empty())
        std::filesystem::current_path(std::filesystem::path(self).parent_path(), error);

    // Qt aborts without a display: one line and an error instead.
    if (const std::string missing = ZEL::os::MissingDisplayReason(); !missing.empty()) {
        std::fprintf(stderr, "updraft: a display is needed to show its window: %s\n", missing.c_str());
        return 1;
    }
    QApplication application(argc, argv);
    ZEL::UpdaterConfig config;
    std::string address;
    if (ZEL::os::LoadOwnResource(kDownloadAddressResource, address) == ZEL::os::ResourceError::kNone)
        config.baseUrl = QString::fromUtf8(address.data(), static_cast<int>(address.size()))
                             .left(kMaxAddressLength)
                             .toStdU16String();
    if (ZEL::os::LoadOwnResource(kCodeSigningRootsResource, config.trustedRootsPem) != ZEL::os::ResourceError::kNone)
        config.trustedRootsPem.clear();  // no roots: every package is refused
    config.trustedCaFile = TrustedCaFileSetting();
    config.folder = std::filesystem::current_path(error).string();

    const ZEL::UpdaterLanguage language = ZEL::UpdaterLanguageFromEnvironment();
    // Qt's own texts of the boxes (Yes, No) in the dialog's language.
    const std::unique_ptr<QTranslator> qtTexts = ZEL::InstallQtTranslation(language);
    ZEL::ProgressDialog dialog(config, language);
    dialog.SetCommandLine(commandLine.version);
    if (dialog.Start())
        dialog.exec();
    return 0;
}
