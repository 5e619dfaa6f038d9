#pragma once
// Gives the player the crashed game back: restarts it with its former command line and the
// player's login hand-over, or, while the patcher still has work to do, tells the running
// patcher the player's realm and character so that it launches the game itself.
//
// The login hand-over is the game's credential block (a memfd of the game, taken out of it
// through /proc/<pid>/fd when the report starts) and a new event; the restarted game inherits
// both at their descriptor numbers, reads them from "--token <block>:<event>" (eight hexadecimal
// digits each), takes them over and signals the event. Both stay open here until it has done so,
// or for at most a minute.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "os/OwnedHandle.h"

namespace ZEL {

class PropertyMap;

class GameHandOver {
public:
    static constexpr double kGameTakeOverSeconds = 60.0;
    // How long the patcher's window may take for each message.
    static constexpr double kMessageTimeoutSeconds = 10.0;

    GameHandOver() = default;
    // Finish(kGameTakeOverSeconds).
    ~GameHandOver();
    GameHandOver(const GameHandOver&) = delete;
    GameHandOver& operator=(const GameHandOver&) = delete;

    // Whether the choice page offers the restart: reports go to the server and are not kept
    // on disk, the target is the game ("ApplicationName" "Vesk_Client"), it was not ending
    // ("AppState" not "Shutdown") and allows it ("Restartable" not "false"), and either no patch
    // run is pending ("DownloadState" empty or "PatchSucceeded") or the patcher runs.
    static bool CanRestartGame(const PropertyMap& map);

    // Takes the game's credential block ("LoginCredentials", hexadecimal descriptor number of
    // process `processId`); a failure leaves none (the token then carries 0).
    void TakeCredentialHandle(uint32_t processId, const PropertyMap& map);

    // RestartGame when no patch run is pending, else ForwardRealmAndCharacter; once.
    void HandOverToGame(const std::u16string& targetPath, const PropertyMap& map);
    // Starts the game again (see BuildRestartArguments); true when it started.
    bool RestartGame(const std::u16string& targetPath, const PropertyMap& map);
    // Sends WM_SET_REALM, then WM_SET_CHARACTER to the running patcher's main window when both
    // "RealmId" and "CharacterId" are set; true when the messages went out.
    bool ForwardRealmAndCharacter(const PropertyMap& map);
    bool IsHandedOver() const { return m_handedOver; }

    // Waits until the restarted game has signalled the event, or `seconds` have passed, then
    // closes the credential block, the event and the game's process handle.
    void Finish(double seconds);

    os::Handle GetCredentialHandle() const { return m_credential.get(); }
    os::Handle GetRestartEvent() const { return m_event.get(); }
    os::Handle GetGameProcess() const { return m_game.get(); }

    // The restarted game's argument vector: the target path, then the former arguments (after
    // the first) without the token ("--token", "-token", "-k" and the argument after it),
    // channel ("--channel", "-channel", "-h" and a following argument that does not begin with
    // "-"), realm and character switches ("--realm", "-realm", "-r", "--character",
    // "-character", "-c" and the argument after it); a token switch becomes "--token" and
    // "<credential>:<event>" (the event made by `makeEvent` at the first one), a channel switch
    // "-h" and ""; then "--realm=<RealmId>" and "--character=<CharacterId>" when both are set.
    static std::vector<std::u16string> BuildRestartArguments(const std::u16string& targetPath,
                                                             const std::u16string& commandLine,
                                                             const std::u16string& realm,
                                                             const std::u16string& character, uint32_t credential,
                                                             const std::function<uint32_t()>& makeEvent);

private:
    os::OwnedHandle m_credential;
    os::OwnedHandle m_event;
    os::OwnedHandle m_game;
    bool m_handedOver = false;
};

}  // namespace ZEL
