/*
 * Parses a minidump byte buffer into a ProcessSnapshot and refuses it, with a reason, at the first
 * inconsistency. Read checks the header and the directory, then walks the directory entries in
 * order. Unused entries and user streams are copied whole, each known stream type goes to its own
 * Read* function, and any other reserved type is skipped. All of them share one Reader, which
 * checks positions against the buffer before reading and charges every copied byte to a single
 * budget. The snapshot is reset first and may be left partly filled when Read fails.
 */
#include "VeskErrorHandler/minidump/MinidumpReader.h"

#include "VeskErrorHandler/minidump/Amd64ContextCodec.h"
#include "VeskErrorHandler/minidump/MinidumpFormat.h"
#include "os/LittleEndian.h"

namespace ZEL {
namespace {

namespace F = MinidumpFormat;

// Bounds-checked access to a buffer it only points at, so the buffer must outlive it; it also
// keeps the copy budget shared by every stream reader.
class Reader {
public:
    // The budget is eight copied bytes per file byte, computed in 64 bits so the product cannot
    // overflow: a 1000-byte file may yield at most 8000 bytes across all memory ranges, names,
    // records and user streams.
    Reader(const uint8_t* data, size_t size) : m_data(data), m_size(size), m_budget(8 * static_cast<uint64_t>(size)) {}

    // True when [at, at + count) lies inside the file.
    bool Holds(uint64_t at, uint64_t count) const { return at <= m_size && count <= m_size - at; }
    // Get does no bounds check. Every caller has first proved the bytes lie inside the file,
    // either with Holds or through the stream and record checks in Read and CountedRecords.
    template <typename T>
    T Get(size_t at) const
    {
        return os::LoadLittleEndian<T>(m_data + at);
    }
    const uint8_t* At(size_t at) const { return m_data + at; }

    // Counts bytes taken out of the file against the budget.
    bool Take(uint64_t count)
    {
        // Once the budget is spent the flag stays set, so Read can replace a Read* function's
        // message with the budget reason.
        if (count > m_budget) {
            m_exhausted = true;
            return false;
        }
        m_budget -= count;
        return true;
    }

    bool Bytes(uint64_t at, uint64_t count, std::vector<uint8_t>& out)
    {
        // Bounds are checked before the budget, so a range outside the file is refused without
        // charging anything or setting the exhausted flag.
        if (!Holds(at, count) || !Take(count)) {
            return false;
        }
        out.assign(m_data + at, m_data + at + count);
        return true;
    }

    // A length-prefixed UTF-16 string; position 0 stands for none when `zeroIsEmpty`.
    bool String(uint64_t at, std::u16string& out, bool zeroIsEmpty)
    {
        out.clear();
        // With zeroIsEmpty false, position 0 is not special and is read as a real length word at
        // the start of the file.
        if (at == 0 && zeroIsEmpty) {
            return true;
        }
        if (!Holds(at, 4)) {
            return false;
        }
        const uint32_t length = Get<uint32_t>(at);
        // The length is in bytes and must be even because each char16_t takes two; for example,
        // length 10 gives five units read from at + 4 onward.
        if (length % 2 != 0 || !Holds(at + 4, length) || !Take(length)) {
            return false;
        }
        out.resize(length / 2);
        for (size_t i = 0; i < out.size(); ++i) {
            out[i] = static_cast<char16_t>(Get<uint16_t>(at + 4 + 2 * i));
        }
        return true;
    }

    // Reads a location descriptor (size at locationAt, position at locationAt + 4) and decodes the
    // context it names; the size must be at least a full context.
    bool Context(size_t locationAt, Amd64Context& context) const
    {
        const uint32_t size = Get<uint32_t>(locationAt);
        const uint32_t position = Get<uint32_t>(locationAt + 4);
        if (size < F::kAmd64ContextBytes || !Holds(position, size)) {
            return false;
        }
        DecodeAmd64Context(m_data + position, context);
        return true;
    }

