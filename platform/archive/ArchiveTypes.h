#pragma once
// The result numbers, property ids and modes that the installer's archive code speaks. Results
// keep the numbering of the archive interfaces the installer was written against (0 success, a
// negative 32-bit number a failure), so log texts show the same values.
#include <cstdint>
#include <string>
#include <variant>

namespace ZEL::archive {

using Result = int32_t;

constexpr Result kOk = 0;
constexpr Result kFalse = 1;
constexpr Result kFail = static_cast<Result>(0x80004005u);
constexpr Result kNotImplemented = static_cast<Result>(0x80004001u);
constexpr Result kInvalidArgument = static_cast<Result>(0x80070057u);
constexpr Result kInvalidFunction = static_cast<Result>(0x80030001u);

// A system error number as a failure result (the "Win32" facility).
inline Result ResultFromError(int error)
{
    return error == 0 ? kFail : static_cast<Result>(0x80070000u | (static_cast<uint32_t>(error) & 0xFFFFu));
}

inline bool Failed(Result result)
{
    return result < 0;
}

// Item properties.
enum class PropertyId : uint32_t {
    kPath = 3,
    kSize = 7,
    kAttributes = 9,
};

// A property's value; empty when the item does not have it.
using Property = std::variant<std::monostate, std::u16string, uint64_t, uint32_t>;

// Item attributes, in the archive's own (Windows) bits.
constexpr uint32_t kAttributeReadOnly = 0x01;
constexpr uint32_t kAttributeDirectory = 0x10;
constexpr uint32_t kAttributeArchive = 0x20;
constexpr uint32_t kAttributeDevice = 0x40;
constexpr uint32_t kAttributeNormal = 0x80;
constexpr uint32_t kAttributeReparsePoint = 0x400;  // a symbolic link
// Set when the high 16 bits carry the entry's POSIX mode (as 7-Zip stores it for files packed
// on a POSIX system): the permission bits, the executable ones among them.
constexpr uint32_t kAttributeUnixExtension = 0x8000;

// What an extraction asks of the callback per item.
enum AskMode : int32_t {
    kExtract = 0,
    kTest = 1,
    kSkip = 2,
};

// How one item's extraction ended.
enum OperationResult : int32_t {
    kOperationOk = 0,
    kUnsupportedMethod = 1,
    kDataError = 2,
    kCrcError = 3,
};

// Seek origins.
enum SeekOrigin : uint32_t {
    kSeekSet = 0,
    kSeekCurrent = 1,
    kSeekEnd = 2,
};

}  // namespace ZEL::archive
