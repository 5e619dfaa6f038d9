/*
 * Serializes a ProcessSnapshot into a minidump byte vector in one forward pass over a growing
 * buffer. Write first validates the snapshot with Check, then reserves the header and a directory
 * sized from the streams that will be present. It appends each stream and fills the directory
 * entries in the same order through addEntry. Fixed-size records are appended zeroed and filled in
 * place, and their variable parts (contexts, strings, records) are appended after them with the
 * positions written back. Thread stacks and memory descriptors point into the memory contents,
 * which are placed last, so they are recorded as references and patched once those positions are
 * known.
 */
#include "VeskErrorHandler/minidump/MinidumpWriter.h"

#include <limits>

#include "VeskErrorHandler/minidump/Amd64ContextCodec.h"
#include "VeskErrorHandler/minidump/MinidumpFormat.h"
#include "os/LittleEndian.h"

namespace ZEL {
namespace {

namespace F = MinidumpFormat;

// The growing container; positions are patched once the parts they name are placed.
class Builder {
public:
    size_t Size() const { return m_bytes.size(); }
    // Appends zeroed bytes and returns where they start. Any field that is never set therefore
    // reads as 0, such as the position of an absent string.
    size_t Append(size_t count)
    {
        const size_t at = m_bytes.size();
        m_bytes.resize(at + count, 0);
        return at;
    }
    size_t AppendBytes(const uint8_t* data, size_t count)
    {
        const size_t at = Append(count);
        std::copy(data, data + count, m_bytes.begin() + static_cast<ptrdiff_t>(at));
        return at;
    }
    // Pads to the next multiple of 8; for example, it appends 3 bytes at size 13 and none at size
    // 16.
    void Align() { Append((8 - m_bytes.size() % 8) % 8); }
    template <typename T>
    void Put(size_t at, T value)
    {
        // The position must already lie inside the buffer, because Put never grows it.
        os::StoreLittleEndian<T>(m_bytes.data() + at, value);
    }
    // A location descriptor: size, then position.
    void PutLocation(size_t at, size_t size, size_t position)
    {
        Put<uint32_t>(at, static_cast<uint32_t>(size));
        // An empty part gets position 0 as well, which the reader accepts as Holds(0, 0).
        Put<uint32_t>(at + 4, static_cast<uint32_t>(size == 0 ? 0 : position));
    }
    // A length-prefixed UTF-16 string with its terminator; its position.
    size_t AppendString(const std::u16string& text)
    {
        Align();
        // The 2-byte terminator is left as zeros and is not counted in the length field: "ab"
        // takes 4 + 4 + 2 = 10 bytes and has length 4.
        const size_t at = Append(4 + 2 * text.size() + 2);
        Put<uint32_t>(at, static_cast<uint32_t>(2 * text.size()));
        for (size_t i = 0; i < text.size(); ++i) {
            Put<uint16_t>(at + 4 + 2 * i, static_cast<uint16_t>(text[i]));
        }
        return at;
    }
    size_t AppendContext(const Amd64Context& context)
    {
        Align();
        const size_t at = Append(F::kAmd64ContextBytes);
        EncodeAmd64Context(context, m_bytes.data() + at);
        return at;
    }
    // Exposes the buffer so that Write can move it out at the end.
    std::vector<uint8_t>& Bytes() { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
};

// Enforces what the layout and FindMemory depend on: ranges are non-empty, their ends do not wrap,
// and they ascend without overlap. Touching ranges pass, because the previous End() may equal the
// next start.
bool Check(const ProcessSnapshot& snapshot, std::string& error)
{
    for (size_t i = 0; i < snapshot.memory.size(); ++i) {
        const MinidumpMemory& range = snapshot.memory[i];
        if (range.bytes.empty() || range.start + range.bytes.size() < range.start) {
            error = "empty or wrapping memory range";
            return false;
        }
        if (i > 0 && snapshot.memory[i - 1].End() > range.start) {
            error = "memory ranges overlap or are not ascending";
            return false;
        }
    }
    for (const MinidumpThread& thread : snapshot.threads) {
        const MinidumpMemory* stack = snapshot.FindMemory(thread.stackStart);
        // Every copied stack must lie within a single range. For example, a range at 0x1000 of
        // 0x100 bytes holds a stack at 0x1080 of 0x80 bytes but not one of 0x81 bytes. A zero-size
        // stack needs no range.
        if (thread.stackSize != 0 && (stack == nullptr || stack->End() - thread.stackStart < thread.stackSize)) {
            error = "a thread stack lies outside the memory ranges";
            return false;
        }
    }
    // The exception record has a fixed number of parameter slots, so a longer list cannot be
    // stored.
    if (snapshot.exception && snapshot.exception->parameters.size() > F::kMaxExceptionParameters) {
        error = "more than 15 exception parameters";
        return false;
    }
    return true;
}

}  // namespace

bool MinidumpWriter::Write(const ProcessSnapshot& snapshot, std::vector<uint8_t>& out, std::string& error)
{
    out.clear();
    if (!Check(snapshot, error)) {
        return false;
    }
    // The thread, module and memory lists are always written, even when empty, hence the fixed 3.
    // The other streams are counted only when present, so the directory has no leftover slots.
    const size_t streamCount = 3 + (snapshot.exception ? 1 : 0) + (snapshot.systemInfo ? 1 : 0) +
                               (snapshot.processId ? 1 : 0) + (snapshot.handles ? 1 : 0) + snapshot.userStreams.size();
    Builder b;
    b.Append(F::kHeaderBytes);
    // The directory is reserved now and filled entry by entry, so streams must be added in exactly
    // the sequence they are counted here.
    const size_t directory = b.Append(F::kDirectoryEntryBytes * streamCount);
    size_t entry = directory;
    // Writes the next directory entry and advances; callers pass only the fixed part of each
    // stream as its size.
    auto addEntry = [&](uint32_t type, size_t at, size_t size) {
        b.Put<uint32_t>(entry, type);
        b.PutLocation(entry + 4, size, at);
        entry += F::kDirectoryEntryBytes;
    };
    // Places that name memory contents, filled once the contents are placed: (place, start, size).
    struct MemoryReference {
        size_t place;
        uint64_t start;
        size_t size;
    };
    // Stack and memory descriptors are recorded here rather than written, because the positions of
    // the memory contents are known only at the end.
    std::vector<MemoryReference> references;

    // Threads and their contexts.
    b.Align();
    const size_t threadList = b.Append(4 + F::kThreadBytes * snapshot.threads.size());
    b.Put<uint32_t>(threadList, static_cast<uint32_t>(snapshot.threads.size()));
    // The size is taken right after the records are reserved, so it covers the count and the
    // records but not the contexts appended next.
    addEntry(F::kThreadListStream, threadList, b.Size() - threadList);
    for (size_t i = 0; i < snapshot.threads.size(); ++i) {
        const MinidumpThread& thread = snapshot.threads[i];
        const size_t at = threadList + 4 + F::kThreadBytes * i;
        b.Put<uint32_t>(at, thread.id);
        b.Put<uint32_t>(at + 4, thread.suspendCount);
        b.Put<uint32_t>(at + 8, thread.priorityClass);
        b.Put<uint32_t>(at + 12, thread.priority);
        b.Put<uint64_t>(at + 16, thread.teb);
        b.Put<uint64_t>(at + 24, thread.stackStart);
        // The stack location is left for the patch pass; with stackSize 0 it becomes size 0 and
        // position 0.
        references.push_back({at + 32, thread.stackStart, thread.stackSize});
        const size_t context = b.AppendContext(thread.context);
        b.PutLocation(at + 40, F::kAmd64ContextBytes, context);
    }

    // Modules, their names and identity records.
    b.Align();
    const size_t moduleList = b.Append(4 + F::kModuleBytes * snapshot.modules.size());
    b.Put<uint32_t>(moduleList, static_cast<uint32_t>(snapshot.modules.size()));
    addEntry(F::kModuleListStream, moduleList, b.Size() - moduleList);
    for (size_t i = 0; i < snapshot.modules.size(); ++i) {
        const MinidumpModule& module = snapshot.modules[i];
        const size_t at = moduleList + 4 + F::kModuleBytes * i;
        b.Put<uint64_t>(at, module.base);
        b.Put<uint32_t>(at + 8, module.size);
        b.Put<uint32_t>(at + 12, module.checksum);
        b.Put<uint32_t>(at + 16, module.timeDateStamp);
        // The name is always written, even when empty, because the reader treats module name
        // position 0 as a real string.
        b.Put<uint32_t>(at + 20, static_cast<uint32_t>(b.AppendString(module.name)));
        b.Align();
        const size_t record = b.AppendBytes(module.codeViewRecord.data(), module.codeViewRecord.size());
        // An empty record gets size 0 and position 0.
        b.PutLocation(at + 76, module.codeViewRecord.size(), record);
    }

    // Memory descriptors; the contents come last.
    b.Align();
    const size_t memoryList = b.Append(4 + F::kMemoryDescriptorBytes * snapshot.memory.size());
    b.Put<uint32_t>(memoryList, static_cast<uint32_t>(snapshot.memory.size()));
    addEntry(F::kMemoryListStream, memoryList, b.Size() - memoryList);
    for (size_t i = 0; i < snapshot.memory.size(); ++i) {
        const size_t at = memoryList + 4 + F::kMemoryDescriptorBytes * i;
        b.Put<uint64_t>(at, snapshot.memory[i].start);
        // Each descriptor names the start of its own range, so FindMemory later resolves it to
        // that range at offset 0.
        references.push_back({at + 8, snapshot.memory[i].start, snapshot.memory[i].bytes.size()});
    }

    if (snapshot.exception) {
        const MinidumpException& exception = *snapshot.exception;
        b.Align();
        const size_t at = b.Append(F::kExceptionStreamBytes);
        addEntry(F::kExceptionStream, at, F::kExceptionStreamBytes);
        b.Put<uint32_t>(at, exception.threadId);
        b.Put<uint32_t>(at + 8, exception.code);
        b.Put<uint32_t>(at + 12, exception.flags);
        b.Put<uint64_t>(at + 16, exception.recordAddress);
        b.Put<uint64_t>(at + 24, exception.address);
        b.Put<uint32_t>(at + 32, static_cast<uint32_t>(exception.parameters.size()));
        for (size_t i = 0; i < exception.parameters.size(); ++i) {
            // Parameters fill 8-byte slots from +40, so fifteen of them end exactly at +160, where
            // the context descriptor sits.
            b.Put<uint64_t>(at + 40 + 8 * i, exception.parameters[i]);
        }
        const size_t context = b.AppendContext(exception.context);
        b.PutLocation(at + 160, F::kAmd64ContextBytes, context);
    }

    if (snapshot.systemInfo) {
        const MinidumpSystemInfo& info = *snapshot.systemInfo;
        b.Align();
        const size_t at = b.Append(F::kSystemInfoBytes);
        addEntry(F::kSystemInfoStream, at, F::kSystemInfoBytes);
        b.Put<uint16_t>(at, info.processorArchitecture);
        b.Put<uint16_t>(at + 2, info.processorLevel);
        b.Put<uint16_t>(at + 4, info.processorRevision);
        b.Put<uint8_t>(at + 6, info.numberOfProcessors);
        b.Put<uint8_t>(at + 7, info.productType);
        b.Put<uint32_t>(at + 8, info.majorVersion);
        b.Put<uint32_t>(at + 12, info.minorVersion);
        b.Put<uint32_t>(at + 16, info.buildNumber);
        b.Put<uint32_t>(at + 20, info.platformId);
        b.Put<uint16_t>(at + 28, info.suiteMask);
        for (size_t i = 0; i < info.vendorId.size(); ++i) {
            b.Put<uint32_t>(at + 32 + 4 * i, info.vendorId[i]);
        }
        b.Put<uint32_t>(at + 44, info.versionInformation);
        b.Put<uint32_t>(at + 48, info.featureInformation);
        b.Put<uint32_t>(at + 52, info.amdExtendedCpuFeatures);
        // An empty version text leaves its position at 0, which the reader turns back into an
        // empty string.
        if (!info.csdVersion.empty()) {
            b.Put<uint32_t>(at + 24, static_cast<uint32_t>(b.AppendString(info.csdVersion)));
        }
    }

    if (snapshot.processId) {
        b.Align();
        const size_t at = b.Append(F::kMiscInfoBytes);
        addEntry(F::kMiscInfoStream, at, F::kMiscInfoBytes);
        // The first word is the structure's size, and only the process id flag is set.
        b.Put<uint32_t>(at, static_cast<uint32_t>(F::kMiscInfoBytes));
        b.Put<uint32_t>(at + 4, F::kMiscInfoProcessId);
        b.Put<uint32_t>(at + 8, *snapshot.processId);
    }

    if (snapshot.handles) {
        const std::vector<MinidumpHandle>& handles = *snapshot.handles;
        b.Align();
        const size_t at = b.Append(F::kHandleDataHeaderBytes + F::kHandleDescriptorBytes * handles.size());
        // The size covers the header and the descriptors only, because the names are appended
        // after them.
        addEntry(F::kHandleDataStream, at, b.Size() - at);
        b.Put<uint32_t>(at, static_cast<uint32_t>(F::kHandleDataHeaderBytes));
        b.Put<uint32_t>(at + 4, static_cast<uint32_t>(F::kHandleDescriptorBytes));
        b.Put<uint32_t>(at + 8, static_cast<uint32_t>(handles.size()));
        for (size_t i = 0; i < handles.size(); ++i) {
            const MinidumpHandle& handle = handles[i];
            const size_t descriptor = at + F::kHandleDataHeaderBytes + F::kHandleDescriptorBytes * i;
            b.Put<uint64_t>(descriptor, handle.handle);
            // An empty name keeps position 0 and is read back as empty.
            if (!handle.typeName.empty()) {
                b.Put<uint32_t>(descriptor + 8, static_cast<uint32_t>(b.AppendString(handle.typeName)));
            }
            if (!handle.objectName.empty()) {
                b.Put<uint32_t>(descriptor + 12, static_cast<uint32_t>(b.AppendString(handle.objectName)));
            }
            b.Put<uint32_t>(descriptor + 16, handle.attributes);
            b.Put<uint32_t>(descriptor + 20, handle.grantedAccess);
            b.Put<uint32_t>(descriptor + 24, handle.handleCount);
            b.Put<uint32_t>(descriptor + 28, handle.pointerCount);
        }
    }

    for (const MinidumpUserStream& stream : snapshot.userStreams) {
        b.Align();
        const size_t at = b.AppendBytes(stream.bytes.data(), stream.bytes.size());
        // A user stream keeps its type; an empty one gets size 0 and position 0.
        addEntry(stream.type, at, stream.bytes.size());
    }

    // The memory contents, then every place that names them.
    std::vector<size_t> contents;
    // Contents are placed in the same order as snapshot.memory, so contents[i] is where range i's
    // bytes begin.
    for (const MinidumpMemory& range : snapshot.memory) {
        b.Align();
        contents.push_back(b.AppendBytes(range.bytes.data(), range.bytes.size()));
    }
    // Checked before any patching, because every position is stored in 32 bits and would be cut
    // off beyond this size.
    if (b.Size() > std::numeric_limits<uint32_t>::max()) {
        error = "the dump would exceed 4 GiB";
        return false;
    }
    for (const MemoryReference& reference : references) {
        size_t position = 0;
        // Check guarantees that each non-empty reference lies wholly within one range, so its
        // position is that range's content position plus the offset. For example, a stack at
        // 0x1080 in a range at 0x1000 whose bytes sit at file offset 0x5000 gets 0x5080.
        if (reference.size != 0) {
            const MinidumpMemory* range = snapshot.FindMemory(reference.start);
            position = contents[static_cast<size_t>(range - snapshot.memory.data())] + (reference.start - range->start);
        }
        b.PutLocation(reference.place, reference.size, position);
    }

    // The header is written last, once the stream count and directory position are settled; bytes
    // 16 to 19 stay zero.
    b.Put<uint32_t>(0, F::kSignature);
    b.Put<uint32_t>(4, F::kVersion);
    b.Put<uint32_t>(8, static_cast<uint32_t>(streamCount));
    b.Put<uint32_t>(12, static_cast<uint32_t>(directory));
    b.Put<uint32_t>(20, snapshot.timeDateStamp);
    b.Put<uint64_t>(24, snapshot.flags);
    // The buffer is moved out only on success, so out stays empty after any failure because it was
    // cleared at the start.
    out = std::move(b.Bytes());
    return true;
}

}  // namespace ZEL