    bool IsExhausted() const { return m_exhausted; }

private:
    const uint8_t* m_data;
    size_t m_size;
    uint64_t m_budget;
    bool m_exhausted = false;
};

// A directory entry as stored in the file: the stream type and its location, given as size and
// then position.
struct Stream {
    uint32_t type;
    uint32_t size;
    uint32_t position;
};

// Sets the reason and returns false, so each failure path is a single return statement.
bool Fail(std::string& error, const char* what)
{
    error = what;
    return false;
}

// A stream of `count` records of `recordBytes` behind a 32-bit count.
bool CountedRecords(const Reader& r, const Stream& s, size_t recordBytes, uint32_t& count)
{
    // The 4-byte count itself must fit inside the stream before it is read.
    if (s.size < 4) {
        return false;
    }
    count = r.Get<uint32_t>(s.position);
    // The product is taken in 64 bits so a large count cannot wrap. For example, a 100-byte stream
    // with 48-byte records allows at most 2, since 2 * 48 = 96 <= 100 - 4.
    return static_cast<uint64_t>(count) * recordBytes <= s.size - 4;
}

bool ReadThreads(Reader& r, const Stream& s, ProcessSnapshot& snapshot, std::string& error)
{
    uint32_t count = 0;
    if (!CountedRecords(r, s, F::kThreadBytes, count)) {
        return Fail(error, "thread list too short");
    }
    for (uint32_t i = 0; i < count; ++i) {
        // Every record offset stays inside the stream because CountedRecords bounded count *
        // kThreadBytes, and Read has already proved that the stream lies in the file.
        const size_t at = s.position + 4 + F::kThreadBytes * i;
        MinidumpThread thread;
        thread.id = r.Get<uint32_t>(at);
        thread.suspendCount = r.Get<uint32_t>(at + 4);
        thread.priorityClass = r.Get<uint32_t>(at + 8);
        thread.priority = r.Get<uint32_t>(at + 12);
        thread.teb = r.Get<uint64_t>(at + 16);
        thread.stackStart = r.Get<uint64_t>(at + 24);
        thread.stackSize = r.Get<uint32_t>(at + 32);
        // The stack's descriptor has its size at +32 and its position at +36. Only its bounds are
        // checked, because the snapshot keeps just stackStart and stackSize, not the bytes.
        if (!r.Holds(r.Get<uint32_t>(at + 36), thread.stackSize)) {
            return Fail(error, "thread stack outside the file");
        }
        if (!r.Context(at + 40, thread.context)) {
            return Fail(error, "thread context outside the file or too short");
        }
        snapshot.threads.push_back(std::move(thread));
    }
    return true;
}

bool ReadModules(Reader& r, const Stream& s, ProcessSnapshot& snapshot, std::string& error)
{
    uint32_t count = 0;
    if (!CountedRecords(r, s, F::kModuleBytes, count)) {
        return Fail(error, "module list too short");
    }
    for (uint32_t i = 0; i < count; ++i) {
        const size_t at = s.position + 4 + F::kModuleBytes * i;
        MinidumpModule module;
        module.base = r.Get<uint64_t>(at);
        module.size = r.Get<uint32_t>(at + 8);
        module.checksum = r.Get<uint32_t>(at + 12);
        module.timeDateStamp = r.Get<uint32_t>(at + 16);
        // A module name is required, so position 0 is read as a real string here rather than as
        // none.
        if (!r.String(r.Get<uint32_t>(at + 20), module.name, false)) {
            return Fail(error, "module name outside the file");
        }
        // The identity record's descriptor has its size at +76 and its position at +80. A size of
        // 0 gives an empty record, because Holds(p, 0) and Take(0) both pass.
        if (!r.Bytes(r.Get<uint32_t>(at + 80), r.Get<uint32_t>(at + 76), module.codeViewRecord)) {
            return Fail(error, "module record outside the file");
        }
        snapshot.modules.push_back(std::move(module));
    }
    return true;
}

bool ReadMemory(Reader& r, const Stream& s, ProcessSnapshot& snapshot, std::string& error)
{
    uint32_t count = 0;
    if (!CountedRecords(r, s, F::kMemoryDescriptorBytes, count)) {
        return Fail(error, "memory list too short");
    }
    for (uint32_t i = 0; i < count; ++i) {
        const size_t at = s.position + 4 + F::kMemoryDescriptorBytes * i;
        MinidumpMemory range;
        range.start = r.Get<uint64_t>(at);
        // Each descriptor has its size at +8 and its position at +12; the contents are copied and
        // charged to the budget.
        if (!r.Bytes(r.Get<uint32_t>(at + 12), r.Get<uint32_t>(at + 8), range.bytes)) {
            return Fail(error, "memory contents outside the file");
        }
        snapshot.memory.push_back(std::move(range));
    }
    return true;
}

bool ReadException(Reader& r, const Stream& s, ProcessSnapshot& snapshot, std::string& error)
{
    // All the fixed offsets below are read only after the stream is known to hold
    // kExceptionStreamBytes.
    if (s.size < F::kExceptionStreamBytes) {
        return Fail(error, "exception stream too short");
    }
    const size_t at = s.position;
    MinidumpException exception;
    exception.threadId = r.Get<uint32_t>(at);
    exception.code = r.Get<uint32_t>(at + 8);
    exception.flags = r.Get<uint32_t>(at + 12);
    exception.recordAddress = r.Get<uint64_t>(at + 16);
    exception.address = r.Get<uint64_t>(at + 24);
    const uint32_t parameters = r.Get<uint32_t>(at + 32);
    // The count comes from the file, so it is capped before the loop reads parameters at 8 bytes
    // each from +40. Slots beyond the count are not read.
    if (parameters > F::kMaxExceptionParameters) {
        return Fail(error, "more than 15 exception parameters");
    }
    for (uint32_t i = 0; i < parameters; ++i) {
        exception.parameters.push_back(r.Get<uint64_t>(at + 40 + 8 * i));
    }
    // The context descriptor sits after the parameter slots at +160. The context is decoded from
    // wherever that descriptor points, separately from the thread's context.
    if (!r.Context(at + 160, exception.context)) {
        return Fail(error, "exception context outside the file or too short");
    }
    snapshot.exception = std::move(exception);
    return true;
}

bool ReadSystemInfo(Reader& r, const Stream& s, ProcessSnapshot& snapshot, std::string& error)
{
    if (s.size < F::kSystemInfoBytes) {
        return Fail(error, "system information too short");
    }
    const size_t at = s.position;
    MinidumpSystemInfo info;
    info.processorArchitecture = r.Get<uint16_t>(at);
    info.processorLevel = r.Get<uint16_t>(at + 2);
    info.processorRevision = r.Get<uint16_t>(at + 4);
    info.numberOfProcessors = r.Get<uint8_t>(at + 6);
    info.productType = r.Get<uint8_t>(at + 7);
    info.majorVersion = r.Get<uint32_t>(at + 8);
    info.minorVersion = r.Get<uint32_t>(at + 12);
    info.buildNumber = r.Get<uint32_t>(at + 16);
    info.platformId = r.Get<uint32_t>(at + 20);
    info.suiteMask = r.Get<uint16_t>(at + 28);
    for (size_t i = 0; i < info.vendorId.size(); ++i) {
        info.vendorId[i] = r.Get<uint32_t>(at + 32 + 4 * i);
    }
    info.versionInformation = r.Get<uint32_t>(at + 44);
    info.featureInformation = r.Get<uint32_t>(at + 48);
    info.amdExtendedCpuFeatures = r.Get<uint32_t>(at + 52);
    // Position 0 means there is no version text and yields an empty string.
    if (!r.String(r.Get<uint32_t>(at + 24), info.csdVersion, true)) {
        return Fail(error, "system version text outside the file");
    }
    snapshot.systemInfo = std::move(info);
    return true;
}

bool ReadMiscInfo(Reader& r, const Stream& s, ProcessSnapshot& snapshot, std::string& error)
{
    // Both the stream and the structure's own size field, its first word, must be at least
    // kMiscInfoBytes.
    if (s.size < F::kMiscInfoBytes || r.Get<uint32_t>(s.position) < F::kMiscInfoBytes) {
        return Fail(error, "process information too short");
    }
    // The process id at +8 is taken only when its flag bit is set; otherwise processId stays
    // empty.
    if ((r.Get<uint32_t>(s.position + 4) & F::kMiscInfoProcessId) != 0) {
        snapshot.processId = r.Get<uint32_t>(s.position + 8);
    }
    return true;
}

bool ReadHandles(Reader& r, const Stream& s, ProcessSnapshot& snapshot, std::string& error)
{
    if (s.size < F::kHandleDataHeaderBytes) {
        return Fail(error, "handle list too short");
    }
    // The header states its own size and the descriptor size, so larger layouts are accepted.
    // Descriptors are stepped by descriptorBytes, and any fields beyond the known ones are
    // skipped.
    const uint32_t headerBytes = r.Get<uint32_t>(s.position);
    const uint32_t descriptorBytes = r.Get<uint32_t>(s.position + 4);
    const uint32_t count = r.Get<uint32_t>(s.position + 8);
    // headerBytes is compared with s.size before the subtraction so the subtraction cannot wrap,
    // and the product is taken in 64 bits.
    if (headerBytes < F::kHandleDataHeaderBytes || descriptorBytes < F::kHandleDescriptorBytes ||
        headerBytes > s.size || static_cast<uint64_t>(count) * descriptorBytes > s.size - headerBytes) {
        return Fail(error, "handle list too short");
    }
    // Descriptors are collected locally, so snapshot.handles is set only after every one of them
    // has been read.
    std::vector<MinidumpHandle> handles;
    for (uint32_t i = 0; i < count; ++i) {
        const size_t at = s.position + headerBytes + static_cast<size_t>(descriptorBytes) * i;
        MinidumpHandle handle;
        handle.handle = r.Get<uint64_t>(at);
        if (!r.String(r.Get<uint32_t>(at + 8), handle.typeName, true) ||
            !r.String(r.Get<uint32_t>(at + 12), handle.objectName, true)) {
            return Fail(error, "handle name outside the file");
        }
        handle.attributes = r.Get<uint32_t>(at + 16);
        handle.grantedAccess = r.Get<uint32_t>(at + 20);
        handle.handleCount = r.Get<uint32_t>(at + 24);
        handle.pointerCount = r.Get<uint32_t>(at + 28);
        handles.push_back(std::move(handle));
    }
    snapshot.handles = std::move(handles);
    return true;
}

}  // namespace

bool MinidumpReader::Read(const uint8_t* data, size_t size, ProcessSnapshot& snapshot, std::string& error)
{
    // Resetting first means a reused snapshot carries nothing over from an earlier call, whatever
    // the outcome.
    snapshot = ProcessSnapshot();
    error.clear();
    Reader r(data, size);
    if (size < F::kHeaderBytes || r.Get<uint32_t>(0) != F::kSignature) {
        return Fail(error, "not a minidump");
    }
    // Only the low 16 bits are compared; the upper half of the version word is ignored.
    if ((r.Get<uint32_t>(4) & 0xffff) != F::kVersion) {
        return Fail(error, "unknown minidump version");
    }
    const uint32_t count = r.Get<uint32_t>(8);
    const uint32_t directory = r.Get<uint32_t>(12);
    // The whole directory must lie in the file before any entry is read; the 64-bit product keeps
    // a large count from wrapping.
    if (!r.Holds(directory, static_cast<uint64_t>(count) * F::kDirectoryEntryBytes)) {
        return Fail(error, "stream directory outside the file");
    }
    snapshot.timeDateStamp = r.Get<uint32_t>(20);
    snapshot.flags = r.Get<uint64_t>(24);
    uint32_t seen = 0;  // bit per known stream type already read
    for (uint32_t i = 0; i < count; ++i) {
        const size_t at = directory + F::kDirectoryEntryBytes * i;
        const Stream s{r.Get<uint32_t>(at), r.Get<uint32_t>(at + 4), r.Get<uint32_t>(at + 8)};
        // Each stream's bounds are checked here, once, which is what lets the Read* functions use
        // fixed offsets inside the stream.
        if (!r.Holds(s.position, s.size)) {
            return Fail(error, "stream outside the file");
        }
        // Unused entries and user streams are kept as raw bytes and may repeat, since they never
        // reach the duplicate check below.
        if (s.type == F::kUnusedStream || s.type > F::kLastReservedStream) {
            MinidumpUserStream stream;
            stream.type = s.type;
            if (!r.Bytes(s.position, s.size, stream.bytes)) {
                return Fail(error, "too many bytes taken out of the file");
            }
            snapshot.userStreams.push_back(std::move(stream));
            continue;
        }
        bool (*read)(Reader&, const Stream&, ProcessSnapshot&, std::string&) = nullptr;
        switch (s.type) {
        case F::kThreadListStream: read = ReadThreads; break;
        case F::kModuleListStream: read = ReadModules; break;
        case F::kMemoryListStream: read = ReadMemory; break;
        case F::kExceptionStream: read = ReadException; break;
        case F::kSystemInfoStream: read = ReadSystemInfo; break;
        case F::kMiscInfoStream: read = ReadMiscInfo; break;
        case F::kHandleDataStream: read = ReadHandles; break;
        default: continue;  // a stream this reader does not know
        }
        // Only the types named in the switch reach this point. For example, a second thread list
        // entry finds its bit already set and is refused.
        if ((seen & (1u << s.type)) != 0) {
            return Fail(error, "a stream appears twice");
        }
        seen |= 1u << s.type;
        if (!read(r, s, snapshot, error)) {
            // If the budget ran out during the Read* call, that is the cause of the failure, so
            // the budget message replaces the one already set.
            if (r.IsExhausted()) {
                error = "too many bytes taken out of the file";
            }
            return false;
        }
    }
    return true;
}

}  // namespace ZEL
