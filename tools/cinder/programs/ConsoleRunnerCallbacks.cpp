/*
 * Relays a patch runner's reports to a console receiver as log lines and keeps the run's final
 * result code so the caller can turn it into an exit status.
 */
#include "cinder/programs/ConsoleRunnerCallbacks.h"

#include "cinder/types/PatchResultInfo.h"
#include "text/FormatText.h"

namespace ZEL {

void ConsoleRunnerCallbacks::OnPatchFinished(PatchResultInfo& result)
{
    // Stored before forwarding, so the code is available even if the console's output fails.
    m_resultCode = result.resultCode;
    m_console.OnPatchFinished(result);
}

void ConsoleRunnerCallbacks::OnChannelCreated(uint32_t workerPid, uint32_t mappingHandle)
{
    char line[128];
    FormatText(line, sizeof line, "Game-client channel {0}:{1}", workerPid, mappingHandle);
    m_console.OnLog(line);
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
    // Only logged: no answer goes back to the worker from here.
    m_console.OnLog("The worker asks for the peer-to-peer terms; this console cannot answer them");
}

}  // namespace ZEL
