/*
 * Gathers from /proc and the target's memory what a minidump of a stopped target needs.
 * TakeTargetSnapshot builds the thread records from the register sets the caller passes in and
 * reads each stack. It feeds the stacks, the pointers they hold and the head of each ELF module to
 * a DumpMemoryPlan, then reads each planned range once and trims every thread's stack to what was
 * read. SystemInfo and Handles add the machine description and the open descriptors;
 * ToAmd64Context serves both the thread records and the exception record.
 */
#include "VeskErrorHandler/core/TargetSnapshot.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "VeskErrorHandler/core/DumpMemoryPlan.h"
#include "VeskErrorHandler/core/StackCopy.h"
#include "VeskErrorHandler/core/TargetModuleList.h"
#include "VeskErrorHandler/minidump/MinidumpFormat.h"
#include "os/ProcessHandles.h"
#include "os/ProcessMemory.h"
#include "os/SystemInfo.h"
#include "text/StringUtils.h"

namespace ZEL {
namespace {

namespace F = MinidumpFormat;

// How much of each module's start is copied into the dump; a smaller module is copied whole.
constexpr uint64_t kModuleHeaderBytes = 1024;

MinidumpSystemInfo SystemInfo()
{
    MinidumpSystemInfo info;
    info.processorArchitecture = F::kArchitectureAmd64;
    const os::ProcessorInfo processor = os::GetProcessorInfo();
    // Family and model as the processor reports them, with their extended parts.
    const uint32_t version = processor.versionInformation;
    // CPUID signature layout: stepping bits 0-3, model 4-7, family 8-11, extended model 16-19,
    // extended family 20-27. For 0x000A0652 this gives family 6 and model 0x5 plus 0xA0, so 0xA5.
    uint32_t family = (version >> 8) & 0xf;
    uint32_t model = (version >> 4) & 0xf;
    if (family == 0xf) {
        family += (version >> 20) & 0xff;
    }
    if (family >= 6) {
        model += ((version >> 16) & 0xf) << 4;
    }
    info.processorLevel = static_cast<uint16_t>(family);
    // Model goes in the high byte and stepping in the low byte, so the example above gives 0xA502.
    info.processorRevision = static_cast<uint16_t>(model << 8 | (version & 0xf));
    // The record holds one byte, so a machine with more than 255 processors reports 255.
    info.numberOfProcessors = static_cast<uint8_t>(std::min<uint32_t>(processor.count, 255));
    std::copy(std::begin(processor.vendor), std::end(processor.vendor), info.vendorId.begin());
    info.versionInformation = processor.versionInformation;
    info.featureInformation = processor.featureInformation;
    info.amdExtendedCpuFeatures = processor.extendedFeatures;
    info.platformId = F::kPlatformLinux;
    os::SystemRelease release;
    if (os::GetSystemRelease(release)) {
        // "6.1.0-18-amd64": major, minor and build number.
        const char* at = release.release.c_str();
        uint32_t* numbers[] = {&info.majorVersion, &info.minorVersion, &info.buildNumber};
        for (uint32_t* number : numbers) {
            char* end = nullptr;
            *number = static_cast<uint32_t>(std::strtoul(at, &end, 10));
            // strtoul stores 0 when it finds no digits. The walk stops at the first number not
            // followed by a dot, so "6.1-rc2" fills major and minor but leaves the build number
            // untouched.
            if (end == at || *end != '.') {
                break;
            }
            at = end + 1;
        }
        info.csdVersion =
            ToWide(release.systemName + " " + release.release + " " + release.version + " " + release.machine);
    }
    return info;
}

// "socket:[123]" is a socket, "pipe:[45]" a pipe, a path a file, "anon_inode:[eventfd]" its kind.
std::u16string HandleType(const std::string& target)
{
    if (!target.empty() && target.front() == '/') {
        return u"File";
    }
    if (target.rfind("socket:", 0) == 0) {
        return u"Socket";
    }
    if (target.rfind("pipe:", 0) == 0) {
        return u"Pipe";
    }
    // Without a colon, find gives npos and the whole target becomes the type; an empty target
    // gives an empty type.
    return ToWide(target.substr(0, target.find(':')));
}

std::vector<MinidumpHandle> Handles(uint32_t processId)
{
    std::vector<MinidumpHandle> handles;
    std::vector<os::ProcessHandleEntry> entries;
    // Its result is not checked; whatever entries it leaves are recorded.
    os::ListProcessHandles(processId, entries);
    for (const os::ProcessHandleEntry& entry : entries) {
        MinidumpHandle handle;
        handle.handle = entry.handle;
        handle.typeName = HandleType(entry.target);
        handle.objectName = ToWide(entry.target);
        handles.push_back(std::move(handle));
    }
    return handles;
}

}  // namespace

Amd64Context ToAmd64Context(const os::ThreadContext& c)
{
    Amd64Context context;
    context.contextFlags = F::kContextFull;
    std::copy(std::begin(c.floatingPoint), std::end(c.floatingPoint), context.floatingPoint.begin());
    uint32_t mxcsr = 0;
    // Four little-endian bytes at offset 24: the bytes 0x80, 0x1F, 0, 0 give 0x1F80.
    for (size_t i = 0; i < 4; ++i) {
        mxcsr |= static_cast<uint32_t>(c.floatingPoint[24 + i]) << (8 * i);  // its place in the FXSAVE image
    }
    context.mxcsr = mxcsr;
    context.cs = static_cast<uint16_t>(c.cs);
    context.ds = static_cast<uint16_t>(c.ds);
    context.es = static_cast<uint16_t>(c.es);
    context.fs = static_cast<uint16_t>(c.fs);
    context.gs = static_cast<uint16_t>(c.gs);
    context.ss = static_cast<uint16_t>(c.ss);
    context.eflags = static_cast<uint32_t>(c.eflags);
    context.rax = c.rax;
    context.rcx = c.rcx;
    context.rdx = c.rdx;
    context.rbx = c.rbx;
    context.rsp = c.rsp;
    context.rbp = c.rbp;
    context.rsi = c.rsi;
    context.rdi = c.rdi;
    context.r8 = c.r8;
    context.r9 = c.r9;
    context.r10 = c.r10;
    context.r11 = c.r11;
    context.r12 = c.r12;
    context.r13 = c.r13;
    context.r14 = c.r14;
    context.r15 = c.r15;
    context.rip = c.rip;
    return context;
}

bool TakeTargetSnapshot(const TargetSnapshotRequest& request, ProcessSnapshot& snapshot,
                        std::vector<DumpModule>& modules, int& systemError)
{
    // Cleared first, so a failed call leaves nothing from an earlier use.
    snapshot = ProcessSnapshot();
    modules.clear();
    const uint32_t pid = request.processId;
    std::vector<os::MemoryMapping> mappings;
    std::vector<TargetModule> mapped;
    if (!os::GetProcessMappings(pid, mappings) || !TargetModuleList::ListMappedModules(pid, mapped)) {
        // Falls back to ESRCH when the failing call left errno at zero.
        systemError = errno != 0 ? errno : ESRCH;
        return false;
    }
    snapshot.timeDateStamp = request.timeDateStamp;
    snapshot.flags = F::kWithHandleData | F::kWithUnloadedModules | F::kWithIndirectlyReferencedMemory;
    snapshot.processId = pid;

    DumpMemoryPlan plan(mappings);
    // One copy per thread, indexed like request.threads, kept until all are read because the
    // pointer scan below walks every copy.
    std::vector<StackCopy> stacks(request.threads.size());
    for (size_t i = 0; i < request.threads.size(); ++i) {
        const TargetThreadContext& thread = request.threads[i];
        MinidumpThread record;
        record.id = thread.threadId;
        record.teb = thread.context.fsBase;
        record.context = ToAmd64Context(thread.context);
        if (stacks[i].Read(pid, thread.context.rsp, mappings)) {
            record.stackStart = stacks[i].GetLimit();
            // The dump's size field is 32 bits, so a larger copy is capped at UINT32_MAX and only
            // that much is planned.
            record.stackSize = static_cast<uint32_t>(std::min<uint64_t>(stacks[i].GetSize(), UINT32_MAX));
            plan.Add(record.stackStart, record.stackStart + record.stackSize);
        }
        snapshot.threads.push_back(std::move(record));
    }
    for (const StackCopy& stack : stacks) {
        plan.AddPointerNeighbourhoods(stack.GetBytes(), static_cast<size_t>(stack.GetSize()));
    }
    for (const TargetModule& module : mapped) {
        // Only executable images are modules; /proc also lists data files mapped from their start.
        static constexpr uint8_t kElfMagic[] = {0x7f, 'E', 'L', 'F'};
        uint8_t magic[sizeof(kElfMagic)] = {};
        // A short read counts as not ELF, so a module whose first four bytes cannot be read is
        // skipped too.
        if (os::ReadProcessMemory(pid, module.base, magic, sizeof(magic)) != sizeof(magic) ||
            !std::equal(std::begin(magic), std::end(magic), std::begin(kElfMagic))) {
            continue;
        }
        MinidumpModule record;
        record.base = module.base;
        record.size = static_cast<uint32_t>(std::min<uint64_t>(module.size, UINT32_MAX));
        record.name = ToWide(module.path);
        // modules and snapshot.modules grow together, so index i of one matches index i of the
        // other; DumpModule keeps the full 64-bit size.
        modules.push_back(DumpModule::FromPath(record.name, module.base, module.size));
        snapshot.modules.push_back(std::move(record));
        plan.Add(module.base, module.base + std::min(module.size, kModuleHeaderBytes));
    }

    // One read per range; a range that ends in memory that cannot be read keeps what was read.
    for (const AddressRange& range : plan.GetRanges()) {
        MinidumpMemory memory;
        memory.start = range.start;
        // Sized for the whole range, then shrunk to the count actually read: a 0x3000-byte range
        // with 0x1000 readable bytes keeps 0x1000, and a range with nothing readable adds no
        // block.
        memory.bytes.resize(static_cast<size_t>(range.end - range.start));
        memory.bytes.resize(os::ReadProcessMemory(pid, range.start, memory.bytes.data(), memory.bytes.size()));
        if (!memory.bytes.empty()) {
            snapshot.memory.push_back(std::move(memory));
        }
    }
    // A stack whose copy was cut keeps what the dump holds of it.
    for (MinidumpThread& thread : snapshot.threads) {
        const MinidumpMemory* memory = snapshot.FindMemory(thread.stackStart);
        if (memory == nullptr) {
            thread.stackStart = 0;
            thread.stackSize = 0;
        } else {
            // With a 0x8000-byte stack whose block ends 0x2000 bytes past its start, the size
            // becomes 0x2000.
            thread.stackSize =
                static_cast<uint32_t>(std::min<uint64_t>(thread.stackSize, memory->End() - thread.stackStart));
        }
    }

    // The context is replaced by the registers of the thread whose id matches. With no match it
    // keeps the context it came with; with several matches, the last one wins.
    snapshot.exception = request.exception;
    for (const TargetThreadContext& thread : request.threads) {
        if (thread.threadId == request.exception.threadId) {
            snapshot.exception->context = ToAmd64Context(thread.context);
        }
    }
    snapshot.systemInfo = SystemInfo();
    snapshot.handles = Handles(pid);
    snapshot.userStreams = request.userStreams;
    return true;
}

}  // namespace ZEL
