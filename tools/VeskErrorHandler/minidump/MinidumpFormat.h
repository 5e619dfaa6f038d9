#pragma once
// The numbers of the minidump container: signature, stream types and the sizes of its fixed
// records. All integers are little-endian; records are packed to 4 bytes.
#include <cstddef>
#include <cstdint>

namespace ZEL::MinidumpFormat {

inline constexpr uint32_t kSignature = 0x504d444d;  // "MDMP"
inline constexpr uint32_t kVersion = 0xa793;        // low half of the version field
inline constexpr size_t kHeaderBytes = 32;
inline constexpr size_t kDirectoryEntryBytes = 12;

// Stream types.
inline constexpr uint32_t kUnusedStream = 0;
inline constexpr uint32_t kThreadListStream = 3;
inline constexpr uint32_t kModuleListStream = 4;
inline constexpr uint32_t kMemoryListStream = 5;
inline constexpr uint32_t kExceptionStream = 6;
inline constexpr uint32_t kSystemInfoStream = 7;
inline constexpr uint32_t kHandleDataStream = 12;
inline constexpr uint32_t kMiscInfoStream = 15;
inline constexpr uint32_t kLastReservedStream = 0xffff;  // user streams come after it

// Dump type flags: handle data, unloaded modules, indirectly referenced memory.
inline constexpr uint64_t kWithHandleData = 0x4;
inline constexpr uint64_t kWithUnloadedModules = 0x20;
inline constexpr uint64_t kWithIndirectlyReferencedMemory = 0x40;

inline constexpr size_t kThreadBytes = 48;
inline constexpr size_t kModuleBytes = 108;
inline constexpr size_t kMemoryDescriptorBytes = 16;
inline constexpr size_t kExceptionStreamBytes = 168;
inline constexpr size_t kMaxExceptionParameters = 15;
inline constexpr size_t kSystemInfoBytes = 56;
inline constexpr size_t kMiscInfoBytes = 24;
inline constexpr uint32_t kMiscInfoProcessId = 1;  // Flags1: the process id is valid
inline constexpr size_t kHandleDataHeaderBytes = 16;
inline constexpr size_t kHandleDescriptorBytes = 32;

// The x86-64 thread context: 1232 bytes; the flags say which groups it holds.
inline constexpr size_t kAmd64ContextBytes = 1232;
inline constexpr uint32_t kContextAmd64 = 0x00100000;
inline constexpr uint32_t kContextControl = 0x1;        // cs, ss, rsp, rip, eflags
inline constexpr uint32_t kContextInteger = 0x2;        // rax .. r15
inline constexpr uint32_t kContextSegments = 0x4;       // ds, es, fs, gs
inline constexpr uint32_t kContextFloatingPoint = 0x8;  // mxcsr and the FXSAVE image
inline constexpr uint32_t kContextDebugRegisters = 0x10;
inline constexpr uint32_t kContextFull =
    kContextAmd64 | kContextControl | kContextInteger | kContextSegments | kContextFloatingPoint;

// System information.
inline constexpr uint16_t kArchitectureAmd64 = 9;
inline constexpr uint32_t kPlatformLinux = 0x8201;

}  // namespace ZEL::MinidumpFormat
