#pragma once
// The elevated copy's logger: it has no file. Every log line and every error goes to the window
// as a record on the install task's channel, where the window writes the line into its own log
// and shows the error.
#include <cstdint>

#include "VeskInstaller/engine/VeskInstallErrorLogger.h"

namespace ZEL {

class MessageWriter;
class VeskInstallTask;

class VeskInstallRemoteLogger : public VeskInstallErrorLogger {
public:
    VeskInstallRemoteLogger() = default;

    // The task whose channel carries the records; not owned. Always true.
    bool SetTask(VeskInstallTask* task);

    // ReportError with kind 0 (generic) and no payload.
    void SetError(int32_t location, int32_t code) override;
    // Stores the pair (also without a task), then sends the error record: u32 6, u32 kind,
    // u32 location, u32 code and the payload's bytes as they are. Errors wait for room in a
    // full ring; the window must see them.
    void ReportError(int32_t location, int32_t code, uint32_t kind, const MessageWriter& payload);

    // Sends the log record: u32 7, u32 level, the text as a narrow string. A line that does not
    // fit the ring's free room is dropped.
    void Write(int32_t level, const char* text) override;

private:
    VeskInstallTask* m_task = nullptr;
};

}  // namespace ZEL
