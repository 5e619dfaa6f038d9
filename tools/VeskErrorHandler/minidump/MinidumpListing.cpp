/*
 * Turns a ProcessSnapshot into readable text, one line per fact, for the dump-listing tool. Parts
 * the snapshot may lack (process id, system information, exception, handles) are listed only when
 * present. The thread, module and memory counts are always listed, even when they are zero. Every
 * line goes through Line, which formats like printf, and every UTF-16 name goes through Text.
 */
#include "VeskErrorHandler/minidump/MinidumpListing.h"

#include <cinttypes>
#include <cstdarg>
#include <cstdio>

namespace ZEL {
namespace {

void Line(std::string& out, const char* format, ...)
{
    // vsnprintf writes at most 1023 characters and a terminating zero, so a longer line is cut
    // short instead of overrunning the buffer.
    char buffer[1024];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(buffer, sizeof(buffer), format, arguments);
    va_end(arguments);
    out += buffer;
    out += '\n';
}

// UTF-16 as UTF-8 for the terminal (units outside the basic plane are passed as they come).
std::string Text(const std::u16string& text)
{
    std::string out;
    for (char16_t c : text) {
        // Each unit becomes one, two or three bytes, depending on its size. For example, U+00E9
        // gives 0xC0 | 0xE9 >> 6 = 0xC3, then 0x80 | 0x29 = 0xA9.
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xc0 | c >> 6);
            out += static_cast<char>(0x80 | (c & 0x3f));
        } else {
            out += static_cast<char>(0xe0 | c >> 12);
            out += static_cast<char>(0x80 | (c >> 6 & 0x3f));
            out += static_cast<char>(0x80 | (c & 0x3f));
        }
    }
    return out;
}

}  // namespace

std::string ListMinidump(const ProcessSnapshot& s)
{
    std::string out;
    Line(out, "time stamp %" PRIu32 ", dump type 0x%" PRIx64, s.timeDateStamp, s.flags);
    if (s.processId) {
        Line(out, "process %" PRIu32, *s.processId);
    }
    if (s.systemInfo) {
        const MinidumpSystemInfo& i = *s.systemInfo;
        Line(out,
             "system: architecture %u, platform 0x%" PRIx32 ", %u processors, version %" PRIu32 ".%" PRIu32 ".%" PRIu32
             ", \"%s\"",
             i.processorArchitecture, i.platformId, i.numberOfProcessors, i.majorVersion, i.minorVersion, i.buildNumber,
             Text(i.csdVersion).c_str());
    }
    if (s.exception) {
        const MinidumpException& e = *s.exception;
        Line(out,
             "exception: thread %" PRIu32 ", code 0x%08" PRIx32 ", flags 0x%08" PRIx32 ", address 0x%016" PRIx64
             ", rip 0x%016" PRIx64,
             e.threadId, e.code, e.flags, e.address, e.context.rip);
    }
    Line(out, "threads: %zu", s.threads.size());
    for (const MinidumpThread& t : s.threads) {
        Line(out,
             "  %" PRIu32 " rip 0x%016" PRIx64 " rsp 0x%016" PRIx64 " rbp 0x%016" PRIx64 " stack 0x%016" PRIx64
             " +0x%" PRIx32,
             t.id, t.context.rip, t.context.rsp, t.context.rbp, t.stackStart, t.stackSize);
    }
    Line(out, "modules: %zu", s.modules.size());
    for (const MinidumpModule& m : s.modules) {
        Line(out, "  0x%016" PRIx64 " +0x%08" PRIx32 " %s", m.base, m.size, Text(m.name).c_str());
    }
    // Only the total of the captured bytes is listed, summed in 64 bits, not each range on its
    // own.
    uint64_t bytes = 0;
    for (const MinidumpMemory& m : s.memory) {
        bytes += m.bytes.size();
    }
    Line(out, "memory: %zu ranges, %" PRIu64 " bytes", s.memory.size(), bytes);
    // A handle list that is present but empty still prints "handles: 0". A dump without the stream
    // prints no handles line at all.
    if (s.handles) {
        Line(out, "handles: %zu", s.handles->size());
        for (const MinidumpHandle& h : *s.handles) {
            Line(out, "  %" PRIu64 " %s %s", h.handle, Text(h.typeName).c_str(), Text(h.objectName).c_str());
        }
    }
    // User streams are listed by type and size only; their bytes are not shown.
    for (const MinidumpUserStream& u : s.userStreams) {
        Line(out, "user stream: type 0x%" PRIx32 ", %zu bytes", u.type, u.bytes.size());
    }
    return out;
}

}  // namespace ZEL
