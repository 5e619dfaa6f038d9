/*
 * Runs on the dump thread. It opens the target, creates the dump file and writes a minidump of the
 * job's threads and modules plus an extra-ranges user stream. It then builds the stack text and
 * hash for the thread of the stored exception. All steps share the DumpJob: the first failure sets
 * its error, a failed write's file is removed, and the done event is always set.
 */
#include "VeskErrorHandler/core/DumpThread.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "VeskErrorHandler/core/InternalErrors.h"
#include "VeskErrorHandler/core/LiveWalkTarget.h"
#include "VeskErrorHandler/core/PropertyMap.h"
#include "VeskErrorHandler/core/StackCopy.h"
#include "VeskErrorHandler/minidump/MinidumpWriter.h"
#include "VeskErrorHandler/stackwalk/ExtraRangeList.h"
#include "VeskErrorHandler/stackwalk/ExtraRangeProperty.h"
#include "VeskErrorHandler/stackwalk/StackWalker.h"
#include "VeskErrorHandler/stackwalk/ZediFrameTable.h"
#include "os/Event.h"
#include "os/FileSystem.h"
#include "os/OwnedHandle.h"
#include "os/Process.h"
#include "os/ProcessMemory.h"
#include "os/Resource.h"
#include "text/StringUtils.h"

namespace ZEL {
namespace {

constexpr uint32_t kFrameTableResource = 102;
constexpr uint32_t kExtraRangeStreamType = 0x10000;

// The leading hexadecimal number of a text as wcstoul reads it with base 16: blanks skipped, an
// optional "0x", the largest value when it does not fit.
uint64_t ParseHexadecimal(const std::u16string& text)
{
    size_t i = 0;
    // Blanks are the space and the characters from tab through carriage return, as isspace counts
    // them.
    while (i < text.size() && (text[i] == u' ' || (text[i] >= u'\t' && text[i] <= u'\r'))) {
        ++i;
    }
    // A "0x" prefix is skipped; a lone "0" is read as a digit.
    if (i + 1 < text.size() && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        i += 2;
    }
    uint64_t value = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i];
        const int digit = c >= u'0' && c <= u'9'   ? c - u'0'
                          : c >= u'a' && c <= u'f' ? c - u'a' + 10
                          : c >= u'A' && c <= u'F' ? c - u'A' + 10
                                                   : -1;
        if (digit < 0) {
            break;
        }
        // Shifting a value above UINT64_MAX >> 4 would lose its top digit. Seventeen hex digits
        // starting with 1 reach 0x1000000000000000 after sixteen digits, so the seventeenth gives
        // UINT64_MAX.
        if (value > (UINT64_MAX >> 4)) {
            return UINT64_MAX;
        }
        value = value << 4 | static_cast<uint64_t>(digit);
    }
    return value;
}

void Fail(DumpJob& job, int code, int systemError)
{
    // Only the first failure is kept, so the recorded error names the step that failed earliest.
    if (job.error == 0) {
        job.error = static_cast<uint32_t>(code);
        job.systemError = static_cast<uint32_t>(systemError);
    }
}

// Writes the dump into the created file; false (with the job's error) on any failure.
bool WriteDump(DumpJob& job, os::Handle file)
{
    // Errors already stored in the job for its threads or their contexts end the dump before
    // anything is read from the target.
    if (job.storedThreadError != 0) {
        Fail(job, kErrorOpenDumpThread, job.storedThreadError);
        return false;
    }
    if (job.storedContextError != 0) {
        Fail(job, kErrorThreadContext, job.storedContextError);
        return false;
    }
    TargetSnapshotRequest request;
    request.processId = job.processId;
    request.timeDateStamp = job.timeDateStamp;
    request.threads = job.threads;
    request.exception = job.exception;
    request.userStreams.resize(1);
    // Its result is not checked: without extra ranges, the single user stream stays
    // default-constructed.
    BuildExtraRangesStream(*job.map, job.processId, job.extraRanges, request.userStreams[0]);

    ProcessSnapshot snapshot;
    int systemError = 0;
    if (!TakeTargetSnapshot(request, snapshot, job.modules, systemError)) {
        Fail(job, kErrorWriteDump, systemError);
        return false;
    }
    std::vector<uint8_t> bytes;
    std::string reason;
    if (!MinidumpWriter::Write(snapshot, bytes, reason)) {
        Fail(job, kErrorWriteDump, EFBIG);  // the only way a snapshot of ours cannot be written
        return false;
    }
    if (!os::WriteToFile(file, bytes.data(), bytes.size())) {
        Fail(job, kErrorWriteDump, errno);
        return false;
    }
    return true;
}

}  // namespace

