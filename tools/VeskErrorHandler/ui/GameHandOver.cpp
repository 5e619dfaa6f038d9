/*
 * Gives the player the game back after a report. CanRestartGame decides whether the choice page
 * offers this. TakeCredentialHandle copies the game's credential descriptor into this process.
 * HandOverToGame then either restarts the game with a rewritten command line, passing on the
 * credential and a new event, or sends realm and character to the running patcher. Finish, also
 * called by the destructor, waits for the restarted game to signal the event or exit, then closes
 * all three handles.
 */
#include "VeskErrorHandler/ui/GameHandOver.h"

#include <cerrno>
#include <cstdlib>

#include "VeskErrorHandler/core/ErrorHandlerOptions.h"
#include "VeskErrorHandler/core/PropertyMap.h"
#include "VeskErrorHandler/ui/ReportSettings.h"
#include "VeskErrorHandler/ui/ReportWindowMessages.h"
#include "config/log/LoggerNames.h"
#include "ipc/InstanceRegistry.h"
#include "os/Event.h"
#include "os/Process.h"
#include "os/Wait.h"
#include "os/WindowMessage.h"
#include "text/CommandLine.h"
#include "text/FormatText.h"
#include "text/StringUtils.h"

namespace ZEL {
namespace {

constexpr const char16_t* kPatcherInstance = u"veskpatch";

// Any other download state means the patcher still has work to do before the game can start.
bool NoPatchPending(const PropertyMap& map)
{
    const std::u16string state = map.Get(u"DownloadState");
    return state.empty() || state == u"PatchSucceeded";
}

bool FindPatcher(InstanceInfo& info)
{
    return InstanceRegistry::Instance().FindRunning(kPatcherInstance, info);
}

// A missing handle becomes 0, so the token then carries "00000000" in that place.
uint32_t HandleValue(os::Handle handle)
{
    return handle == os::kNullHandle ? 0u : static_cast<uint32_t>(handle);
}

// wcstoul / _wcstoui64 in base 10: blanks, an optional sign, the digits up to the first other
// character; the largest value when it does not fit.
uint64_t ParseUnsigned64(const std::u16string& text)
{
    const std::string narrow = ToUtf8(text);
    // Cleared first so that only an overflow in this one call counts as ERANGE.
    errno = 0;
    const unsigned long long value = std::strtoull(narrow.c_str(), nullptr, 10);
    return errno == ERANGE ? UINT64_MAX : static_cast<uint64_t>(value);
}

}  // namespace

GameHandOver::~GameHandOver()
{
    Finish(kGameTakeOverSeconds);
}

bool GameHandOver::CanRestartGame(const PropertyMap& map)
{
    // Restart is offered only when reports go to the server and are not also kept on disk.
    if (!GetCrashDumpFlag(map, CrashDumpFlag::kReportToServer) || GetCrashDumpFlag(map, CrashDumpFlag::kSaveLocally)) {
        return false;
    }
    if (map.Get(u"ApplicationName") != u"Vesk_Client" || map.Get(u"AppState") == u"Shutdown" ||
        map.Get(u"Restartable") == u"false") {
        return false;
    }
    if (NoPatchPending(map)) {
        return true;
    }
    // With a patch pending, the hand-over goes through the patcher, so it must be running.
    InstanceInfo patcher;
    return FindPatcher(patcher);
}

void GameHandOver::TakeCredentialHandle(uint32_t processId, const PropertyMap& map)
{
    const std::u16string value = map.Get(u"LoginCredentials");
    // The first handle taken is kept; later calls do nothing.
    if (value.empty() || m_credential) {
        return;
    }
    // The value is a hexadecimal descriptor number in the target process; text that is not
    // hexadecimal gives 0.
    const unsigned long number = std::strtoul(ToUtf8(value).c_str(), nullptr, 16);
    m_credential.reset(os::DuplicateHandleFromProcess(processId, static_cast<uint32_t>(number)));
}

void GameHandOver::HandOverToGame(const std::u16string& targetPath, const PropertyMap& map)
{
    // m_handedOver is set only when a restart or forward succeeds, so a failed attempt can be
    // tried again.
    if (m_handedOver) {
        return;
    }
    if (NoPatchPending(map)) {
        RestartGame(targetPath, map);
    } else {
        ForwardRealmAndCharacter(map);
    }
}

std::vector<std::u16string> GameHandOver::BuildRestartArguments(const std::u16string& targetPath,
                                                                const std::u16string& commandLine,
                                                                const std::u16string& realm,
                                                                const std::u16string& character, uint32_t credential,
                                                                const std::function<uint32_t()>& makeEvent)
{
    // former[0] is the old program path; the rebuilt vector starts with targetPath in its place.
    const std::vector<std::u16string> former = SplitCommandLine(commandLine);
    std::vector<std::u16string> arguments = {targetPath};
    bool haveEvent = false;
    uint32_t event = 0;
    for (size_t i = 1; i < former.size(); ++i) {
        const std::u16string& argument = former[i];
        // Example: "game -k ABC -h 5 --realm 3 -x" with credential 12 and event 16 gives target,
        // "--token", "0000000C:00000010", "-h", "", "-x".
        if (argument == u"--token" || argument == u"-token" || argument == u"-k") {
            // At most one event is made, and every token switch shares it.
            if (!haveEvent) {
                event = makeEvent();
                haveEvent = true;
            }
            arguments.push_back(u"--token");
            arguments.push_back(FormatTextString(u"{0:X8}:{1:X8}", credential, event));
            // Skips the old token value; if the switch came last, the loop simply ends.
            ++i;
        } else if (argument == u"--channel" || argument == u"-channel" || argument == u"-h") {
            arguments.push_back(u"-h");
            arguments.push_back(u"");
            // The channel value is optional: the next argument is dropped only when it does not
            // start with "-".
            if (i + 1 < former.size() && former[i + 1].rfind(u"-", 0) != 0) {
                ++i;
            }
        } else if (argument == u"--realm" || argument == u"-realm" || argument == u"-r" || argument == u"--character" ||
                   argument == u"-character" || argument == u"-c") {
            ++i;
        } else {
            arguments.push_back(argument);
        }
    }
    // Both are needed; one without the other adds neither.
    if (!realm.empty() && !character.empty()) {
        arguments.push_back(u"--realm=" + realm);
        arguments.push_back(u"--character=" + character);
    }
    return arguments;
}

bool GameHandOver::RestartGame(const std::u16string& targetPath, const PropertyMap& map)
{
    const std::vector<std::u16string> arguments =
        BuildRestartArguments(targetPath, map.Get(u"CommandLine"), map.Get(u"RealmId"), map.Get(u"CharacterId"),
                              HandleValue(m_credential.get()), [this] {
                                  // Made lazily, so no event exists when the old command line had
                                  // no token switch.
                                  if (!m_event) {
                                      m_event.reset(os::CreateEvent());
                                  }
                                  return HandleValue(m_event.get());
                              });
    std::vector<std::string> narrow;
    for (const std::u16string& argument : arguments) {
        narrow.push_back(ToUtf8(argument));
    }
    std::vector<os::Handle> inherited;
    // Handles are passed to the child only when a token referring to them was written.
    if (m_event) {
        if (m_credential) {
            inherited.push_back(m_credential.get());
        }
        inherited.push_back(m_event.get());
    }
    uint32_t pid = 0;
    // The first argument, the target path, is also the executable started.
    if (!os::StartProcessInheriting(narrow.front(), narrow, inherited, pid)) {
        LogFormat(LogLevelWarning, "the game could not be started again: {0}", errno);
        return false;
    }
    // Kept so that Finish can also stop waiting when the game exits.
    m_game.reset(os::OpenProcess(pid));
    m_handedOver = true;
    LogFormat(LogLevelInfo, "the game starts again as process {0}", pid);
    return true;
}

bool GameHandOver::ForwardRealmAndCharacter(const PropertyMap& map)
{
    const std::u16string realm = map.Get(u"RealmId");
    const std::u16string character = map.Get(u"CharacterId");
    InstanceInfo patcher;
    // Needs both ids and a running patcher that has a main window.
    if (realm.empty() || character.empty() || !FindPatcher(patcher) || patcher.mainWindow == 0) {
        return false;
    }
    const uint64_t characterId = ParseUnsigned64(character);
    int64_t result = 0;
    // A window that takes no messages (ESRCH) is no window; the answers are not looked at.
    if (os::SendWindowMessage(patcher.mainWindow, WM_SET_REALM, ErrorHandlerOptions::ParseUnsigned(realm), 0,
                              kMessageTimeoutSeconds, result) == ESRCH) {
        return false;
    }
    (void)os::SendWindowMessage(patcher.mainWindow, WM_SET_CHARACTER, characterId >> 32,
                                static_cast<int64_t>(characterId & 0xFFFFFFFFu), kMessageTimeoutSeconds, result);
    // Set even when the character message failed, since only the realm message's ESRCH counts as
    // failure.
    m_handedOver = true;
    LogFormat(LogLevelInfo, "realm and character handed to the patcher (process {0})", patcher.processId);
    return true;
}

void GameHandOver::Finish(double seconds)
{
    // The event is closed whether or not a game was started to wait for.
    if (m_event) {
        // Only a started game signals it; one that ends without doing so ends the wait too.
        if (m_game) {
            os::Handle handles[] = {m_event.get(), m_game.get()};
            os::WaitForAny(handles, 2, seconds);
        }
        m_event.reset();
    }
    // Closed only after the wait, so the restarted game has had time to take the credential over.
    m_credential.reset();
    if (m_game) {
        int code = 0;
        os::GetProcessExitCode(m_game.get(), code);  // reaps a game that already ended
        m_game.reset();
    }
}

}  // namespace ZEL
