/*
 * Records what the launched process received and writes it as JSON to the "--record-file" path. It
 * covers the process id, the arguments, the working folder, each open descriptor's target and,
 * with "-k", the decrypted credential block. Unless "--no-window" is given, it registers a window
 * with the instance registry. It sets the passed event, then serves window messages until a close
 * message or the run time ends. The record file is rewritten whole after each change.
 */
#include "support/StandInLaunch.h"

#include <json/json.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include <unistd.h>

#include "ipc/InstanceRegistry.h"
#include "os/Event.h"
#include "os/FileSystem.h"
#include "os/OwnedHandle.h"
#include "os/ProcFolder.h"
#include "os/Process.h"
#include "os/SharedMemory.h"
#include "os/Wait.h"
#include "os/WindowMessage.h"
#include "support/CredentialBlockReader.h"

namespace ZEL::test {
namespace {

using Clock = std::chrono::steady_clock;

constexpr uint32_t kSetRealm = 0x400 + 6;
constexpr uint32_t kSetCharacter = 0x400 + 7;
constexpr uint32_t kClose = 0x0010;
constexpr int kExitSetUp = 91;

// Returns the argument after the first match, skipping arguments[0]; a name given as the last
// argument has no value and yields an empty string, as an absent one does.
// {"prog","--run-ms","500"} gives "500".
std::string Value(const std::vector<std::string>& arguments, const std::string& name)
{
    for (size_t i = 1; i + 1 < arguments.size(); ++i)
        if (arguments[i] == name)
            return arguments[i + 1];
    return std::string();
}

// Any exact match counts, so a name that appears only as another option's value is also found.
bool Has(const std::vector<std::string>& arguments, const std::string& name)
{
    for (size_t i = 1; i < arguments.size(); ++i)
        if (arguments[i] == name)
            return true;
    return false;
}

// Lowercase, two digits per byte, high nibble first: byte 0x3A gives "3a"; size 0 gives an empty
// string.
std::string Hex(const uint8_t* data, size_t size)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < size; ++i) {
        text += kDigits[data[i] >> 4];
        text += kDigits[data[i] & 15];
    }
    return text;
}

// "xxxxxxxx:yyyyyyyy": two descriptor numbers as 8 hexadecimal digits each.
bool ParseHandlePair(const std::string& text, int& first, int& second)
{
    // Checking every digit first keeps out the leading spaces and signs that strtoul would accept.
    // "0000000a:0000000b" gives 10 and 11.
    if (text.size() != 17 || text[8] != ':')
        return false;
    for (size_t i = 0; i < text.size(); ++i)
        if (i != 8 && !std::isxdigit(static_cast<unsigned char>(text[i])))
            return false;
    first = static_cast<int>(std::strtoul(text.substr(0, 8).c_str(), nullptr, 16));
    second = static_cast<int>(std::strtoul(text.substr(9).c_str(), nullptr, 16));
    return true;
}

Json::Value RecordJson(const ReadCredentialRecord& record)
{
    Json::Value value;
    value["tag"] = TagText(record.tag);
    value["hex"] = Hex(reinterpret_cast<const uint8_t*>(record.payload.data()), record.payload.size());
    // "text" is the payload up to its first NUL, or all of it when there is none. For payload
    // "ab\0\x01\x02", text is "ab", terminated is true and a CRED key is "0102".
    const size_t zero = record.payload.find('\0');
    value["text"] = record.payload.substr(0, zero);
    value["terminated"] = zero != std::string::npos;
    if (TagText(record.tag) == "CRED" && zero != std::string::npos)
        value["key"] =
            Hex(reinterpret_cast<const uint8_t*>(record.payload.data()) + zero + 1, record.payload.size() - zero - 1);
    return value;
}

// Maps the inherited block (a sealed memfd at its own number) and decrypts it.
Json::Value ReadBlock(int descriptor)
{
    Json::Value value;
    size_t size = 0;
    // The descriptor number is looked up in this process's own table. On either failure the JSON
    // holds only the reason, and OwnedHandle closes the handle.
    const os::OwnedHandle block(
        os::OpenSharedMemoryOfProcess(os::GetCurrentProcessId(), static_cast<uint32_t>(descriptor), size));
    if (!block) {
        value["error"] = "not a sealed mapping";
        return value;
    }
    value["size"] = Json::UInt64(size);
    void* view = os::MapSharedMemory(block.get(), size);
    if (view == nullptr) {
        value["error"] = "not mapped";
        return value;
    }
    ReadCredentialBlock read;
    const std::string error = ReadCredentialBlockBytes(static_cast<const uint8_t*>(view), size, read);
    // Whatever the reader reports is stored, and the key and records it got so far are still
    // listed.
    value["error"] = error;
    value["key"] = Hex(read.key.data(), read.key.size());
    value["end"] = Json::UInt64(read.end);
    value["records"] = Json::Value(Json::arrayValue);
    for (const ReadCredentialRecord& record : read.records)
        value["records"].append(RecordJson(record));
    // Unmapped only after every record has been turned into JSON.
    os::UnmapSharedMemory(view, size);
    return value;
}

