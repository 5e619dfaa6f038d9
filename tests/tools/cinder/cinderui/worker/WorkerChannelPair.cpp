/*
 * Builds both ends of one shared-memory channel inside a single process, so worker code can be
 * tested without starting a child. The constructor creates the launcher's end and opens the
 * worker's end from it. SendCommand writes from the launcher side, TakeMessages drains and decodes
 * what the worker side sent, and TextsOf filters that list by type.
 */
#include "tools/cinder/cinderui/worker/WorkerChannelPair.h"

#include "cinder/cinderui/protocol/WorkerMessages.h"
#include "cinder/cinderui/protocol/WorkerProtocol.h"
#include "ipc/MessageReader.h"
#include "os/Process.h"

namespace ZEL::test {

WorkerChannelPair::WorkerChannelPair()
{
    // Each step short-circuits, so a failed create skips the open and the accept and leaves
    // connected false; Accept comes last, once the worker's end is already open.
    connected = launcher.CreateChannel(kWorkerChannelSize, kWorkerChannelSize) &&
                worker.OpenChannel(os::GetCurrentProcessId(), static_cast<uint32_t>(launcher.GetMappingHandle())) &&
                launcher.Accept(5.0f);
}

bool WorkerChannelPair::SendCommand(const std::vector<uint8_t>& record)
{
    return launcher.Send(record.data(), static_cast<uint32_t>(record.size()));
}

std::vector<ReceivedMessage> WorkerChannelPair::TakeMessages()
{
    std::vector<ReceivedMessage> messages;
    std::vector<uint8_t> buffer(kWorkerMessageCapacity);
    for (;;) {
        // A zero timeout makes each read a poll, so the first read that returns length 0 ends the
        // loop.
        const uint32_t length = launcher.Receive(buffer.data(), kWorkerMessageCapacity, 0.0f);
        if (length == 0)
            break;
        ReceivedMessage message;
        message.bytes.assign(buffer.begin(), buffer.begin() + length);
        MessageReader reader(buffer.data(), length);
        // Only log, error and result records are decoded; any other type keeps just its raw bytes,
        // with empty text and a default result.
        reader.ReadU32(message.type);
        if (message.type == kMessageLog || message.type == kMessageError) {
            zel::heap_string text;
            reader.ReadString(text);
            message.text = text.c_str();
        } else if (message.type == kMessageResult) {
            ReadResultMessage(reader, message.result);
        }
        messages.push_back(message);
    }
    return messages;
}

std::vector<std::string> TextsOf(const std::vector<ReceivedMessage>& messages, uint32_t type)
{
    std::vector<std::string> texts;
    for (const ReceivedMessage& message : messages)
        if (message.type == type)
            texts.push_back(message.text);
    return texts;
}

}  // namespace ZEL::test
