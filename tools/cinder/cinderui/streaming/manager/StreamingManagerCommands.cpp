// The launcher's commands to a streaming run (cancel, cookie, pause, resume, throttle,
// unthrottle and the answer to the peer-to-peer terms), read from the launcher channel.
#include <vector>

#include "cinder/cinderui/protocol/WorkerProtocol.h"
#include "cinder/cinderui/streaming/download/StreamingDownloaderNetSession.h"
#include "cinder/cinderui/streaming/manager/RemoteLogger.h"
#include "cinder/cinderui/streaming/manager/StreamingManager.h"
#include "ipc/MessageReader.h"
#include "ipc/SharedMemoryChannel.h"

namespace ZEL {

bool StreamingManager::PollUi(float seconds)
{
    if (m_uiChannel == nullptr)
        return true;
    // The long loops on the run's thread (the import, the recovery) come here often: their
    // information lines go out here.
    m_uiLink->SendWaiting();
    std::vector<uint8_t> buffer(kMessageBufferSize);
    for (;;) {
        const uint32_t length = m_uiChannel->Receive(buffer.data(), kMessageBufferSize, seconds);
        if (length == 0)
            break;
        m_pipelineBusy = true;
        DispatchUiMessage(buffer.data(), length);
        // Whatever else is waiting is read without waiting again.
        seconds = 0.0f;
    }
    if (!m_uiChannel->IsConnected()) {
        GetLogger()->Log(LogLevelError, 3199, 0,
                         "Communication with the UI process has been broken. Cancelling streaming.");
        return false;
    }
    return true;
}

bool StreamingManager::DispatchUiMessage(const uint8_t* bytes, uint32_t length)
{
    MessageReader reader(bytes, length);
    uint32_t type = 0;
    if (!reader.ReadU32(type))
        return true;
    Logger* log = GetLogger();
    switch (type) {
    case kCommandCancel:
        m_cancelled = true;
        Terminate(true, PatchingDirector::kResultCancelled);
        break;
    case kCommandCookie: {
        zel::heap_string cookie;
        reader.ReadString(cookie);
        SetCookie(cookie.c_str());
        break;
    }
    case kCommandPause:
        m_paused = true;
        UpdateThrottle();
        break;
    case kCommandResume:
        m_paused = false;
        UpdateThrottle();
        break;
    case kCommandThrottle:
        log->Log(LogLevelInfo, 0, 0, "Throttling resource usage.");
        m_activePakJobLimit = 1;
        m_throttled = true;
        UpdateThrottle();
        break;
    case kCommandUnthrottle:
        log->Log(LogLevelInfo, 0, 0, "Unthrottling resource usage.");
        m_activePakJobLimit = m_pakThreadCount;
        m_throttled = false;
        UpdateThrottle();
        break;
    case kCommandAcceptPeerToPeer:
        log->Log(LogLevelInfo, 0, 0, "NetSession EULA accepted.");
        if (m_netSessionPrompt != nullptr)
            m_netSessionPrompt->SetEulaAnswer(true);
        break;
    case kCommandDeclinePeerToPeer:
        log->Log(LogLevelInfo, 0, 0, "NetSession EULA declined.");
        if (m_netSessionPrompt != nullptr)
            m_netSessionPrompt->SetEulaAnswer(false);
        break;
    default: break;
    }
    return true;
}

}  // namespace ZEL
