/*
 * Turns the elevated copy's errors and log lines into records on the install task's channel.
 * Errors go to the base logger first, so they are kept even with no task set.
 */
#include "VeskInstaller/engine/VeskInstallRemoteLogger.h"

#include "VeskInstaller/engine/VeskInstallTask.h"
#include "config/channel/InstallerChannel.h"
#include "ipc/MessageWriter.h"

namespace ZEL {

bool VeskInstallRemoteLogger::SetTask(VeskInstallTask* task)
{
    m_task = task;
    return true;
}

void VeskInstallRemoteLogger::SetError(int32_t location, int32_t code)
{
    // A fresh writer holds no bytes, so ReportError's size check appends no payload.
    const MessageWriter none(0);
    ReportError(location, code, VeskInstallTask::kGenericError, none);
}

void VeskInstallRemoteLogger::ReportError(int32_t location, int32_t code, uint32_t kind, const MessageWriter& payload)
{
    // Stored before the task check, so Run can still return the location when no channel was set.
    VeskInstallErrorLogger::SetError(location, code);
    if (m_task == nullptr) {
        return;
    }
    MessageWriter writer(kInstallerMessageWriterCapacity);
    writer.AppendU32(VeskInstallTask::kError);
    writer.AppendU32(kind);
    // Negative values wrap on the cast: -1 arrives as 0xFFFFFFFF.
    writer.AppendU32(static_cast<uint32_t>(location));
    writer.AppendU32(static_cast<uint32_t>(code));
    if (payload.GetSize() > 0) {
        writer.AppendBytes(payload.GetData(), payload.GetSize());
    }
    m_task->SendMessage(writer.GetData(), writer.GetSize(), VeskInstallTask::Delivery::kWaitForRoom);
}

void VeskInstallRemoteLogger::Write(int32_t level, const char* text)
{
    if (m_task == nullptr) {
        return;
    }
    MessageWriter writer(kInstallerMessageWriterCapacity);
    writer.AppendU32(VeskInstallTask::kLogLine);
    writer.AppendU32(static_cast<uint32_t>(level));
    writer.AppendString(text);
    // Sent with the default kMayDrop. SendMessage then polls the window, so a cancel can be picked
    // up during any log line.
    m_task->SendMessage(writer.GetData(), writer.GetSize());
}

}  // namespace ZEL
