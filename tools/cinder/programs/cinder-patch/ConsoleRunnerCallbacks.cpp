/*
 * Relays a patch runner's reports to the console receiver, keeps the final result code, and, when
 * a game is set, starts that game on each game-client channel the worker announces. The channel
 * value is formatted here and appended to the game's configured arguments.
 */
#include "cinder/programs/cinder-patch/ConsoleRunnerCallbacks.h"

#include <cstdio>
#include <string>
#include <vector>

#include "cinder/types/PatchResultInfo.h"
#include "os/Process.h"
#include "text/FormatText.h"

namespace ZEL {

void ConsoleRunnerCallbacks::OnPatchFinished(PatchResultInfo& result)
{
    m_resultCode = result.resultCode;
    m_console.OnPatchFinished(result);
}

void ConsoleRunnerCallbacks::OnChannelCreated(uint32_t workerPid, uint32_t mappingHandle)
{
    char line[128];
    FormatText(line, sizeof line, "Game-client channel {0}:{1}", workerPid, mappingHandle);
    m_console.OnLog(line);
    // No game set: the channel is only logged.
    if (m_game.empty())
        return;
    // A copy, so m_game stays unchanged and each channel gets exactly one "--channel" pair.
    std::vector<std::string> arguments = m_game;
    // The "{channel}" value the launcher gives its game: the process id in decimal, the
    // mapping handle in 8 lower-case hexadecimal digits.
    char channel[32];
    // Example: process 4120 and handle 0x1a give "4120:0000001a".
    std::snprintf(channel, sizeof channel, "%u:%08x", workerPid, mappingHandle);
    arguments.push_back("--channel");
    arguments.push_back(channel);
    uint32_t pid = 0;
    // m_game[0] is the program; it also stays as the first element of the argument list passed
    // along.
    if (os::StartProcess(m_game[0], arguments, pid)) {
        FormatText(line, sizeof line, "Started the game {0} (process {1})", m_game[0], pid);
        m_console.OnLog(line);
    } else {
        FormatText(line, sizeof line, "Couldn't start the game {0}", m_game[0]);
        // A failed start is reported on the error path, but the run goes on.
        m_console.OnError(line);
    }
}

void ConsoleRunnerCallbacks::OnPakDownloadsComplete()
{
    m_console.OnLog("PAK downloads complete");
}

void ConsoleRunnerCallbacks::OnPakDownloadsThrottled(bool forced)
{
    m_console.OnLog(forced ? "PAK downloads throttled (forced)" : "PAK downloads throttled");
}

void ConsoleRunnerCallbacks::OnPakDownloadsUnthrottled()
{
    m_console.OnLog("PAK downloads no longer throttled");
}

void ConsoleRunnerCallbacks::OnDisplayPeerToPeerPrompt()
{
    m_console.OnLog("The worker asks for the peer-to-peer terms; this console cannot answer them");
}

}  // namespace ZEL
