#pragma once
// The Vantel publisher's own launcher, installed below the game folder: it signs the player in
// and starts the patcher with "-AreaID" and "-AreaIP". The patcher restarts it (stop tool
// first, then the launcher) when it was started without them or once the game has been
// started from this run. Process-wide state: the area id (999 until "-AreaID" names one) and
// whether the game client has been started.
//
// Results: 1 go on, 21 the publisher launcher was started (the patcher must end), 22 failure.
#include <string>

namespace ZEL {

class VantelLauncher {
public:
    static constexpr int kGoOn = 1;
    static constexpr int kLauncherStarted = 21;
    static constexpr int kFailed = 22;
    static constexpr int kDefaultAreaId = 999;
    static constexpr size_t kMaxArgumentText = 32767;  // wide characters

    // Relative to the current folder, the launcher's installation folder.
    static constexpr const char* kUnloadTool = "dlls/vantel/qerlogin/unload.exe";
    static constexpr const char* kLauncher = "dlls/vantel/qerlogin/Launcher.exe";

    // Splits the command line by the Windows rules (an empty text is this program's path alone)
    // and takes the area id ("-AreaID" and the next argument, as a decimal number) and address
    // ("-AreaIP" and the next argument); a value argument is itself looked at as an option too.
    // Both found and no game started yet: kGoOn. Otherwise the publisher launcher is restarted:
    // Start's result.
    static int ParseAreaArguments(const std::u16string& commandLine);

    // Starts the stop tool without arguments (not waited for): kGoOn, or kFailed when it could not
    // be started.
    static int Stop();
    // Stop, then the publisher launcher with LauncherArguments: kLauncherStarted, or kFailed
    // (the launcher is not started when the stop tool could not be).
    static int Start();

    // The publisher launcher's command line: the launcher path, "-AppId=122 -AppName=Vesk
    // -AppVer=1.0", the quoted singleton name "VESKSingleton" and the quoted game path; cut to
    // kMaxArgumentText characters.
    static std::u16string LauncherArguments(const std::u16string& launcherPath, const std::u16string& gamePath);

    static int AreaId() { return s_areaId; }
    static bool ClientStarted() { return s_clientStarted; }
    static void SetClientStarted() { s_clientStarted = true; }
    // Back to a fresh process's values (tests).
    static void ResetProcessState();

private:
    static int s_areaId;
    static bool s_clientStarted;
};

}  // namespace ZEL
