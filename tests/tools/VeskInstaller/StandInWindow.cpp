/*
 * Plays the installer window's end of the shared-memory channel for tests and turns the records it
 * receives into short words. The constructor creates the channel. CopyArguments hands its mapping
 * handle and this process's id to the copy, and WaitForCopy loops on Accept until the copy
 * connects. Send then writes the records built by OptionsRecord and CancelRecord, and
 * CollectUntilFinished gathers replies until a type-5 record arrives, the peer closes or the
 * deadline passes. Describe reads each record's leading u32 type and checks its payload, falling
 * back to a size line when the payload does not match.
 */
#include "tools/VeskInstaller/StandInWindow.h"

#include <chrono>
#include <cstdio>
#include <cstring>

#include "config/channel/InstallerChannel.h"
#include "config/log/LoggerNames.h"
#include "ipc/MessageReader.h"
#include "ipc/MessageWriter.h"
#include "os/Process.h"
#include "text/FormatText.h"
#include "text/StringUtils.h"

namespace ZEL::test {

// The buffer gets the same size that every Receive call passes as its limit, so any record the
// channel hands over fits in it.
StandInWindow::StandInWindow() : m_buffer(kInstallerReceiveBufferSize)
{
    CreateInstallerChannel(m_channel);
}

std::vector<std::string> StandInWindow::CopyArguments() const
{
    // The handle is widened to 64 bits to fill the 16-digit hexadecimal "{0:X16}" field.
    return {"-channel", FormatTextString("{0:X16}", static_cast<uint64_t>(MappingHandle())), "-pid",
            std::to_string(os::GetCurrentProcessId())};
}

uint32_t StandInWindow::MappingHandle() const
{
    return static_cast<uint32_t>(m_channel.GetMappingHandle());
}

bool StandInWindow::WaitForCopy(double seconds)
{
    // Accept waits up to kInstallerAcceptStepSeconds per call, so the deadline is only checked
    // between steps and may be overrun by up to one step.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        if (m_channel.Accept(kInstallerAcceptStepSeconds)) {
            return true;
        }
    }
    return false;
}

Record StandInWindow::OptionsRecord(const std::u16string& directory, uint32_t mode)
{
    MessageWriter writer;
    writer.AppendString(directory.c_str());
    writer.AppendU32(mode);
    return Record(writer.GetData(), writer.GetData() + writer.GetSize());
}

Record StandInWindow::CancelRecord()
{
    // A lone u32 1, which is the four bytes 01 00 00 00.
    return U32Bytes({1});
}

bool StandInWindow::Send(const Record& record)
{
    return m_channel.Send(record.data(), static_cast<uint32_t>(record.size()));
}

std::vector<Record> StandInWindow::CollectUntilFinished(double seconds)
{
    std::vector<Record> records;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        // Each Receive waits at most kInstallerReceiveStepSeconds, and a length of 0 means nothing
        // arrived in that step.
        const uint32_t length =
            m_channel.Receive(m_buffer.data(), kInstallerReceiveBufferSize, kInstallerReceiveStepSeconds);
        if (length > 0) {
            records.emplace_back(m_buffer.begin(), m_buffer.begin() + length);
            uint32_t type = 0;
            // Only a record of at least 4 bytes supplies a type. A shorter one copies nothing,
            // leaves type at 0 and never ends the loop.
            std::memcpy(&type, m_buffer.data(), length >= 4 ? 4 : 0);
            if (type == 5) {
                break;
            }
        } else if (m_channel.PollPeer(0.0f)) {
            // Closed: what the copy wrote before it went is still there.
            const std::vector<Record> rest = CollectWaiting();
            records.insert(records.end(), rest.begin(), rest.end());
            break;
        }
    }
    return records;
}

std::vector<Record> StandInWindow::CollectWaiting()
{
    std::vector<Record> records;
    for (;;) {
        // A zero timeout makes Receive return 0 as soon as the queue is empty, which ends the loop
        // without waiting.
        const uint32_t length = m_channel.Receive(m_buffer.data(), kInstallerReceiveBufferSize, 0.0f);
        if (length == 0) {
            return records;
        }
        records.emplace_back(m_buffer.begin(), m_buffer.begin() + length);
    }
}

std::string Describe(const Record& record)
{
    // A record shorter than 4 bytes fails ReadU32 and leaves type at 0, so it falls to the size
    // line.
    MessageReader reader(record.data(), static_cast<uint32_t>(record.size()));
    uint32_t type = 0;
    reader.ReadU32(type);
    zel::wstring wide;
    zel::heap_string narrow;
    uint32_t a = 0;
    uint32_t b = 0;
    uint32_t c = 0;
    switch (type) {
    case 1:
        if (reader.ReadU32(a) && reader.GetRemaining() == 0) {
            float percent = 0;
            // The u32 carries a float's bits. For example, the bits 0x42C80000 read as 100.0 and
            // give "progress 100".
            std::memcpy(&percent, &a, 4);
            char text[64];
            std::snprintf(text, sizeof text, "progress %g", static_cast<double>(percent));
            return text;
        }
        break;
    case 2:
    case 3:
        if (reader.ReadString(wide) && reader.GetRemaining() == 0) {
            // Types 2 and 3 share a wide-string payload, and only the prefix depends on the type.
            return (type == 2 ? "status " : "disc ") + ToUtf8(wide.c_str());
        }
        break;
    case 4:
        if (reader.GetRemaining() == 0) {
            return "disc found";
        }
        break;
    case 5:
        if (reader.ReadU32(a) && reader.GetRemaining() == 0) {
            return FormatTextString("finish {0}", a);
        }
        break;
    case 6:
        if (reader.ReadU32(a) && reader.ReadU32(b) && reader.ReadU32(c)) {
            std::string text = FormatTextString("error {0} {1} {2}", a, b, c);
            // Unlike the other types, error records accept trailing bytes and count them. A
            // 20-byte record gives "error a b c +4 bytes".
            if (reader.GetRemaining() > 0) {
                text += FormatTextString(" +{0} bytes", reader.GetRemaining());
            }
            return text;
        }
        break;
    case 7:
        if (reader.ReadU32(a) && reader.ReadString(narrow) && reader.GetRemaining() == 0) {
            // The level is turned into a name such as "INF" or "ERR" by GetLogLevelName.
            return std::string(GetLogLevelName(static_cast<int32_t>(a))) + " " + narrow.c_str();
        }
        break;
    default: break;
    }
    // An unknown type or a payload that is cut or too long ends here. For example, a 3-byte record
    // gives "? 3 bytes".
    return FormatTextString("? {0} bytes", static_cast<uint32_t>(record.size()));
}

std::vector<std::string> Describe(const std::vector<Record>& records)
{
    std::vector<std::string> lines;
    for (const Record& record : records) {
        lines.push_back(Describe(record));
    }
    return lines;
}

Record U32Bytes(std::initializer_list<uint32_t> values)
{
    Record bytes;
    for (uint32_t value : values) {
        // Lowest byte first, so U32Bytes({0x01020304}) gives 04 03 02 01.
        for (int shift = 0; shift < 32; shift += 8) {
            bytes.push_back(static_cast<uint8_t>(value >> shift));
        }
    }
    return bytes;
}

}  // namespace ZEL::test