// Replaces the record file whole, so that a reader never sees half of it.
void WriteRecord(const std::string& path, const Json::Value& record)
{
    // Without a record path nothing is written, but the client still runs.
    if (path.empty())
        return;
    // The temporary file sits beside the target, so rename replaces it in one step on the same
    // filesystem.
    const std::string temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::trunc);
        Json::StreamWriterBuilder builder;
        builder["indentation"] = " ";
        out << Json::writeString(builder, record) << "\n";
    }
    // The inner scope has closed the stream, so the bytes are flushed before the rename.
    std::rename(temporary.c_str(), path.c_str());
}

}  // namespace

int RunLaunchedClient(const std::vector<std::string>& arguments)
{
    const std::string recordPath = Value(arguments, "--record-file");
    Json::Value record;
    record["pid"] = os::GetCurrentProcessId();
    record["arguments"] = Json::Value(Json::arrayValue);
    for (size_t i = 1; i < arguments.size(); ++i)
        record["arguments"].append(arguments[i]);
    record["folder"] = os::GetCurrentFolder();
    record["descriptors"] = Json::Value(Json::objectValue);
    std::vector<uint32_t> descriptors;
    os::ListNumberedEntries("/proc/self/fd", descriptors);
    for (uint32_t fd : descriptors) {
        // readlink writes no terminating NUL, so the buffer starts zeroed and at most 511 bytes
        // are read.
        char target[512] = {};
        const std::string link = "/proc/self/fd/" + std::to_string(fd);
        // The listing's own descriptor is closed by now: it has no target.
        if (readlink(link.c_str(), target, sizeof(target) - 1) > 0)
            record["descriptors"][std::to_string(fd)] = target;
    }

    // The game's own option for the credentials: "-k <block>:<event>".
    int blockDescriptor = -1;
    int eventDescriptor = -1;
    // When "-k" is absent or malformed, no block is read and no event is ever set.
    const bool haveCredentials = ParseHandlePair(Value(arguments, "-k"), blockDescriptor, eventDescriptor);
    if (haveCredentials)
        record["block"] = ReadBlock(blockDescriptor);

    // Registered as the game, with a window that takes the realm and the character.
    os::WindowSocket window;
    if (!Has(arguments, "--no-window")) {
        // Opening, registering and naming the main window must all succeed. Otherwise the process
        // exits with 91 before any record file is written.
        if (window.Open(os::NewWindowHandle()) != 0 || !InstanceRegistry::Instance().Register(u"vesk") ||
            !InstanceRegistry::Instance().SetMainWindow(static_cast<int64_t>(window.Window()))) {
            std::fprintf(stderr, "stand-in: the window could not be registered\n");
            return kExitSetUp;
        }
        record["window"] = Json::UInt64(window.Window());
    }
    record["messages"] = Json::Value(Json::arrayValue);
    record["event"] = "not set";
    // The first write shows the event "not set", so a reader sees the state before signalling.
    WriteRecord(recordPath, record);

    if (haveCredentials && !Has(arguments, "--no-signal")) {
        // The event is set only after the record is on disk, so anyone woken by it finds a full
        // record. The second write stores whether setting it worked.
        record["event"] = os::SetEvent(eventDescriptor) ? "set" : "failed";
        WriteRecord(recordPath, record);
    }

    // Until a close request, or the run time (--run-ms, 60 s at most).
    long runMs = std::atol(Value(arguments, "--run-ms").c_str());
    // A missing or non-numeric value reads as 0, so the default applies: "250" runs 250 ms,
    // "90000" runs 60000 ms.
    if (runMs <= 0 || runMs > 60000)
        runMs = 60000;
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(runMs);
    bool closing = false;
    while (!closing && Clock::now() < end) {
        const float left = std::chrono::duration<float>(end - Clock::now()).count();
        // Without an open window there are no messages to serve, so the rest of the run time is
        // slept away at once.
        if (!window.IsOpen()) {
            usleep(static_cast<useconds_t>(left * 1e6f));
            break;
        }
        const os::Handle handle = window.Descriptor();
        // Any non-zero result loops back, where the deadline check ends the run once time is up.
        if (os::WaitForAny(&handle, 1, left) != 0)
            continue;
        (void)window.ServeOne(
            [&](const os::WindowMessage& message) -> int64_t {
                Json::Value line;
                line["message"] = message.message;
                if (message.message == kSetRealm) {
                    // Only wParam's low 32 bits are kept, read as signed.
                    record["realm"] = static_cast<Json::Int>(static_cast<int32_t>(message.wParam));
                } else if (message.message == kSetCharacter) {
                    const uint64_t character =
                        (message.wParam << 32) | (static_cast<uint64_t>(message.lParam) & 0xffffffffu);
                    record["character"] = std::to_string(character);
                } else if (message.message == kClose) {
                    closing = true;
                }
                // Every message, including a close, is listed and the record rewritten. Each is
                // answered with 1.
                record["messages"].append(line);
                WriteRecord(recordPath, record);
                return 1;
            },
            1.0);
    }
    window.Close();
    std::fflush(nullptr);
    const std::string exitCode = Value(arguments, "--exit-code");
    // Without "--exit-code" the result is 0. A non-numeric value also gives 0 through atoi.
    return exitCode.empty() ? 0 : std::atoi(exitCode.c_str());
}

}  // namespace ZEL::test
