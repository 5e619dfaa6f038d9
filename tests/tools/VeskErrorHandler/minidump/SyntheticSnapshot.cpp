/*
 * Builds the fixed snapshot that the minidump tests write, read back and list. It has one thread,
 * whose context is copied again into the exception, two modules, two ascending memory ranges,
 * system information, two handles and a 48-byte user stream. The writer's bytes for it are
 * compared with a stored golden file and with literal offsets in MinidumpTest, so changing any
 * value here changes those expectations.
 */
#include "SyntheticSnapshot.h"

#include "VeskErrorHandler/minidump/MinidumpFormat.h"

namespace ZEL::test {

ProcessSnapshot SyntheticSnapshot()
{
    namespace F = MinidumpFormat;
    ProcessSnapshot s;
    s.timeDateStamp = 0x65432100;
    s.flags = F::kWithHandleData | F::kWithUnloadedModules | F::kWithIndirectlyReferencedMemory;
    s.processId = 4242;

    Amd64Context context;
    context.contextFlags = F::kContextFull;
    // mxcsr 0x1f80 is repeated little-endian in bytes 24 and 25 of floatingPoint, so the FXSAVE
    // image agrees with the field.
    context.mxcsr = 0x1f80;
    context.floatingPoint[24] = 0x80;
    context.floatingPoint[25] = 0x1f;
    context.cs = 0x33;
    context.ss = 0x2b;
    context.eflags = 0x10246;
    context.rax = 0x1111;
    context.rcx = 0x2222;
    context.rsp = 0x7ffd0000f008;
    context.rbp = 0x7ffd0000f010;
    context.r15 = 0xf15;
    context.rip = 0x401234;
    MinidumpThread thread;
    thread.id = 4242;
    thread.teb = 0x7f0000001000;
    thread.stackStart = 0x7ffd0000f000;
    thread.stackSize = 0x20;
    thread.context = context;
    s.threads.push_back(thread);

    MinidumpModule executable;
    executable.base = 0x400000;
    executable.size = 0x3000;
    executable.name = u"/opt/vesk/vesk_client";
    MinidumpModule library;
    library.base = 0x7f0000100000;
    library.size = 0x2000;
    library.name = u"/lib/libc.so.6";
    s.modules = {executable, library};

    MinidumpMemory header;
    header.start = 0x400000;
    header.bytes = {0x7f, 'E', 'L', 'F', 2, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    MinidumpMemory stack;
    // The stack range starts at stackStart and holds exactly stackSize (0x20) bytes, 0xa0 to 0xbf.
    // The writer refuses a stack that lies outside the memory ranges.
    stack.start = 0x7ffd0000f000;
    for (uint8_t i = 0; i < 0x20; ++i) {
        stack.bytes.push_back(static_cast<uint8_t>(0xa0 + i));
    }
    s.memory = {header, stack};

    MinidumpException exception;
    exception.threadId = 4242;
    exception.code = 11;  // SIGSEGV
    exception.flags = 1;  // SEGV_MAPERR
    exception.address = 0x10;
    // The same context as the thread's, so both copies in the file carry identical bytes.
    exception.context = context;
    s.exception = exception;

    MinidumpSystemInfo info;
    info.processorArchitecture = F::kArchitectureAmd64;
    info.processorLevel = 6;
    info.processorRevision = 0x5504;
    info.numberOfProcessors = 8;
    info.majorVersion = 6;
    info.minorVersion = 1;
    info.buildNumber = 0;
    info.platformId = F::kPlatformLinux;
    info.csdVersion = u"Linux 6.1.0";
    info.vendorId = {0x756e6547, 0x49656e69, 0x6c65746e};  // "GenuineIntel"
    info.versionInformation = 0x50654;
    info.featureInformation = 0xbfebfbff;
    s.systemInfo = info;

    MinidumpHandle null;
    null.handle = 0;
    null.typeName = u"File";
    null.objectName = u"/dev/null";
    MinidumpHandle pipe;
    pipe.handle = 3;
    pipe.typeName = u"Pipe";
    pipe.objectName = u"pipe:[1234]";
    s.handles = std::vector<MinidumpHandle>{null, pipe};

    MinidumpUserStream ranges;
    ranges.type = 0x10000;
    ranges.bytes.assign(48, 0);
    ranges.bytes[0] = 7;
    s.userStreams = {ranges};
    return s;
}

}  // namespace ZEL::test
