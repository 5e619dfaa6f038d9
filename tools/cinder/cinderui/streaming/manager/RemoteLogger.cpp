#include "cinder/cinderui/streaming/manager/RemoteLogger.h"

#include <string>

#include "cinder/cinderui/protocol/WorkerMessages.h"
#include "cinder/cinderui/protocol/WorkerProtocol.h"
#include "ipc/MessageWriter.h"
#include "ipc/SharedMemoryChannel.h"

namespace ZEL {

bool StreamingManager::UiLink::Send(const uint8_t* bytes, uint32_t length)
{
    if (closed.load(std::memory_order_acquire))
        return false;
    std::lock_guard<std::mutex> hold(lock);
    if (closed.load(std::memory_order_relaxed))
        return false;
    if (channel == nullptr)
        return true;
    return channel->Send(bytes, length);
}

void StreamingManager::RemoteLogger::Write(int32_t level, int32_t code, int32_t systemError, const char* text)
{
    if (m_link->closed.load(std::memory_order_acquire))
        return;
    const std::string line = Logger::FormatPrefix(level, code, systemError) + text;
    // The text message builder cuts the line so that the record stays within the launcher's
    // 4096-byte receive buffer.
    MessageWriter writer(kWorkerMessageCapacity);
    WriteTextMessage(level < LogLevelAssert ? kMessageLog : kMessageError, line.c_str(), writer);
    m_link->Send(writer.GetData(), writer.GetSize());
}

}  // namespace ZEL
