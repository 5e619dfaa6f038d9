#pragma once
// The numbers of the launcher-worker conversation: the worker's command line, the commands the
// launcher sends, the messages the worker sends, and the result codes the runner itself gives.
// Every record except the untyped options record starts with one of these as a u32.
#include <cstdint>

namespace ZEL {

// Commands, launcher to worker.
enum WorkerCommand : uint32_t {
    kCommandCancel = 1,
    kCommandCookie = 2,  // string: the new patch cookie
    kCommandPause = 3,
    kCommandResume = 4,
    kCommandThrottle = 5,
    kCommandUnthrottle = 6,
    kCommandAcceptPeerToPeer = 7,
    kCommandDeclinePeerToPeer = 8,
};

// Messages, worker to launcher.
enum WorkerMessage : uint32_t {
    kMessageLog = 1,                    // string
    kMessageError = 2,                  // string
    kMessageLowDiskSpace = 3,           // u64 required, u64 available
    kMessageProgress = 4,               // the 56 bytes of ProgressInfo
    kMessagePhase = 5,                  // u32 phase
    kMessageResult = 6,                 // PatchResultInfo, see WorkerMessages.h
    kMessageChannelCreated = 7,         // u32 worker process id, u32 game channel mapping handle
    kMessagePakDownloadsComplete = 8,   // nothing
    kMessagePakDownloadsThrottled = 9,  // byte: forced
    kMessagePakDownloadsUnthrottled = 10,
    kMessagePeerToPeerPrompt = 11,
};

// Result codes of a run that the runner or the worker give themselves (the director gives
// 10, 11 and 100-125, and names 110, the launcher's cancel, that both end a run with).
enum WorkerResultCode : int32_t {
    kResultWorkerNotNeeded = 11,
    kResultElevationUnavailable = 200,
    kResultStartRefused = 201,
    kResultStartFailed = 202,
    kResultChannelNotCreated = 203,
    kResultChannelBroken = 204,
    kResultElevationDeclined = 205,
    kResultStoreLocked = 206,  // the streaming run's asset store is locked by another process
    kResultWorkerFailed = 207,
    kResultNetSessionFailed = 208,  // the streaming run's peer-to-peer downloader failed for good
};

// Both directions' rings of the launcher-worker channel.
constexpr uint32_t kWorkerChannelSize = 65536;
// The launcher receives every worker message into a buffer of this size, and the worker builds
// none longer: a longer record would close the channel.
constexpr uint32_t kWorkerMessageCapacity = 4096;

// The worker's command line: "-patch -pid <launcher pid> -channel <send mapping handle>".
constexpr const char* kWorkerSwitch = "-patch";
constexpr const char* kWorkerPidSwitch = "-pid";
constexpr const char* kWorkerChannelSwitch = "-channel";

}  // namespace ZEL
