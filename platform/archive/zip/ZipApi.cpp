/*
 * Keeps a registry of live archive handles. Each handle owns an output, the file when CreateZip
 * opened one by name, and a writer over that output. CreateZip builds the output and Register adds
 * the writer and the handle. The add calls look the handle up under the lock before using it.
 * CloseZip takes the handle out of the registry, finishes the archive and deletes the handle.
 * Every entry point stores its result in a per-thread slot, which GetLastZipResult and
 * FormatZipMessage read back.
 */
#include "archive/zip/ZipApi.h"

#include <chrono>
#include <cstring>
#include <ctime>
#include <mutex>
#include <unordered_set>

#include "archive/zip/FileZipOutput.h"
#include "archive/zip/FileZipSource.h"
#include "archive/zip/ZipArchiveWriter.h"
#include "os/File.h"
#include "os/FileSystem.h"
#include "os/OwnedHandle.h"
#include "text/StringUtils.h"

namespace ZEL {

// Members go in reverse order: the writer before the file it writes into.
struct ZipArchive {
    std::unique_ptr<ZipOutput> output;
    os::OwnedHandle ownFile;  // the file CreateZip made by name; none over a caller's descriptor
    std::unique_ptr<ZipArchiveWriter> writer;
};

namespace {

// Kept per thread, so one thread's calls never overwrite the result another thread is about to
// read.
thread_local uint32_t t_lastResult = kZipOk;

// Handles given out and not yet closed: anything else passed in is refused, never used.
std::mutex g_liveLock;
std::unordered_set<ZipArchive*> g_live;

// Stores the result and passes it through, so a caller can record and return in one expression.
uint32_t RecordResult(uint32_t result)
{
    t_lastResult = result;
    return result;
}

// Records the failure and gives the null handle that every CreateZip returns on failure.
HZIP Fail(uint32_t result)
{
    RecordResult(result);
    return nullptr;
}

// The writer behind a handle, or null with the result for a refused handle.
ZipArchiveWriter* Writer(HZIP zip, uint32_t& result)
{
    // A null handle is a bad argument. Any other value that was never registered, or was already
    // closed, gets the wrong-mode result.
    if (!zip) {
        result = kZipBadArguments;
        return nullptr;
    }
    std::lock_guard<std::mutex> guard(g_liveLock);
    if (g_live.count(zip) == 0) {
        result = kZipWrongMode;
        return nullptr;
    }
    return zip->writer.get();
}

HZIP Register(std::unique_ptr<ZipArchive> archive)
{
    // The writer keeps a reference to the output owned by the same ZipArchive, and it starts at
    // the output's GetStart position.
    archive->writer = std::make_unique<ZipArchiveWriter>(*archive->output);
    std::lock_guard<std::mutex> guard(g_liveLock);
    g_live.insert(archive.get());
    RecordResult(kZipOk);
    // The caller owns the raw handle until CloseZip deletes it.
    return archive.release();
}

bool HasPassword(const char* password)
{
    // A null password and an empty one both mean no password.
    return password && *password;
}

ZipFolderTime Now()
{
    // One instant feeds both stamps: local calendar fields for the DOS date and time, and the raw
    // seconds for the Unix times.
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    localtime_r(&now, &local);
    ZipFolderTime time;
    time.unixTime = now;
    time.local = MakeDosDateTime(local.tm_year + 1900, static_cast<unsigned>(local.tm_mon + 1),
                                 static_cast<unsigned>(local.tm_mday), static_cast<unsigned>(local.tm_hour),
                                 static_cast<unsigned>(local.tm_min), static_cast<unsigned>(local.tm_sec));
    return time;
}

template <class Add>
uint32_t AddWith(HZIP zip, const char16_t* entryName, Add add)
{
    // The handle is checked before the name, so a bad handle with a null name reports the handle's
    // result.
    uint32_t result = kZipOk;
    ZipArchiveWriter* writer = Writer(zip, result);
    if (!writer) {
        return RecordResult(result);
    }
    if (!entryName) {
        return RecordResult(kZipBadArguments);
    }
    return RecordResult(add(*writer, std::u16string(entryName)));
}

}  // namespace

HZIP CreateZip(const char16_t* fileName, const char* password)
{
    // An empty name is refused as well as a null one, and all arguments are checked before any
    // file is created.
    if (!fileName || !*fileName || HasPassword(password)) {
        return Fail(kZipBadArguments);
    }
    auto archive = std::make_unique<ZipArchive>();
    archive->ownFile.reset(os::CreateFileForWriting(ToUtf8(fileName).c_str()));
    if (!archive->ownFile) {
        return Fail(kZipCannotOpen);
    }
    // Start 0: a file created here gets the archive from its first byte.
    archive->output = std::make_unique<FileZipOutput>(archive->ownFile.get(), 0);
    return Register(std::move(archive));
}

HZIP CreateZip(os::Handle file, const char* password)
{
    if (file == os::kNullHandle || HasPassword(password)) {
        return Fail(kZipBadArguments);
    }
    uint64_t start = 0;
    // A move of zero gives the descriptor's current position, where the archive begins. A
    // descriptor that cannot seek fails here, before any handle exists.
    if (!os::MoveFilePosition(file, 0, start)) {
        return Fail(kZipSeek);
    }
    auto archive = std::make_unique<ZipArchive>();
    archive->output = std::make_unique<FileZipOutput>(file, start);
    return Register(std::move(archive));
}

HZIP CreateZip(std::unique_ptr<ZipOutput> output, const char* password)
{
    if (!output || HasPassword(password)) {
        return Fail(kZipBadArguments);
    }
    auto archive = std::make_unique<ZipArchive>();
    archive->output = std::move(output);
    return Register(std::move(archive));
}

uint32_t ZipAdd(HZIP zip, const char16_t* entryName, const char16_t* sourceFile)
{
    return AddWith(zip, entryName, [&](ZipArchiveWriter& writer, const std::u16string& name) -> uint32_t {
        if (!sourceFile || !*sourceFile) {
            return kZipBadArguments;
        }
        // The source file is opened by path and is closed when source goes out of scope at the end
        // of this lambda.
        FileZipSource source(ToUtf8(sourceFile));
        return source.IsOpen() ? writer.Add(name, source) : kZipCannotOpen;
    });
}

uint32_t ZipAddHandle(HZIP zip, const char16_t* entryName, os::Handle source, uint32_t)
{
    return AddWith(zip, entryName, [&](ZipArchiveWriter& writer, const std::u16string& name) -> uint32_t {
        if (source == os::kNullHandle) {
            return kZipBadArguments;
        }
        // Reads the descriptor from its first byte and does not own it, so it stays open after the
        // call.
        FileZipSource file(source);
        return writer.Add(name, file);
    });
}

uint32_t ZipAddFolder(HZIP zip, const char16_t* entryName)
{
    return AddWith(zip, entryName,
                   [](ZipArchiveWriter& writer, const std::u16string& name) { return writer.AddFolder(name, Now()); });
}

uint32_t CloseZip(HZIP zip)
{
    uint32_t result = kZipOk;
    if (!Writer(zip, result)) {
        return RecordResult(result);
    }
    {
        std::lock_guard<std::mutex> guard(g_liveLock);
        // The handle leaves the registry before the writer closes, so later calls refuse it even
        // when Close fails.
        g_live.erase(zip);
    }
    result = zip->writer->Close();
    // The handle is deleted whatever Close returned.
    delete zip;
    return RecordResult(result);
}

uint32_t GetLastZipResult()
{
    return t_lastResult;
}

size_t FormatZipMessage(uint32_t code, char* buffer, size_t size)
{
    // Code 1 stands for this thread's last result rather than for a result of its own.
    const char* message = GetZipResultMessage(code == 1 ? t_lastResult : code);
    const size_t length = std::strlen(message);
    if (buffer && size > 0) {
        // Example: a 20-character message copied into an 8-byte buffer gives 7 characters and a
        // zero, and the call returns 20 so the caller can size a second call.
        const size_t copied = std::min(length, size - 1);
        std::memcpy(buffer, message, copied);
        buffer[copied] = '\0';
    }
    return length;
}

}  // namespace ZEL
