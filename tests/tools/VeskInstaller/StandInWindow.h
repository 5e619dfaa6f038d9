#pragma once
// The window's side of the installer channel, for tests: creates the channel, waits for the
// copy, sends the options record and a cancel, and collects what the copy sends. The copy may
// be a real veskinstall process (CopyArguments give its "-channel" and "-pid") or a task in
// this process.
#include <cstdint>
#include <string>
#include <vector>

#include "ipc/SharedMemoryChannel.h"

namespace ZEL::test {

using Record = std::vector<uint8_t>;

class StandInWindow {
public:
    StandInWindow();

    SharedMemoryChannel& Channel() { return m_channel; }
    // "-channel", the send mapping in 16 hexadecimal digits, "-pid", this process's id.
    std::vector<std::string> CopyArguments() const;
    // The mapping handle value the copy is given.
    uint32_t MappingHandle() const;

    // True once the copy has opened the channel (within the time).
    bool WaitForCopy(double seconds);

    // The options record: the install directory as a wide string, then the mode.
    static Record OptionsRecord(const std::u16string& directory, uint32_t mode);
    static Record CancelRecord();
    bool Send(const Record& record);

    // Receives until the finish record (type 5) has arrived, the channel has closed and is
    // empty, or the time is up.
    std::vector<Record> CollectUntilFinished(double seconds);
    // Everything that is waiting now, without waiting.
    std::vector<Record> CollectWaiting();

private:
    SharedMemoryChannel m_channel;
    std::vector<uint8_t> m_buffer;
};

// A record in words, for comparing sequences: "INF <text>" (log lines by level name),
// "status <text>", "progress <percent>", "disc <text>", "disc found", "finish <result>",
// "error <kind> <location> <code>" (and "+<n> bytes" of payload), or "? <size> bytes".
std::string Describe(const Record& record);
std::vector<std::string> Describe(const std::vector<Record>& records);

// Little-endian bytes of u32 values, for golden records.
Record U32Bytes(std::initializer_list<uint32_t> values);

}  // namespace ZEL::test
