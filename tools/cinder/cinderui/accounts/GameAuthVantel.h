#pragma once
// The Vantel edition's sign-in (scheme "vantel"): the publisher's own launcher signs the player
// in and starts the patcher with "-AreaID" and "-AreaIP" (VantelLauncher). No request goes out:
// with both arguments the sign-in succeeds with placeholder texts (the game gets the area id);
// without them, or once the game has been started from this run, the publisher launcher is
// restarted and the patcher ends (the application is asked to leave its event loop with 0).
#include "cinder/cinderui/accounts/GameAuth.h"

namespace ZEL {

class GameAuthVantel : public GameAuth {
public:
    GameAuthVantel() = default;

    // The launcher's command line (empty when the cached one is in use) decides: 1 with the
    // placeholders, 21 the publisher launcher was started (the patcher quits), 22 failure.
    int Authenticate() override;
    int GetAreaId() override;
    // Once the game has been started from this run, Play hands over to a restarted publisher
    // launcher (true: do not start the game; the patcher quits); otherwise false.
    bool HandOffLaunch() override;
    void OnClientStarted() override;

    // VantelLauncher's operations under the back end's names (the window's start-up parses the
    // area arguments too).
    static int ParseAreaArguments(const std::u16string& commandLine);
    static int StartLauncher();
    static int StopLauncher();

private:
    // Asks the application to leave its event loop with exit code 0 (a queued call, so it may
    // come from any thread).
    static void QuitApplication();
};

}  // namespace ZEL