bool BuildExtraRangesStream(const PropertyMap& map, uint32_t processId, std::vector<ExtraRange>& ranges,
                            MinidumpUserStream& stream)
{
    // Both outputs are reset first, so every false return leaves no ranges and an empty stream.
    ranges.clear();
    stream = MinidumpUserStream();
    const std::u16string value = map.Get(ExtraRangePropertyName());
    if (value.empty()) {
        return false;
    }
    // The property holds the list head in hexadecimal, XORed with kExtraRangeAddressMask; XORing
    // again restores the address.
    const uint64_t head = ParseHexadecimal(value) ^ kExtraRangeAddressMask;
    const ReadGameMemory read = [processId](uint64_t address, void* out, size_t size) {
        return os::ReadProcessMemory(processId, address, out, size);
    };
    if (!ExtraRangeList::Read(read, head, sizeof(uint64_t), ranges)) {
        return false;
    }
    stream.type = kExtraRangeStreamType;
    for (const ExtraRange& range : ranges) {
        // The stream's bytes are the ranges' records back to back, in list order.
        stream.bytes.insert(stream.bytes.end(), range.record.begin(), range.record.end());
    }
    return true;
}

uint32_t BuildStackTraceText(uint32_t processId, const os::ThreadContext& context,
                             const std::vector<DumpModule>& modules, const std::vector<ExtraRange>& ranges,
                             StackTraceTexts& texts)
{
    std::string executable;
    os::GetProcessExecutablePath(processId, executable);
    const std::u16string executableName = DumpModule::FromPath(ToWide(executable), 0, 0).FileName();

    // Without a table (or with a damaged one) the walker has no records.
    ZediFrameTable table;
    std::string resource;
    if (os::LoadOwnResource(kFrameTableResource, resource) == os::ResourceError::kNone) {
        table.Load(reinterpret_cast<const uint8_t*>(resource.data()), resource.size());
    }
    LiveWalkTarget target(processId);
    const bool scanned = target.Scan();
    StackCopy stack;
    const bool copied = stack.Read(processId, context.rsp);
    StackView<uint64_t> view;
    // The walker gets the stack view only when both the module scan and the stack copy succeeded;
    // otherwise it walks with an empty view.
    if (scanned && copied) {
        view = StackView<uint64_t>(stack.GetLimit(), stack.GetBytes(), static_cast<size_t>(stack.GetSize()));
    }
    // The walk starts from the thread's instruction, stack and frame pointers.
    StackWalker<uint64_t> walker(target, &table, view, {context.rip, context.rsp, context.rbp});
    texts = DescribeStackFrames(WalkFrames(walker), modules, ranges, executableName);
    return StackTraceHash(texts);
}

namespace {

// The dump and the stack text; the target is held open meanwhile, so that its id names it.
void DumpProcess(DumpJob& job)
{
    const os::OwnedHandle process(os::OpenProcess(job.processId));
    // errno is saved at once; a failed open that leaves errno at zero is recorded as ESRCH.
    const int openError = errno;
    if (!process) {
        Fail(job, kErrorOpenDumpTarget, openError != 0 ? openError : ESRCH);
    } else {
        const std::string path = ToUtf8(job.path);
        const size_t slash = path.rfind('/');
        // A path with no folder, or one directly under the root, needs no folders made. Errors
        // here are ignored and show up when the file cannot be created.
        if (slash != std::string::npos && slash > 0) {
            std::error_code ignored;
            std::filesystem::create_directories(path.substr(0, slash), ignored);
        }
        int fileError = 0;
        // 0600 lets only the owner read and write the dump.
        os::OwnedHandle file(os::CreateFileForWriting(path.c_str(), &fileError, 0600));
        if (!file) {
            Fail(job, kErrorCreateDumpFile, fileError);
        } else {
            const bool written = WriteDump(job, file.get());
            file.reset();  // the dump is whole on the disk before anyone reads it
            if (!written) {
                std::error_code ignored;
                std::filesystem::remove(path, ignored);
            } else {
                // Modules are sorted by base address before they go into the stack text.
                std::sort(job.modules.begin(), job.modules.end(),
                          [](const DumpModule& a, const DumpModule& b) { return a.base < b.base; });
                for (const TargetThreadContext& thread : job.threads) {
                    // Only the thread of the stored exception gets a text and hash; if no thread
                    // matches, both stay as the job had them.
                    if (thread.threadId == job.exception.threadId) {
                        job.stackTraceHash =
                            BuildStackTraceText(job.processId, thread.context, job.modules, job.extraRanges, job.texts);
                    }
                }
            }
        }
    }
}

}  // namespace

void DumpThreadProc(DumpJob& job)
{
    DumpProcess(job);
    // The event is set after every outcome, failures included, so a waiter on it is never left
    // blocked.
    os::SetEvent(job.done.get());
}

}  // namespace ZEL
