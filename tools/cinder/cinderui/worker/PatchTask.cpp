/*
 * Turns each patching-director callback into one worker message record and sends it to the
 * launcher over the shared-memory channel. Each successful send, and each progress report that is
 * held back, collects the launcher's waiting commands through PollParentCommands into
 * OnParentCommand. That method applies a cancel or a cookie at once and queues every raw command
 * for TakePendingCommands. One recursive send lock covers sending, polling and the command queue,
 * because SendToParent and OnProgress take it again from inside it. The task is cancelled by a
 * cancel command or by a channel that no longer reports connected, and OnProgress hands that flag
 * to the director.
 */
#include "cinder/cinderui/worker/PatchTask.h"

#include "cinder/cinderui/protocol/WorkerMessages.h"
#include "cinder/cinderui/protocol/WorkerProtocol.h"
#include "cinder/director/PatchingDirector.h"
#include "ipc/MessageReader.h"
#include "ipc/MessageWriter.h"
#include "ipc/SharedMemoryChannel.h"

namespace ZEL {

PatchTask::PatchTask(SharedMemoryChannel* channel) : m_channel(channel)
{
}

PatchTask::~PatchTask() = default;

void PatchTask::SendText(uint32_t type, const char* text)
{
    MessageWriter writer(kWorkerMessageCapacity);
    WriteTextMessage(type, text, writer);
    SendToParent(writer.GetData(), writer.GetSize());
}

void PatchTask::OnLog(const char* text)
{
    SendText(kMessageLog, text);
}

void PatchTask::OnError(const char* text)
{
    SendText(kMessageError, text);
}

void PatchTask::OnProgress(ProgressInfo& info)
{
    std::lock_guard<std::recursive_mutex> lock(m_sendLock);
    // A download's final report always goes out, so the bar reaches its end; with bytesTotal 0
    // (size unknown) no report counts as last, and only the timer applies.
    const bool last = info.bytesTotal != 0 && info.bytesDone >= info.bytesTotal;
    // For example, a report 0.03 s after the previous record is held back unless it is the phase's
    // first or the last; one 0.12 s after is sent.
    if (!m_progressSent || last || m_progressStopwatch.GetElapsedSeconds() >= kProgressSeconds) {
        MessageWriter writer(kWorkerMessageCapacity);
        WriteProgressMessage(info, writer);
        SendToParent(writer.GetData(), writer.GetSize());
        m_progressSent = true;
        m_progressStopwatch.Reset();
    } else {
        // No record this time; a cancel still reaches the director with this report.
        PollParentCommands();
        // Only looks at the channel when the last look is older than kLauncherCheckSeconds.
        CheckLauncher(false);
    }
    // Written after the poll, so a cancel received during this very report already reaches the
    // director.
    info.cancel = m_cancelled;
}

// Data, request outcomes and version lists are not relayed to the launcher.
bool PatchTask::OnData(const DownloadListEntry&, uint64_t, const void*, size_t)
{
    return true;
}

void PatchTask::OnRequestSucceeded(const DownloadListEntry&)
{
}

void PatchTask::OnRequestFailed(const DownloadListEntry&)
{
}

void PatchTask::OnLowDiskSpace(uint64_t required, uint64_t available)
{
    MessageWriter writer(kWorkerMessageCapacity);
    WriteLowDiskSpaceMessage(required, available, writer);
    SendToParent(writer.GetData(), writer.GetSize());
}

void PatchTask::OnPhase(int32_t phase)
{
    {
        std::lock_guard<std::recursive_mutex> lock(m_sendLock);
        // Cleared under the lock OnProgress reads it under; the phase's next progress report is
        // then sent whatever the timer shows.
        m_progressSent = false;
    }
    MessageWriter writer(kWorkerMessageCapacity);
    WritePhaseMessage(phase, writer);
    SendToParent(writer.GetData(), writer.GetSize());
}

void PatchTask::OnPatchFinished(PatchResultInfo& result)
{
    // Run counts a step that left the flag cleared as one that did nothing.
    if (result.resultCode == PatchingDirector::kResultCurrent)
        m_workDone = false;
    // Only codes at or above kResultFailed are rewritten, so a successful result of a cancelled
    // run is reported unchanged.
    if (m_cancelled && result.resultCode >= PatchingDirector::kResultFailed)
        result.resultCode = PatchingDirector::kResultCancelled;
    // Stores the possibly rewritten code, so GetDirectorResult, and RunClassicPatch through it,
    // see "cancelled" rather than a failure.
    m_directorResult = result.resultCode;
    MessageWriter writer(kWorkerMessageCapacity);
    WriteResultMessage(result, writer);
    SendToParent(writer.GetData(), writer.GetSize());
}

void PatchTask::OnVersionsBegin()
{
}

void PatchTask::OnVersion(const char*, const char*, const char*, const char*)
{
}

void PatchTask::OnVersionsEnd(int32_t)
{
}

bool PatchTask::SendToParent(const void* data, uint32_t length)
{
    std::lock_guard<std::recursive_mutex> lock(m_sendLock);
    // Without a channel nothing is sent, no commands are polled and the record is dropped.
    if (m_channel == nullptr)
        return false;
    const bool sent = m_channel->Send(data, length);
    // Commands are polled only after a record went out; a failed send instead forces an immediate
    // launcher check, which may mark the task cancelled.
    if (sent)
        PollParentCommands();
    CheckLauncher(!sent);
    return sent;
}

void PatchTask::CheckLauncher(bool now)
{
    // The first call always looks; after that a look happens at most every kLauncherCheckSeconds
    // unless `now` is set.
    if (!now && m_launcherChecked && m_launcherStopwatch.GetElapsedSeconds() < kLauncherCheckSeconds)
        return;
    m_launcherChecked = true;
    m_launcherStopwatch.Reset();
    if (!m_channel->IsConnected())
        m_cancelled = true;
}

void PatchTask::PollParentCommands()
{
    std::lock_guard<std::recursive_mutex> lock(m_sendLock);
    if (m_channel == nullptr)
        return;
    // Any record that fits the ring fits here, so no command of the launcher can close the
    // channel by its length.
    m_receiveBuffer.resize(m_channel->GetMaxReceiveSize());
    for (;;) {
        // A zero wait returns at once; length 0 means nothing is waiting and ends the loop.
        const uint32_t length = m_channel->Receive(m_receiveBuffer.data(), m_receiveBuffer.size(), 0.0f);
        if (length == 0)
            break;
        OnParentCommand(m_receiveBuffer.data(), length);
    }
}

void PatchTask::OnParentCommand(const void* data, uint32_t length)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    // The raw record is queued before it is decoded, so the streaming side also receives commands
    // this method cannot read.
    m_pendingCommands.emplace_back(bytes, bytes + length);
    MessageReader reader(data, length);
    uint32_t command = 0;
    // A record too short to hold a command code stays queued but has no effect here.
    if (!reader.ReadU32(command))
        return;
    if (command == kCommandCancel) {
        m_cancelled = true;
    } else if (command == kCommandCookie) {
        zel::string cookie;
        if (!reader.ReadString(cookie))
            return;
        m_options.cookie = cookie;
        // Without a running director the cookie waits in m_options, from which RunClassicPatch and
        // RunStreaming later read it.
        if (m_director != nullptr)
            m_director->SetCookie(cookie.c_str());
    }
}

std::vector<std::vector<uint8_t>> PatchTask::TakePendingCommands()
{
    std::lock_guard<std::recursive_mutex> lock(m_sendLock);
    std::vector<std::vector<uint8_t>> commands;
    // Swapping under the lock leaves an empty queue, so commands that arrive afterwards are kept
    // for the next call.
    commands.swap(m_pendingCommands);
    return commands;
}

}  // namespace ZEL
