#pragma once
// What the launcher window hears from a patch run: everything a patching director reports,
// relayed from the worker, plus what only the worker's streaming side reports (the game-client
// channel, PAK download states and the peer-to-peer prompt). Called on the runner's thread.
#include <cstdint>

#include "cinder/director/PatchingDirectorCallbacks.h"

namespace ZEL {

class PatchRunnerCallbacks : public PatchingDirectorCallbacks {
public:
    ~PatchRunnerCallbacks() override = default;
    // The worker made a channel for the game client: its process id and the handle value of the
    // channel's send mapping in the worker ("{channel}" of the game's command line).
    virtual void OnChannelCreated(uint32_t workerPid, uint32_t mappingHandle) = 0;
    virtual void OnPakDownloadsComplete() = 0;
    virtual void OnPakDownloadsThrottled(bool forced) = 0;
    virtual void OnPakDownloadsUnthrottled() = 0;
    virtual void OnDisplayPeerToPeerPrompt() = 0;
};

}  // namespace ZEL
